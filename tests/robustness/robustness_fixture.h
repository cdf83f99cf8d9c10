// Child processes with a time limit, their exit and peak memory; a fresh
// folder for each test; the headless runner's trace read back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vs::robustness {

namespace fs = std::filesystem;

inline std::string readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeWholeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// How a child ended.
struct Exit {
  bool exited = false;    // ended by itself (not by a signal, not killed for time)
  int status = -1;        // its exit status when it exited
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // killed at the time limit
  long peakRssKb = 0;     // the child's peak resident memory
  std::string out, err;   // what it wrote
  std::string describe() const {
    std::ostringstream s;
    s << (timedOut ? "killed at the time limit"
          : exited ? "exited " + std::to_string(status)
                   : "signal " + std::to_string(signal))
      << "\n--- stdout\n"
      << out << "--- stderr\n"
      << err;
    return s.str();
  }
};

// A started child process; wait() collects it.
class Child {
 public:
  // Environment changes: a value sets the variable, nullopt removes it.
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

  Child(const std::vector<std::string>& argv, const fs::path& dir, const Env& env = {})
      : outPath_(dir / ("child-" + std::to_string(++count()) + ".out")),
        errPath_(dir / ("child-" + std::to_string(count()) + ".err")) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      for (const auto& [name, value] : env) {
        if (value) {
          ::setenv(name.c_str(), value->c_str(), 1);
        } else {
          ::unsetenv(name.c_str());
        }
      }
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) wait(std::chrono::milliseconds(0));
  }

  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0) return false;
    return reap(WNOHANG) == 0;
  }

  // Waits for the child to end, killing it once `limit` has passed.
  Exit wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && reap(WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        exit_.timedOut = true;
        reap(0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    exit_.out = readWholeFile(outPath_);
    exit_.err = readWholeFile(errPath_);
    return exit_;
  }

 private:
  static int& count() {
    static int n = 0;
    return n;
  }
  // One wait4 on the child; returns its pid once it has ended, else 0.
  pid_t reap(int options) {
    int raw = 0;
    rusage usage{};
    const pid_t got = ::wait4(pid_, &raw, options, &usage);
    if (got != pid_) return 0;
    pid_ = -1;
    exit_.peakRssKb = usage.ru_maxrss;
    if (WIFEXITED(raw)) {
      exit_.exited = !exit_.timedOut;
      exit_.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
      exit_.signal = WTERMSIG(raw);
    }
    return got;
  }

  fs::path outPath_, errPath_;
  pid_t pid_ = -1;
  Exit exit_;
};

inline Exit runChild(const std::vector<std::string>& argv, const fs::path& dir,
                     std::chrono::milliseconds limit, const Child::Env& env = {}) {
  Child c(argv, dir, env);
  return c.wait(limit);
}

// A run of the headless runner: how it ended and its trace.
struct Replay {
  Exit exit;
  std::vector<nlohmann::json> trace;

  std::vector<nlohmann::json> records(const std::string& event) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : trace) {
      if (r["event"] == event) out.push_back(r);
    }
    return out;
  }
  // The tick at which the title phase `name` began, or -1.
  int phaseTick(const std::string& name) const {
    for (const auto& r : trace) {
      if (r["event"] == "title" && r["phase"] == name) return r["tick"];
    }
    return -1;
  }
  nlohmann::json end() const {
    const auto ends = records("end");
    return ends.empty() ? nlohmann::json() : ends.back();
  }
};

// A test in a fresh temporary folder, removed again when the test passes.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("vs-robust-") + info->test_suite_name() + "-" + info->name() +
                       "-" + std::to_string(::getpid());
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (HasFailure()) return;
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  void withTitlePicture() { fs::copy_file(VS_TITLE_PICTURE, dir_ / "vskim.vsk"); }
  void writeKeys(const std::string& script) { writeWholeFile(dir_ / "keys.txt", script); }

  // Runs the runner in the test's folder with the key script keys.txt (when
  // written), a trace unless `trace` is false, and `args`.
  Replay replay(std::vector<std::string> args, bool trace = true,
                std::chrono::milliseconds limit = std::chrono::minutes(2)) {
    std::vector<std::string> argv{VS_REPLAY};
    if (fs::exists(dir_ / "keys.txt")) argv.insert(argv.end(), {"--keys", "keys.txt"});
    if (trace) argv.insert(argv.end(), {"--trace", "trace.jsonl"});
    argv.insert(argv.end(), args.begin(), args.end());
    fs::remove(dir_ / "trace.jsonl");
    Replay r;
    r.exit = runChild(argv, dir_, limit);
    std::ifstream in(dir_ / "trace.jsonl");
    std::string line;
    while (std::getline(in, line)) r.trace.push_back(nlohmann::json::parse(line));
    return r;
  }

  fs::path dir_;
};

}  // namespace vs::robustness
