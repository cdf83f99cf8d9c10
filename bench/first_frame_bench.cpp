// The first frame: from launching the game in its window (on a private X
// server, Xvfb, without a sound device) to the first picture it draws into
// the window, seen by the X server's damage reports. The figure is the
// median of several launches, each ended by SIGTERM once its picture came.
// Run as root, it is measured twice: as root, and as a player's account
// (nobody, through setpriv, with a home of its own that the launches share),
// since Xlib keeps its cache of the compose table for players only; the
// first of those launches makes the cache, as the first launch of a day on a
// player's machine does.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A player's account to launch the game as: its name, its group and a home
// of its own.
struct Player {
  std::string name;
  gid_t group;
  std::filesystem::path home;
};

// Seconds from the launch to the first drawing into a window of the game's,
// or nullopt (with the reason) if none came within ten seconds. As `player`
// when given, else as this process's user.
std::optional<double> firstFrame(Display* x, int damageEvent, const Damage& damage,
                                 const testing::XSession& server, const Player* player,
                                 std::string& why) {
  const testing::ScratchFolder folder("first-frame");
  if (!testing::copyTitlePicture(folder.path())) {
    why = "no title picture";
    return std::nullopt;
  }
  std::vector<std::string> argv{VS_GAME};
  testing::Child::Env env{{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}};
  if (player != nullptr) {
    chmod(folder.path().c_str(), 0755);  // the player reads the title picture in it
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + player->name, "--clear-groups",
                               "--regid=" + std::to_string(player->group)});
    env.insert(env.end(), {{"HOME", player->home.string()},
                           {"XDG_DATA_HOME", std::nullopt},
                           {"XDG_CONFIG_HOME", std::nullopt},
                           {"XDG_CACHE_HOME", std::nullopt}});
  } else {
    env.insert(env.end(), {{"XDG_DATA_HOME", (folder / "data").string()},
                           {"XDG_CONFIG_HOME", (folder / "config").string()}});
  }
  XSync(x, True);  // nothing left over from the launch before
  const Clock::time_point launched = Clock::now();
  testing::Child game(argv, folder.path(), env);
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

void firstFrameAfterLaunch(benchmark::State& state, bool asPlayer) {
  if (!testing::onPath("Xvfb")) {
    state.SkipWithError("Xvfb is not installed");
    return;
  }
  std::optional<testing::ScratchFolder> home;
  std::optional<Player> player;
  if (asPlayer) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == nullptr || !testing::onPath("setpriv")) {
      state.SkipWithError("needs root, the account nobody and setpriv");
      return;
    }
    home.emplace("first-frame-player");
    if (chown(home->path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      state.SkipWithError("cannot give the player a home");
      return;
    }
    player = Player{"nobody", nobody->pw_gid, home->path()};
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
      const std::optional<double> s =
          firstFrame(x, damageEvent, damage, server, player ? &*player : nullptr, why);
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
BENCHMARK_CAPTURE(firstFrameAfterLaunch, asThisUser, false)
    ->Name("window/first frame after launch")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstFrameAfterLaunch, asAPlayer, true)
    ->Name("window/first frame after launch, as a player")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vs::bench
