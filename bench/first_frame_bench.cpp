// The first frame: from launching the game in its window (on a private X
// server, Xvfb, without a sound device) to the first picture it draws into
// the window, seen by the X server's damage reports. The figure is the
// median of several launches, each ended by SIGTERM once its picture came.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"
#include "support/x_session.h"

// After the benchmarks' own headers, whose names Xlib's macros would take.
#include <X11/Xlib.h>

namespace vs::bench {
namespace {

constexpr int kLaunches = 9;

// The damage extension, looked up at run time (its development files are not
// needed for a figure).
struct Damage {
  using Query = Bool (*)(Display*, int*, int*);
  using Create = unsigned long (*)(Display*, unsigned long, int);
  static constexpr int kReportNonEmpty = 3;
  static constexpr int kNotify = 0;
  void* library = dlopen("libXdamage.so.1", RTLD_NOW | RTLD_LOCAL);
  Query query =
      library ? reinterpret_cast<Query>(dlsym(library, "XDamageQueryExtension")) : nullptr;
  Create create = library ? reinterpret_cast<Create>(dlsym(library, "XDamageCreate")) : nullptr;
  ~Damage() {
    if (library != nullptr) dlclose(library);
  }
};

// Seconds from the launch to the first drawing into a window of the game's,
// or nullopt (with the reason) if none came within ten seconds.
std::optional<double> firstFrame(Display* x, int damageEvent, const Damage& damage,
                                 const testing::XSession& server, std::string& why) {
  const testing::ScratchFolder folder("first-frame");
  if (!testing::copyTitlePicture(folder.path())) {
    why = "no title picture";
    return std::nullopt;
  }
  XSync(x, True);  // nothing left over from the launch before
  const Clock::time_point launched = Clock::now();
  testing::Child game({VS_GAME}, folder.path(),
                      {{"DISPLAY", server.display()},
                       {"SDL_AUDIODRIVER", "dummy"},
                       {"XDG_DATA_HOME", (folder / "data").string()},
                       {"XDG_CONFIG_HOME", (folder / "config").string()}});
  const Clock::time_point limit = launched + std::chrono::seconds(10);
  std::optional<double> seconds;
  while (!seconds && Clock::now() < limit) {
    if (XPending(x) == 0) {
      timespec pause{0, 100'000};
      nanosleep(&pause, nullptr);
      continue;
    }
    XEvent e;
    XNextEvent(x, &e);
    if (e.type == CreateNotify) {
      damage.create(x, e.xcreatewindow.window, Damage::kReportNonEmpty);
      XFlush(x);
    } else if (e.type == damageEvent + Damage::kNotify) {
      seconds = secondsBetween(launched, Clock::now());
    }
  }
  game.stop(SIGTERM, std::chrono::seconds(10));
  if (!seconds) why = "no picture within 10 s: " + game.err();
  return seconds;
}

void firstFrameAfterLaunch(benchmark::State& state) {
  if (!testing::onPath("Xvfb")) {
    state.SkipWithError("Xvfb is not installed");
    return;
  }
  const Damage damage;
  const testing::XSession server;
  Display* x = server.ready() ? XOpenDisplay(server.display().c_str()) : nullptr;
  int damageEvent = 0, damageError = 0;
  if (x == nullptr || damage.query == nullptr || damage.create == nullptr ||
      !damage.query(x, &damageEvent, &damageError)) {
    state.SkipWithError("no X server with the damage extension");
    if (x != nullptr) XCloseDisplay(x);
    return;
  }
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  for (auto _ : state) {
    std::vector<double> launches;
    for (int i = 0; i < kLaunches; ++i) {
      std::string why;
      const std::optional<double> s = firstFrame(x, damageEvent, damage, server, why);
      if (!s) {
        state.SkipWithError(why.c_str());
        break;
      }
      launches.push_back(*s);
    }
    if (launches.size() < kLaunches) break;
    std::nth_element(launches.begin(), launches.begin() + kLaunches / 2, launches.end());
    state.SetIterationTime(launches[kLaunches / 2]);
  }
  XCloseDisplay(x);
}
BENCHMARK(firstFrameAfterLaunch)
    ->Name("window/first frame after launch")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vs::bench
