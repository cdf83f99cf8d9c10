/*
 * Starts a program with posix_spawnp, sends its output to files and collects its exit through
 * wait4. The constructor builds the environment and the file actions; after that pid_ tells the
 * state, positive while the child has not been reaped and -1 afterwards. running(), wait(), stop()
 * and the destructor all go through reap(), which fills exit_ and clears pid_, so the exit is
 * collected once and can be asked for again.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "support/scratch_folder.h"

extern char** environ;

namespace vs::testing {

std::string Exit::describe() const {
  std::ostringstream s;
  // The time limit is tested first because a child killed for it usually has SIGKILL recorded as
  // its signal too.
  s << (timedOut ? "killed at the time limit"
        : exited ? "exited " + std::to_string(status)
                 : "signal " + std::to_string(signal))
    << "\n--- stdout\n"
    << out << "--- stderr\n"
    << err;
  return s.str();
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  // Empty entries of PATH are skipped, so the current folder is not searched for them.
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

namespace {

// One counter for the whole test program, so that several children started in the same folder
// write to different files.
int& childCount() {
  static int n = 0;
  return n;
}

// The environment of this process with `changes` made. A child that is
// not told where its data, settings and screenshots go keeps them in its
// working folder `dir`: the games it plays are recorded there and its
// settings read and written there, never in the home folder, so that no
// run of the tests leaves anything behind for the next one to find, also
// when a test program is run by hand rather than by ctest.
std::vector<std::string> changedEnvironment(const Child::Env& changes,
                                            const std::filesystem::path& dir) {
  std::vector<std::string> env;
  const std::pair<const char*, const char*> kUserFolders[] = {{"XDG_DATA_HOME", "data-home"},
                                                              {"XDG_CONFIG_HOME", "config-home"},
                                                              {"XDG_PICTURES_DIR", "pictures"}};
  for (const auto& [variable, folder] : kUserFolders) {
    bool given = false;
    // A change to nullopt counts as given too: the variable is then left out altogether instead of
    // getting the default folder.
    for (const auto& change : changes) given = given || change.first == variable;
    if (!given) env.push_back(std::string(variable) + "=" + (dir / folder).string());
  }
  const auto isUserFolder = [&](const std::string& name) {
    for (const auto& folder : kUserFolders) {
      if (name == folder.first) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    for (const auto& change : changes) changed = changed || change.first == name;
    // Inherited values of the three folder variables are dropped even when no change names them,
    // because their defaults are already in the list.
    if (!changed && !isUserFolder(name)) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::filesystem::path& dir,
             const Env& env) {
  const int n = ++childCount();
  outPath_ = dir / ("child-" + std::to_string(n) + ".out");
  errPath_ = dir / ("child-" + std::to_string(n) + ".err");
  const std::vector<std::string> environment = changedEnvironment(env, dir);
  std::vector<char*> args, envp;
  // The pointers lead into argv and environment, which must stay alive and unchanged until the
  // spawn call has returned.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order added, so the output files are opened after the
  // change of folder. `dir` should therefore be absolute: a relative one would be resolved a
  // second time from inside itself.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const int failed =
      argv.empty() ? ENOENT
                   : posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    // With pid_ at -1, running() and wait() treat the child as ended. The reason goes to the error
    // file, from where wait() reads it back into err.
    pid_ = -1;
    exit_.exited = true;
    exit_.status = 127;
    writeWholeFile(errPath_, "cannot start '" + (argv.empty() ? "" : argv[0]) +
                                 "': " + std::strerror(failed) + "\n");
  }
}

Child::~Child() {
  // A zero limit still tries one reap first, so a child that has already ended is collected and
  // one still running is killed. Either way no zombie is left.
  if (pid_ > 0) wait(std::chrono::milliseconds(0));
}

bool Child::running() {
  // This may reap the child. Its exit is then kept in exit_ for a later wait().
  return pid_ > 0 && !reap(WNOHANG);
}

std::string Child::out() const {
  return readWholeFile(outPath_);
}
std::string Child::err() const {
  return readWholeFile(errPath_);
}

Exit Child::wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0 && !reap(WNOHANG)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      // This must be set before reap(), which reads it to keep `exited` false even if the child
      // ended by itself just before the kill.
      exit_.timedOut = true;
      reap(0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  exit_.out = out();
  exit_.err = err();
  return exit_;
}

Exit Child::stop(int signal, std::chrono::milliseconds limit) {
  // The test on pid_ matters: kill() with -1 would signal every process this user may signal.
  if (pid_ > 0) ::kill(pid_, signal);
  return wait(limit);
}

bool Child::reap(int options) {
  int raw = 0;
  rusage usage{};
  // With WNOHANG, wait4 returns 0 while the child runs. An error gives -1, and both count as not
  // ended.
  if (::wait4(pid_, &raw, options, &usage) != pid_) return false;
  // The system may reuse the number once the child is reaped, so it is forgotten here and cannot
  // be signalled later.
  pid_ = -1;
  exit_.peakRssKb = usage.ru_maxrss;
  if (WIFEXITED(raw)) {
    exit_.exited = !exit_.timedOut;
    exit_.status = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    exit_.signal = WTERMSIG(raw);
  }
  return true;
}

Exit runChild(const std::vector<std::string>& argv, const std::filesystem::path& dir,
              std::chrono::milliseconds limit, const Child::Env& env) {
  Child c(argv, dir, env);
  return c.wait(limit);
}

}  // namespace vs::testing
