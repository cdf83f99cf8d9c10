/*
 * Keeps recorded runs as files in one folder and lists them again. saveRun writes a temporary file
 * in full and then links it to a name made from the start time; storedRuns reads that time back
 * through nameTime, loads each run file, replays it if asked, and sorts the results. formatRunList
 * only lays out what storedRuns found. The name pattern is shared by saveRun and nameTime, so the
 * two must change together.
 */
#include "runs/run_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "machine/tick_time.h"
#include "platform/desktop/user_folders.h"
#include "runs/quoting.h"
#include "runs/script_file.h"
#include "runs/verify_run.h"

namespace vs {

namespace fs = std::filesystem;

fs::path runsFolder() {
  const fs::path base =
      userFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), ".local/share");
  if (base.empty()) return {};
  return base / "voidskimmer" / "runs";
}

namespace {

// A write may take only part of the text, so the loop goes on from done, and a call interrupted
// before it wrote anything is tried again.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

fs::path saveRun(const RunFile& run, const fs::path& folder, std::time_t started,
                 std::string& error) {
  if (folder.empty()) {
    error = "no folder for recorded runs (HOME is not set, or not a whole path)";
    return {};
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make " + folder.string() + ": " + ec.message();
    return {};
  }
  std::tm local{};
  localtime_r(&started, &local);
  char stem[32];
  std::strftime(stem, sizeof stem, "%Y-%m-%d_%H%M%S", &local);

  // In the same folder because a hard link cannot cross file systems. The name does not end in
  // ".run", so storedRuns passes over a file left behind, and O_TRUNC empties one that has the
  // same process number.
  const fs::path temporary = folder / (".writing-" + std::to_string(::getpid()));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write in " + folder.string() + ": " + std::strerror(errno);
    return {};
  }
  // The data is flushed to disk before the file gets its final name, so a name does not appear
  // ahead of its contents.
  const bool written = writeAll(fd, formatRunFile(run)) && ::fsync(fd) == 0;
  // Kept now because close may overwrite errno before the message is made.
  const int writeErrno = errno;
  // close stands first so that it runs even when the write failed; its own failure also counts as
  // a failed save.
  if (::close(fd) != 0 || !written) {
    error =
        "cannot write in " + folder.string() + ": " + std::strerror(written ? errno : writeErrno);
    fs::remove(temporary, ec);
    return {};
  }
  // link() refuses an existing name, so no earlier run is ever replaced.
  for (int n = 1; n < 1000; ++n) {
    const fs::path name =
        folder / (std::string(stem) + (n == 1 ? "" : "-" + std::to_string(n)) + ".run");
    if (::link(temporary.c_str(), name.c_str()) == 0) {
      fs::remove(temporary, ec);
      return name;
    }
    if (errno != EEXIST) {
      error = "cannot write " + name.string() + ": " + std::strerror(errno);
      fs::remove(temporary, ec);
      return {};
    }
  }
  error = "too many runs named " + std::string(stem) + " in " + folder.string();
  fs::remove(temporary, ec);
  return {};
}

namespace {

// The start time in a run's file name, and the number that made it unique
// (1 for none): "2026-12-24_013005-2.run".
struct NameTime {
  std::string sortable;  // "20261224013005", empty if not a run's name
  int number = 1;
  std::string shown;
};

// n is preset to 1 for a name without a number. Six conversions are a plain date and time, seven
// include the number, and eight mean that tail caught a character after it, as in "-2x", so the
// name is refused.
NameTime nameTime(const fs::path& path) {
  NameTime t;
  const std::string stem = path.stem().string();
  int y, mo, d, h, mi, s, n = 1;
  char tail;
  const int got =
      std::sscanf(stem.c_str(), "%4d-%2d-%2d_%2d%2d%2d-%d%c", &y, &mo, &d, &h, &mi, &s, &n, &tail);
  if (got != 6 && got != 7) return t;
  char sortable[32], shown[32];
  // Zero-padded to fixed widths, so that comparing the strings compares the times.
  std::snprintf(sortable, sizeof sortable, "%04d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s);
  std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  t.sortable = sortable;
  t.shown = shown;
  t.number = n;
  return t;
}

}  // namespace

// A file that cannot be read or has no outcome still gets an entry, with problem set, so one bad
// file does not hide the others.
std::vector<StoredRun> storedRuns(const fs::path& folder, const TitlePictureLookup& picture,
                                  std::string& error, bool verify) {
  std::vector<std::pair<NameTime, StoredRun>> found;
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  if (ec) {
    if (ec != std::errc::no_such_file_or_directory) {
      error = "cannot read the folder of runs " + quotePath(folder.string()) + ": " + ec.message();
    }
    return {};
  }
  // If increment fails, the iterator becomes the end and the loop stops; the runs found so far are
  // still returned, with error set below.
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    const fs::directory_entry& entry = *entries;
    if (entry.path().extension() != ".run") continue;
    StoredRun run;
    run.path = entry.path();
    const NameTime t = nameTime(run.path);
    run.started = t.shown;
    std::error_code typeError;
    // status follows links, so a link to a regular file is read like the file itself. The type is
    // settled before reading because opening a pipe could block the whole listing.
    const fs::file_status status = entry.status(typeError);
    if (entry.is_symlink(typeError) && !fs::exists(status)) {
      run.problem = "a link to nothing";
    } else if (!fs::is_regular_file(status)) {
      run.problem = "not a regular file";
    } else {
      ScriptFileRead read = readScriptFile(run.path.string());
      if (!read.script) {
        // The message names the file; the list names it already.
        const std::string& e = read.error;
        const size_t cut = e.find(", line ");
        // Skips the comma and the space, so the problem starts at "line ".
        run.problem = cut != std::string::npos ? e.substr(cut + 2) : e;
      } else if (!read.script->header.outcome) {
        run.problem = "no outcome";
      } else {
        // Copied before the script is moved into verifyRun.
        run.outcome = read.script->header.outcome;
        if (verify) {
          const RunVerdict v = verifyRun(std::move(*read.script), picture);
          run.verified = v.status == 0;
          if (!run.verified) run.failure = v.message;
        }
      }
    }
    found.emplace_back(t, std::move(run));
  }
  if (ec) {
    error = "cannot read the folder of runs " + quotePath(folder.string()) + ": " + ec.message();
  }
  // Newest first; runs of the same second go by number, so "-10" comes before "-9", which a
  // comparison of text would reverse. Names without a date have an empty sortable and come last,
  // and the path settles ties.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.sortable != b.first.sortable) return a.first.sortable > b.first.sortable;
    if (a.first.number != b.first.number) return a.first.number > b.first.number;
    return a.second.path > b.second.path;
  });
  std::vector<StoredRun> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// Takes two passes, since the best score must be known before the first line is written. best
// starts at 0 and only verified runs raise it, so a list of zero scores has no mark.
std::string formatRunList(const std::vector<StoredRun>& runs) {
  int best = 0;
  for (const StoredRun& r : runs) {
    if (r.verified && r.outcome && r.outcome->score > best) best = r.outcome->score;
  }
  std::string out;
  for (const StoredRun& r : runs) {
    // The undated text is padded to the width of a date to keep the columns in line.
    const std::string when = r.started.empty() ? "(undated)          " : r.started;
    const std::string name = escapeText(r.path.filename().string());
    if (!r.outcome) {
      out += when + "  " + name + ": " + r.problem + "\n";
      continue;
    }
    char fields[96];
    std::snprintf(fields, sizeof fields, "  score %6d  %-9s  %8s  ", r.outcome->score,
                  r.outcome->ended.c_str(), ticksAsTime(r.outcome->ticks).c_str());
    // The name is added outside fields, whose fixed size would cut a long one short.
    out += when + fields + name;
    if (r.verified && best > 0 && r.outcome->score == best) out += "  * best";
    if (!r.verified) out += "  (does not verify: " + r.failure + ")";
    out += "\n";
  }
  return out;
}

}  // namespace vs
