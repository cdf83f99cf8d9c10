#include "runner/replay.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "game/game.h"
#include "runner/options.h"
#include "runner/output_file.h"
#include "runner/screen_dumper.h"
#include "runner/trace_writer.h"
#include "runs/key_script.h"
#include "runs/quoting.h"
#include "runs/run_check.h"
#include "runs/script_file.h"
#include "runs/stop_signals.h"
#include "runs/title_picture.h"
#include "runs/verify_run.h"
#include "sequences/sequences.h"

namespace vs {

namespace {

constexpr const char* kUsage =
    "usage: voidskimmer-replay [--clock HH:MM:SS.hh] [--keys FILE] [--dump DIR] [--trace FILE]\n"
    "                          [--max-ticks N] [--dump-from TICK] [--dump-every N]\n";

// The runner's own exit statuses (beside the game's 0 and 1, 3 when the
// input ends, 4 at the tick limit, 5 when a recorded run's check differs,
// and 128 + the signal's number).
constexpr int kStatusBadArguments = 2;
constexpr int kStatusWriteFailed = 6;

void say(const std::string& message) {
  const std::string line = "voidskimmer-replay: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int refuse(const std::string& message, bool withUsage = false) {
  say(message);
  if (withUsage) std::fputs(kUsage, stderr);
  return kStatusBadArguments;
}

int stoppedBeforeTheRun(int signal) {
  say(std::string("stopped by ") + StopSignals::name(signal) + " before the run");
  return 128 + signal;
}

}  // namespace

int replayMain(int argc, char** argv) {
  const StopSignals stopSignals;
  std::string error;
  const std::optional<ReplayOptions> parsed = parseReplayArguments(argc, argv, error);
  if (!parsed) return refuse(error, true);
  const ReplayOptions& opt = *parsed;
  if (opt.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // Everything is read and checked before anything is written.
  KeyScript script;
  if (!opt.keysFile.empty()) {
    // A pipe's writer may never come: a stopping signal ends the wait.
    StopSignals::interruptCalls(true);
    ScriptFileRead read = readScriptFile(opt.keysFile);
    StopSignals::interruptCalls(false);
    if (read.signal != 0) return stoppedBeforeTheRun(read.signal);
    if (!read.script) return refuse(read.error);
    script = std::move(*read.script);
  }
  const TitlePictureLookup picture = findTitlePicture();
  error = runPictureProblem(script.header, picture);
  if (!error.empty()) return refuse(error);
  error = checkOutputPaths(opt, picture.path.empty() ? kTitlePictureFile : picture.path);
  if (!error.empty()) return refuse(error);
  if (const int signal = StopSignals::received()) return stoppedBeforeTheRun(signal);
  // The trace is opened first, unless it goes into the dump folder: then a
  // dump folder made for nothing is taken away again.
  OutputFile traceFile;
  std::error_code ec;
  const std::filesystem::path traceFolder =
      std::filesystem::path(opt.traceFile).parent_path().empty()
          ? std::filesystem::path(".")
          : std::filesystem::path(opt.traceFile).parent_path();
  const bool traceFirst = opt.traceFile.empty() || std::filesystem::is_directory(traceFolder, ec);
  if (traceFirst && !opt.traceFile.empty() && !traceFile.open(opt.traceFile)) {
    return refuse(traceFile.error());
  }
  if (!opt.dumpDir.empty()) {
    const bool existed = std::filesystem::exists(opt.dumpDir, ec);
    std::filesystem::create_directories(opt.dumpDir, ec);
    if (!ec && !std::filesystem::is_directory(opt.dumpDir, ec) && !ec) {
      ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (ec) {
      return refuse("cannot make the dump folder " + quotePath(opt.dumpDir) + ": " + ec.message());
    }
    if (!traceFirst && !traceFile.open(opt.traceFile)) {
      if (!existed) std::filesystem::remove(opt.dumpDir, ec);
      return refuse(traceFile.error());
    }
  }

  // A --clock given wins over the script's own; noon when neither says.
  HeadlessPlatform platform(
      opt.startTick.value_or(script.header.startTick.value_or(kNoonTickOfDay)));
  platform.setKeys(std::move(script.keys));

  std::optional<TraceWriter> trace;
  if (!opt.traceFile.empty()) trace.emplace(traceFile, platform);
  Context ctx(platform, trace ? &*trace : nullptr);
  ctx.titlePicture = picture.path;
  // A recorded run is checked as it replays, and ends at its outcome's tick.
  RunVerifier verifier(script.header, ctx.display);
  platform.setWaitToTheLimit(verifier.waitsToTheEnd());
  std::optional<int64_t> maxTicks = opt.maxTicks;
  if (const auto stop = verifier.stopTick(); stop && (!maxTicks || *stop < *maxTicks)) {
    maxTicks = stop;
  }
  platform.setMaxTicks(maxTicks);
  platform.setMaxWaits(kMaxReplayWaits);
  std::optional<ScreenDumper> dumper;
  if (!opt.dumpDir.empty()) {
    DumpSettings settings;
    settings.folder = opt.dumpDir;
    settings.fromTick = opt.dumpFrom;
    settings.everyTicks = opt.dumpEvery;
    settings.lastTick = maxTicks ? *maxTicks - 1 : -1;
    settings.workers = ScreenDumper::workersFor(std::thread::hardware_concurrency());
    dumper.emplace(std::move(settings), ctx.display);
  }
  auto writeFailed = [&] { return (dumper && dumper->failed()) || (trace && trace->failed()); };
  // Between two ticks: the screen of the tick that ended, then the run ends
  // if a file could not be written or a signal asked it to.
  platform.setTickListener([&](int64_t tick) {
    if (dumper) dumper->tickEnded(tick);
    if (verifier.active()) verifier.tickEnds(tick, platform.waitsBegun());
    if (writeFailed()) throw ProgramExit{kStatusWriteFailed, EndReason::kWriteFailed};
    if (const int signal = StopSignals::received())
      throw ProgramExit{128 + signal, EndReason::kSignal};
  });

  int status = runProgram(ctx);
  EndReason reason = ctx.endReason;
  if (dumper) {
    dumper->writeFinal();
    dumper->finish();
  }
  // What happened after the last tick counts too; a lost file before a signal.
  const int signal = StopSignals::received();
  if (writeFailed()) {
    status = kStatusWriteFailed;
    reason = EndReason::kWriteFailed;
  } else if (signal != 0) {
    status = 128 + signal;
    reason = EndReason::kSignal;
  }
  if (trace) {
    if (!trace->failed()) {
      trace->runEnds(status, reason, ctx.world.errorCode,
                     reason == EndReason::kSignal ? StopSignals::name(signal) : nullptr);
    }
    if (!traceFile.commit()) status = kStatusWriteFailed;
  }
  if (dumper && dumper->failed()) say(dumper->failure());
  if (traceFile.failed()) say(traceFile.error());

  const long long tick = static_cast<long long>(platform.tick());
  if (reason == EndReason::kReplayBound) {
    std::printf("refused: %s\n", replayBoundText(platform.tick()).c_str());
  } else if (verifier.active() && status != kStatusWriteFailed && reason != EndReason::kSignal) {
    std::string verdict;
    status = verifier.finish(ctx, status, platform.tick(), verdict);
    std::printf("%s\n", verdict.c_str());
  } else if (status == kStatusWriteFailed) {
    std::printf("stopped at tick %lld: a file of the run could not be written\n", tick);
  } else if (reason == EndReason::kSignal) {
    std::printf("stopped by %s at tick %lld\n", StopSignals::name(signal), tick);
  } else if (reason == EndReason::kInputEnded) {
    std::printf("input ended at tick %lld\n", tick);
  } else if (reason == EndReason::kTickLimit) {
    std::printf("stopped at the tick limit, tick %lld\n", tick);
  } else {
    std::printf("ended at tick %lld on the %s screen, exit status %d\n", tick,
                endReasonText(reason), status);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    say(std::string("cannot write the standard output: ") + systemErrorText(errno));
    std::clearerr(stdout);
    return kStatusWriteFailed;
  }
  return status;
}

}  // namespace vs
