// The first frame: from launching the game in its window (on a private X
// server, Xvfb, with the sound SDL finds) to the first picture it draws into
// the window, seen by the X server's damage reports. The figure is the
// median of several launches, each ended by SIGTERM once its picture came.
// Run as root, it is measured twice: as root, and as a player's account
// (nobody, with a home of its own that the launches share), since Xlib keeps
// its cache of the compose table for players only; the first of those
// launches makes the cache, as the first launch of a day on a player's
// machine does. A player's launches are made by a process of that account
// (this one, forked and given the account), so that what is timed is the
// game's start alone, as from a player's desktop, and not a program that
// changes the account before it. A bare window of SDL's (bench/bare_window)
// is launched the same ways: the floor that the game's figures are held
// against, which moves with the machine's load as they do.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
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
  uid_t user;
  gid_t group;
  std::filesystem::path home;
};

// What is launched: the game, or the bare window it is held against (at the
// size the game's window has on the benchmark's screen, 1280x1024).
enum class Program { game, bareWindow };

// Seconds from the launch to the first drawing into a window of the
// program's, or nullopt (with the reason) if none came within ten seconds.
// `asPlayer`: this process is the player's, with their home.
std::optional<double> firstFrame(Display* x, int damageEvent, const Damage& damage,
                                 const std::string& display, bool asPlayer, Program program,
                                 std::string& why) {
  const testing::ScratchFolder folder("first-frame");
  if (program == Program::game && !testing::copyTitlePicture(folder.path())) {
    why = "no title picture";
    return std::nullopt;
  }
  const std::vector<std::string> argv =
      program == Program::game ? std::vector<std::string>{VS_GAME}
                               : std::vector<std::string>{VS_BARE_WINDOW, "1280", "960"};
  // The sound driver is SDL's choice, as from a player's desktop.
  testing::Child::Env env{{"DISPLAY", display}, {"SDL_AUDIODRIVER", std::nullopt}};
  if (asPlayer) {
    env.insert(env.end(), {{"XDG_DATA_HOME", std::nullopt},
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

// Damage is asked for on every window the game makes. The game's window
// that is never drawn (input only) cannot have any, and a window may be
// gone before it is asked for: neither ends the benchmark.
XErrorHandler previousHandler = nullptr;
int ignoreUndamageable(Display* x, XErrorEvent* e) {
  if (e->error_code == BadMatch || e->error_code == BadWindow || e->error_code == BadDrawable) {
    return 0;
  }
  return previousHandler != nullptr ? previousHandler(x, e) : 0;
}

// The median of kLaunches first frames on `display`, or nullopt with the
// reason.
std::optional<double> medianFirstFrame(const std::string& display, bool asPlayer, Program program,
                                       std::string& why) {
  const Damage damage;
  Display* x = XOpenDisplay(display.c_str());
  int damageEvent = 0, damageError = 0;
  if (x == nullptr || damage.query == nullptr || damage.create == nullptr ||
      !damage.query(x, &damageEvent, &damageError)) {
    why = "no X server with the damage extension";
    if (x != nullptr) XCloseDisplay(x);
    return std::nullopt;
  }
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  previousHandler = XSetErrorHandler(&ignoreUndamageable);
  std::vector<double> launches;
  for (int i = 0; i < kLaunches; ++i) {
    const std::optional<double> s =
        firstFrame(x, damageEvent, damage, display, asPlayer, program, why);
    if (!s) break;
    launches.push_back(*s);
  }
  XCloseDisplay(x);
  XSetErrorHandler(previousHandler);
  if (launches.size() < kLaunches) return std::nullopt;
  std::nth_element(launches.begin(), launches.begin() + kLaunches / 2, launches.end());
  return launches[kLaunches / 2];
}

// The same, measured by a child of this process that has become `player`:
// its figure, or its reason, comes back through a pipe.
std::optional<double> medianFirstFrameAs(const Player& player, const std::string& display,
                                         Program program, std::string& why) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    why = std::string("no pipe: ") + std::strerror(errno);
    return std::nullopt;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    why = std::string("cannot fork: ") + std::strerror(errno);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    close(pipeEnds[0]);
    std::string answer;
    if (setgroups(0, nullptr) != 0 || setgid(player.group) != 0 || setuid(player.user) != 0) {
      answer = std::string("!cannot become the player: ") + std::strerror(errno);
    } else {
      setenv("HOME", player.home.c_str(), 1);
      std::string reason;
      const std::optional<double> median = medianFirstFrame(display, true, program, reason);
      answer = median ? std::to_string(*median) : "!" + reason;
    }
    const ssize_t written = write(pipeEnds[1], answer.data(), answer.size());
    _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (answer.empty() || answer[0] == '!') {
    why = answer.empty() ? "the player's launches gave no answer" : answer.substr(1);
    return std::nullopt;
  }
  return std::strtod(answer.c_str(), nullptr);
}

void firstFrameAfterLaunch(benchmark::State& state, bool asPlayer, Program program) {
  if (!testing::onPath("Xvfb")) {
    state.SkipWithError("Xvfb is not installed");
    return;
  }
  std::optional<testing::ScratchFolder> home;
  std::optional<Player> player;
  if (asPlayer) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == nullptr) {
      state.SkipWithError("needs root and the account nobody");
      return;
    }
    home.emplace("first-frame-player");
    if (chown(home->path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      state.SkipWithError("cannot give the player a home");
      return;
    }
    player = Player{nobody->pw_uid, nobody->pw_gid, home->path()};
  }
  const testing::XSession server;
  if (!server.ready()) {
    state.SkipWithError("no X server");
    return;
  }
  for (auto _ : state) {
    std::string why;
    const std::optional<double> median =
        player ? medianFirstFrameAs(*player, server.display(), program, why)
               : medianFirstFrame(server.display(), false, program, why);
    if (!median) {
      state.SkipWithError(why.c_str());
      break;
    }
    state.SetIterationTime(*median);
  }
}

// The game and the bare window, each launched as this process's account and
// as a player's.
void registerFirstFrame(const char* name, bool asPlayer, Program program) {
  benchmark::RegisterBenchmark(name, firstFrameAfterLaunch, asPlayer, program)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}
const bool registered = [] {
  registerFirstFrame("window/first frame after launch", false, Program::game);
  registerFirstFrame("window/first frame after launch, as a player", true, Program::game);
  registerFirstFrame("window/first frame of a bare window", false, Program::bareWindow);
  registerFirstFrame("window/first frame of a bare window, as a player", true, Program::bareWindow);
  return true;
}();

}  // namespace
}  // namespace vs::bench
