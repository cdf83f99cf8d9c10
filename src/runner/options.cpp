/*
 * Turns the replay command line into a ReplayOptions, then checks the output paths it names
 * against the file system. Parsing looks only at the text and stops at the first bad argument,
 * with the reason in `error`. The path check takes the finished options and returns the first
 * objection, or an empty string. In both, an empty path field means that the option was not given.
 */
#include "runner/options.h"

#include <filesystem>
#include <system_error>

#include "runs/key_script.h"
#include "runs/quoting.h"

namespace vs {

namespace {

namespace fs = std::filesystem;

// A count of ticks: digits only, at most 15 of them.
std::optional<int64_t> parseCount(std::string_view text) {
  // Fifteen digits stay below 10^15, so the sum below cannot overflow int64_t. A sign or a space
  // is refused too.
  if (text.empty() || text.size() > 15) return std::nullopt;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The same file by its name (after links and dots), or by being one file
// under two names.
bool sameFile(const fs::path& a, const fs::path& b) {
  // Failure to resolve either path counts as "not the same file". weakly_canonical also accepts
  // paths that do not exist yet.
  std::error_code ec;
  auto canonical = [&](const fs::path& p) {
    fs::path c = fs::weakly_canonical(p, ec);
    return c.has_filename() ? c : c.parent_path();  // "dump/" is "dump"
  };
  const fs::path ca = canonical(a);
  // Tested before the second call, which would overwrite ec.
  if (ec) return false;
  const fs::path cb = canonical(b);
  if (ec) return false;
  if (ca == cb) return true;
  // Catches hard links, whose canonical names differ.
  return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::optional<ReplayOptions> parseReplayArguments(int argc, const char* const* argv,
                                                  std::string& error) {
  ReplayOptions opt;
  bool dumpSettingsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help ends parsing at once, so later arguments are not read and the --dump check at the end
    // is skipped.
    if (arg == "--help" || arg == "-h") {
      opt.help = true;
      return opt;
    }
    static constexpr std::string_view kTakesValue[] = {
        "--clock", "--keys", "--dump", "--trace", "--max-ticks", "--dump-from", "--dump-every"};
    bool known = false;
    for (std::string_view name : kTakesValue) known = known || arg == name;
    if (!known) {
      error = "unknown argument " + quoteExcerpt(arg);
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = std::string(arg) + " needs a value";
      return std::nullopt;
    }
    // The next argument is taken as the value whatever it looks like: "--keys --dump" names a key
    // file "--dump".
    const std::string_view value = argv[++i];
    auto bad = [&](const char* want) {
      error = "bad " + std::string(arg) + " " + quoteExcerpt(value) + " (want " + want + ")";
      return std::nullopt;
    };
    if (arg == "--clock") {
      opt.startTick = tickOfClockText(value);
      if (!opt.startTick) return bad("HH:MM:SS.hh");
    } else if (arg == "--max-ticks") {
      opt.maxTicks = parseCount(value);
      if (!opt.maxTicks) return bad("a count of ticks");
    } else if (arg == "--dump-from") {
      const auto from = parseCount(value);
      if (!from) return bad("a tick");
      opt.dumpFrom = *from;
      dumpSettingsGiven = true;
    } else if (arg == "--dump-every") {
      const auto every = parseCount(value);
      if (!every || *every == 0) return bad("a count of ticks, at least 1");
      opt.dumpEvery = *every;
      dumpSettingsGiven = true;
    } else {
      if (value.empty()) return bad(arg == "--dump" ? "a folder" : "a file");
      (arg == "--keys" ? opt.keysFile : arg == "--dump" ? opt.dumpDir : opt.traceFile) = value;
    }
  }
  // Checked after the loop, so --dump may come after the settings that need it.
  if (dumpSettingsGiven && opt.dumpDir.empty()) {
    error = "--dump-from and --dump-every need --dump";
    return std::nullopt;
  }
  return opt;
}

std::string checkOutputPaths(const ReplayOptions& opt, const std::string& picturePath) {
  std::error_code ec;
  if (!opt.dumpDir.empty()) {
    // A folder that does not exist yet passes; only an existing non-folder is refused.
    const fs::file_status st = fs::status(opt.dumpDir, ec);
    if (fs::exists(st) && !fs::is_directory(st)) {
      return "the dump folder " + quotePath(opt.dumpDir) + " is a file";
    }
  }
  if (opt.traceFile.empty()) return "";
  const fs::path trace = opt.traceFile;
  if (fs::is_directory(trace, ec)) return "the trace " + quotePath(opt.traceFile) + " is a folder";
  if (!opt.keysFile.empty() && sameFile(trace, opt.keysFile)) {
    return "the trace " + quotePath(opt.traceFile) + " is the key script";
  }
  if (sameFile(trace, picturePath)) {
    return "the trace " + quotePath(opt.traceFile) + " is the title picture";
  }
  fs::path folder = trace.parent_path();
  // A bare name such as "t.txt" has no parent path and means the current folder.
  if (folder.empty()) folder = ".";
  // With "--dump out --trace out/t.txt", the trace passes even while "out" is still absent.
  const bool folderMadeFirst = !opt.dumpDir.empty() && sameFile(folder, opt.dumpDir);
  if (!folderMadeFirst && !fs::is_directory(folder, ec)) {
    return "the trace's folder " + quotePath(folder.string()) + " is not there";
  }
  return "";
}

}  // namespace vs
