// voidskimmer-bench: runs the benchmarks, then prints each figure against
// the clock tick a frame must fit in and against its target.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/scratch_folder.h"

namespace vs::bench {
namespace {

struct Result {
  double seconds = 0;  // real (or manual) time of one iteration
  std::map<std::string, double> counters;
};

// Keeps every benchmark's figure (the median of the repetitions when there
// are several) while the console shows the usual table.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string& name = run.run_name.function_name;
      if (!median && medians_.count(name) != 0) continue;
      if (median) medians_[name] = true;
      Result& r = results[name];
      r.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      r.counters.clear();
      for (const auto& [key, counter] : run.counters) r.counters[key] = counter.value;
    }
  }
  std::map<std::string, Result> results;

 private:
  std::map<std::string, bool> medians_;
};

std::string duration(double seconds) {
  char buf[32];
  if (seconds < 1e-6) {
    std::snprintf(buf, sizeof buf, "%.1f ns", seconds * 1e9);
  } else if (seconds < 1e-3) {
    std::snprintf(buf, sizeof buf, "%.1f µs", seconds * 1e6);
  } else {
    std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
  }
  return buf;
}

std::string ofTick(double seconds) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3g%% of a tick", 100 * seconds / kTickSeconds);
  return buf;
}

std::string againstTarget(double seconds, double target) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "; at most %s: %s", duration(target).c_str(),
                seconds <= target ? "met" : "MISSED");
  return buf;
}

// One row of the figures' table: figure | reading | floor | ratio/target.
// The floor, where there is one, is what the same work takes without the
// game's own, measured in the same run.
void row(const std::string& figure, const std::string& reading, const std::string& floor,
         const std::string& verdict) {
  std::printf("| %s | %s | %s | %s |\n", figure.c_str(), reading.c_str(), floor.c_str(),
              verdict.c_str());
}

class Summary {
 public:
  explicit Summary(const std::map<std::string, Result>& r) : results_(r) {}

  const Result* find(const char* name) const {
    auto it = results_.find(name);
    return it == results_.end() ? nullptr : &it->second;
  }

  // The figures that follow are named after this part of the game.
  void section(const char* name) { section_ = name; }

  // A time against the floor that the same program without its own work
  // takes, measured alongside it.
  void againstFloor(const char* name, const char* floorName, const char* label) const {
    const Result* r = find(name);
    const Result* floor = find(floorName);
    if (r == nullptr || floor == nullptr || floor->seconds <= 0) return;
    const double beyond = r->seconds - floor->seconds;
    char ratio[96];
    std::snprintf(ratio, sizeof ratio, "%.2f × the floor, %s beyond it; at most 10 ms beyond: %s",
                  r->seconds / floor->seconds, beyond > 0 ? duration(beyond).c_str() : "nothing",
                  beyond <= 10e-3 ? "met" : "MISSED");
    row(named(label), duration(r->seconds), duration(floor->seconds), ratio);
  }

  // A time against the tick, and against a target when there is one.
  void time(const char* name, const char* label, double target = 0) const {
    const Result* r = find(name);
    if (r == nullptr) return;
    row(named(label), duration(r->seconds), "",
        ofTick(r->seconds) + (target > 0 ? againstTarget(r->seconds, target) : ""));
  }

  // The busiest frame, by the median of its frames.
  double frame(const char* name, double target) const {
    const Result* r = find(name);
    if (r == nullptr) return 0;
    const double median = r->counters.at("median_us") * 1e-6;
    const double p99 = r->counters.at("p99_us") * 1e-6;
    row(named("frame of play, busiest (median)"),
        duration(median) + " (99th percentile " + duration(p99) + ")", "",
        ofTick(median) + againstTarget(median, target));
    return median;
  }

  // A primitive per call, and what its calls in the busiest frame cost.
  void share(const char* name, const char* label, int perFrame, double frameSeconds) const {
    const Result* r = find(name);
    if (r == nullptr) return;
    const double inFrame = r->seconds * perFrame;
    char reading[96], part[48] = "";
    std::snprintf(reading, sizeof reading, "%s × %d a frame = %s", duration(r->seconds).c_str(),
                  perFrame, duration(inFrame).c_str());
    if (frameSeconds > 0) {
      std::snprintf(part, sizeof part, "%.1f%% of the frame", 100 * inFrame / frameSeconds);
    }
    row(named(label), reading, "", part);
  }

  // Ticks of a whole game per second of running.
  void rate(const char* name, const char* label, double target = 0) const {
    const Result* r = find(name);
    if (r == nullptr) return;
    const double ticks = r->counters.at("ticks");
    const double perSecond = ticks / r->seconds;
    char reading[96], verdict[64];
    std::snprintf(reading, sizeof reading, "%.0f ticks/s (%.0f ticks in %s)", perSecond, ticks,
                  duration(r->seconds).c_str());
    const int n = std::snprintf(verdict, sizeof verdict, "%.0f × real time", perSecond * kTickSeconds);
    if (target > 0) {
      std::snprintf(verdict + n, sizeof verdict - n, "; at least %.0f ticks/s: %s", target,
                    perSecond >= target ? "met" : "MISSED");
    }
    row(named(label), reading, "", verdict);
  }

  // Ticks/s of one runner figure against another's from the same run.
  void rateRatio(const char* name, const char* against, const char* label, double floor) const {
    const Result* r = find(name);
    const Result* base = find(against);
    if (r == nullptr || base == nullptr) return;
    const double perSecond = r->counters.at("ticks") / r->seconds;
    const double basePerSecond = base->counters.at("ticks") / base->seconds;
    const double ratio = perSecond / basePerSecond;
    char reading[32], floorReading[32], verdict[64];
    std::snprintf(reading, sizeof reading, "%.0f ticks/s", perSecond);
    std::snprintf(floorReading, sizeof floorReading, "%.0f ticks/s", basePerSecond);
    std::snprintf(verdict, sizeof verdict, "%.3f; at least %.2f: %s", ratio, floor,
                  ratio >= floor ? "met" : "MISSED");
    row(named(label), reading, floorReading, verdict);
  }

 private:
  std::string named(const char* label) const {
    return section_.empty() ? label : section_ + ", " + label;
  }

  const std::map<std::string, Result>& results_;
  std::string section_;
};

// The figures as one markdown table; bench/run.sh adds the idle CPU and the
// memory rows below them.
void printSummary(const std::map<std::string, Result>& results) {
  Summary s(results);
  std::printf("\nVoidskimmer performance (a tick is 65536/1193182 s = %.3f ms)\n\n",
              kTickSeconds * 1e3);
  std::printf("| figure | reading | floor | ratio/target |\n|---|---|---|---|\n");

  const double frame = s.frame("frame/busiest", 50e-6);

  // setPixel is also inside the star, rock and ship figures, the status
  // line's texts inside drawStatusLine.
  s.section("primitive");
  // 70 stars erased and drawn, 10 rocks, the ship, 10 shots erased and drawn.
  s.share("primitive/setPixel", "setPixel", 140 + 10 + 1 + 20, frame);
  s.share("primitive/star", "star (pixel and circle)", 140, frame);
  s.share("primitive/rock large", "large rock, turtle and fill", 5, frame);
  s.share("primitive/rock small", "small rock, turtle and fill", 5, frame);
  s.share("primitive/ship", "ship, turtle and fills", 1, frame);
  s.share("primitive/fillBox large rock square", "fillBox, large rock's square", 5, frame);
  s.share("primitive/fillBox small rock square", "fillBox, small rock's square", 5, frame);
  s.share("primitive/printText status line", "printText, status line's texts", 1, frame);
  s.share("primitive/drawStatusLine", "drawStatusLine, whole", 1, frame);

  // The title and the closing screen, without their pacing waits.
  s.section("title");
  s.time("title/sparkle", "sparkle");
  s.time("title/flame 2001 rows", "flame, 2001 rows", 10e-3);
  s.time("title/scroll 25 lines", "scroll, 25 lines");
  s.time("title/grey box 103 boxes", "grey box, 103 boxes");
  s.time("title/game-over glow", "game-over glow");

  s.section("present");
  s.time("present/window, busiest frame", "busiest frame into 1280x960", 0.2e-3);
  s.time("present/window, play", "a frame of play into 1280x960", 0.1e-3);
  s.time("present/window on X, scaled and put, play", "play on X, scaled and put");
  s.section("launch");
  // The target is for a player's launch. Run as root, the benchmarks launch
  // the game as a player too, and show root's own launches beside: those
  // also read the compose table anew, since Xlib keeps its cache for other
  // accounts only.
  if (geteuid() == 0 && s.find("window/first frame after launch, as a player") != nullptr) {
    s.time("window/first frame after launch, as a player", "a player's first frame (median)",
           30e-3);
    s.againstFloor("window/first frame after launch, as a player",
                   "window/first frame of a bare window, as a player",
                   "a player's first frame against a bare window's");
    s.time("window/first frame after launch", "the same as root");
    s.againstFloor("window/first frame after launch", "window/first frame of a bare window",
                   "root's first frame against a bare window's");
  } else {
    s.time("window/first frame after launch", "first frame after launch (median)", 30e-3);
    s.againstFloor("window/first frame after launch", "window/first frame of a bare window",
                   "first frame against a bare window's");
  }

  // The headless runner over a whole scripted game.
  s.section("runner");
  s.rate("runner/whole game", "no options", 20000);
  s.rate("runner/whole game --trace", "--trace");
  s.rate("runner/whole game --dump", "--dump");
  s.rate("runner/whole game --trace --dump", "--trace --dump");
  s.rateRatio("runner/whole game --dump", "runner/whole game", "--dump against no options", 0.25);

  // Seeking in a watched run: replayed from the start without presenting.
  s.section("seek");
  s.time("seek/whole short game", "whole short game (762 ticks)");
  s.time("seek/5-minute run, to its last tick", "5-minute run, to tick 5,500", 0.25);
  // A bound no game reaches (a level is cleared or lost in some hundreds of
  // frames): every tick of five minutes the busiest frame.
  if (const Result* r = s.find("frame/busiest")) {
    const double worst = 5500 * r->counters.at("median_us") * 1e-6;
    row("seek, 5,500 busiest frames (a bound)", duration(worst), "", ofTick(worst));
  }
}

bool hasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  }
  return false;
}

}  // namespace
}  // namespace vs::bench

int main(int argc, char** argv) {
  // Three repetitions, their median reported, unless told otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=3";
  std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
  if (!vs::bench::hasFlag(argc, argv, "--benchmark_repetitions")) {
    args.push_back(repetitions.data());
    args.push_back(aggregatesOnly.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  vs::bench::CollectingReporter reporter;
  {
    // The title reads its picture from the working folder.
    const vs::testing::ScratchWorkingFolder folder("bench");
    if (!vs::testing::copyTitlePicture(folder.path())) {
      std::fprintf(stderr, "voidskimmer-bench: the build drew no title picture\n");
      return 1;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
  }

  vs::bench::printSummary(reporter.results);
  return 0;
}
