// Child processes for the tests: started with a working folder and changes
// to the environment, their output caught in files, ended at a time limit,
// with their exit and peak memory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vs::testing {

// How a child ended.
struct Exit {
  bool exited = false;    // ended by itself (not by a signal, not killed for time)
  int status = -1;        // its exit status when it exited
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // killed at the time limit
  long peakRssKb = 0;     // the child's peak resident memory
  std::string out, err;   // what it wrote
  std::string describe() const;
};

// Whether `program` is an executable file in a folder of PATH.
bool onPath(const std::string& program);

// A started child process. Standard input is /dev/null; standard output
// and error go to files in its working folder, read back by wait(). The
// child is killed when the object ends while it still runs.
class Child {
 public:
  // Environment changes: a value sets the variable, nullopt removes it.
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

  // Starts argv[0] (looked up on PATH) in `dir`. A program that cannot be
  // started ends at once as if it had exited with 127.
  Child(const std::vector<std::string>& argv, const std::filesystem::path& dir,
        const Env& env = {});
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  bool running();
  // What it has written so far.
  std::string out() const;
  std::string err() const;

  // Waits for the child to end, killing it once `limit` has passed.
  Exit wait(std::chrono::milliseconds limit);
  // Sends `signal`, then waits as wait() does.
  Exit stop(int signal, std::chrono::milliseconds limit);

 private:
  // One wait4 on the child; true once it has ended.
  bool reap(int options);

  std::filesystem::path outPath_, errPath_;
  pid_t pid_ = -1;
  Exit exit_;
};

// Runs a child to its end (or its time limit).
Exit runChild(const std::vector<std::string>& argv, const std::filesystem::path& dir,
              std::chrono::milliseconds limit, const Child::Env& env = {});

}  // namespace vs::testing
