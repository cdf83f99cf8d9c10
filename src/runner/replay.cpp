#include "runner/replay.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "frame/procedures.h"
#include "runner/key_script.h"
#include "runner/run_check.h"
#include "runner/screen_dump.h"
#include "runner/trace_writer.h"

namespace vs {

namespace {

constexpr const char* kUsage =
    "usage: voidskimmer-replay [--clock HH:MM:SS.hh] [--keys FILE] [--dump DIR] [--trace FILE] "
    "[--max-ticks N]\n";

struct Options {
  std::optional<int64_t> startTick;
  std::string keysFile, dumpDir, traceFile;
  std::optional<int64_t> maxTicks;
};

std::optional<int64_t> parseCount(const std::string& text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::stoll(text);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "voidskimmer-replay: %s\n%s", message.c_str(), kUsage);
  return 2;
}

class Dumper {
 public:
  Dumper(std::string dir, const DisplayState& display) : dir_(std::move(dir)), display_(display) {}
  void write(const std::string& name) {
    renderIndexed(display_, image_);
    std::string error;
    if (!writeIndexedPng(dir_ + "/" + name + ".png", image_, error)) {
      std::fprintf(stderr, "voidskimmer-replay: %s\n", error.c_str());
    }
    if (display_.mode == 0) {
      std::ofstream(dir_ + "/" + name + ".txt") << textScreen(display_);
    }
  }
  void writeTick(int64_t tick) {
    char name[32];
    std::snprintf(name, sizeof name, "tick-%06lld", static_cast<long long>(tick));
    write(name);
  }

 private:
  std::string dir_;
  const DisplayState& display_;
  IndexedImage image_;
};

}  // namespace

int replayMain(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
    if (i + 1 >= argc) return fail("'" + arg + "' needs a value");
    const std::string value = argv[++i];
    if (arg == "--clock") {
      auto tick = tickOfClockText(value);
      if (!tick) return fail("bad --clock '" + value + "' (want HH:MM:SS.hh)");
      opt.startTick = *tick;
    } else if (arg == "--keys") {
      opt.keysFile = value;
    } else if (arg == "--dump") {
      opt.dumpDir = value;
    } else if (arg == "--trace") {
      opt.traceFile = value;
    } else if (arg == "--max-ticks") {
      opt.maxTicks = parseCount(value);
      if (!opt.maxTicks) return fail("bad --max-ticks '" + value + "'");
    } else {
      return fail("unknown argument '" + arg + "'");
    }
  }

  KeyScript script;
  if (!opt.keysFile.empty()) {
    std::ifstream in(opt.keysFile);
    if (!in) return fail("cannot read the key script '" + opt.keysFile + "'");
    std::string error;
    auto read = readKeyScript(in, error);
    if (!read) return fail("key script '" + opt.keysFile + "', " + error);
    script = std::move(*read);
  }
  // A --clock given wins over the script's own; noon when neither says.
  HeadlessPlatform platform(
      opt.startTick.value_or(script.header.startTick.value_or(tickOfDayForSeconds(12 * 3600.0))));
  platform.setKeys(std::move(script.keys));

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> traceFile(nullptr, &std::fclose);
  if (!opt.traceFile.empty()) {
    traceFile.reset(std::fopen(opt.traceFile.c_str(), "w"));
    if (!traceFile) return fail("cannot write the trace '" + opt.traceFile + "'");
  }
  if (!opt.dumpDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(opt.dumpDir, ec);
    if (!std::filesystem::is_directory(opt.dumpDir))
      return fail("cannot make the dump folder '" + opt.dumpDir + "'");
  }

  std::optional<TraceWriter> trace;
  if (traceFile) trace.emplace(traceFile.get(), platform);
  Context ctx(platform, trace ? &*trace : nullptr);
  std::optional<Dumper> dumper;
  if (!opt.dumpDir.empty()) dumper.emplace(opt.dumpDir, ctx.display);
  // A recorded run is checked as it replays, and stops where it was closed.
  RunVerifier verifier(script.header, ctx.display);
  if (const auto stop = verifier.stopTick(); stop && (!opt.maxTicks || *stop < *opt.maxTicks)) {
    opt.maxTicks = stop;
  }
  platform.setMaxTicks(opt.maxTicks);
  if (dumper || verifier.active()) {
    platform.setTickListener([&](int64_t tick) {
      if (dumper) dumper->writeTick(tick);
      if (verifier.active()) verifier.tickEnds(tick);
    });
  }

  int status = runProgram(ctx);
  const std::string screen = ctx.endScreen;
  if (trace) trace->runEnds(status, screen, ctx.world.errorCode);
  if (dumper) dumper->write("final");

  const long long tick = static_cast<long long>(platform.tick());
  if (verifier.active()) {
    status = verifier.finish(ctx, status, platform.tick());
  } else if (status == 3 && screen == "input ended") {
    std::printf("input ended at tick %lld\n", tick);
  } else if (status == 4 && screen == "tick limit") {
    std::printf("stopped at the tick limit, tick %lld\n", tick);
  } else {
    std::printf("ended at tick %lld on the %s screen, exit status %d\n", tick, screen.c_str(),
                status);
  }
  return status;
}

}  // namespace vs
