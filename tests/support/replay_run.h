// The headless runner run as a child in a folder, and its trace read back.
#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace vs::testing {

// The runner's trace: one JSON record a line.
class Trace {
 public:
  // The records of a trace file; none when there is no file.
  static Trace read(const std::filesystem::path& file);

  const std::vector<nlohmann::json>& all() const { return records_; }
  // The records of one event, in order.
  std::vector<nlohmann::json> records(const std::string& event) const;
  // The tick at which the title phase `name` began, or -1.
  int phaseTick(const std::string& name) const;
  // The last "end" record, or null.
  nlohmann::json end() const;

 private:
  std::vector<nlohmann::json> records_;
};

// A run of the runner: how it ended, what it printed and its trace.
struct ReplayRun {
  Exit exit;
  int status = -1;     // the exit status, -1 when it did not exit by itself
  std::string output;  // standard output, then standard error
  Trace trace;
  std::filesystem::path dir;  // the folder it ran in

  std::vector<nlohmann::json> records(const std::string& event) const {
    return trace.records(event);
  }
  int phaseTick(const std::string& name) const { return trace.phaseTick(name); }
  nlohmann::json end() const { return trace.end(); }
  // A file the run left in its folder.
  std::string file(const std::string& name) const;
};

// The path of the checked-in key script `name`.
std::string scriptPath(const std::string& name);

// Runs the runner (this build's, or `runner`) in `dir` with `args`, and with
// --trace trace.jsonl unless `trace` is false.
ReplayRun runReplay(const std::filesystem::path& dir, const std::vector<std::string>& args,
                    bool trace = true, std::chrono::milliseconds limit = std::chrono::minutes(2),
                    const std::string& runner = "");

// A copy of this build's runner in `folder`, where no title picture is beside
// it (the build's is beside the build's runner); its path.
std::string runnerAlone(const std::filesystem::path& folder);

}  // namespace vs::testing
