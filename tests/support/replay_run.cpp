/*
 * Runs the replay program as a child process and gathers its exit, its output and its trace into
 * one result. The trace is parsed only after the child has ended, and is then searched in memory
 * by event or title phase.
 */
#include "support/replay_run.h"

#include <fstream>

#include "support/scratch_folder.h"

namespace vs::testing {

Trace Trace::read(const std::filesystem::path& file) {
  Trace t;
  std::ifstream in(file);
  // Each line has to be a whole JSON value; the parser throws on an empty or cut-off one.
  for (std::string line; std::getline(in, line);) t.records_.push_back(nlohmann::json::parse(line));
  return t;
}

std::vector<nlohmann::json> Trace::records(const std::string& event) const {
  std::vector<nlohmann::json> out;
  for (const auto& r : records_) {
    if (r["event"] == event) out.push_back(r);
  }
  return out;
}

int Trace::phaseTick(const std::string& name) const {
  for (const auto& r : records_) {
    // The event is tested first because `r` is const, and looking up a key that a const record
    // lacks is undefined. "phase" is therefore read from title records alone.
    if (r["event"] == "title" && r["phase"] == name) return r["tick"];
  }
  return -1;
}

nlohmann::json Trace::end() const {
  const auto ends = records("end");
  return ends.empty() ? nlohmann::json() : ends.back();
}

std::string ReplayRun::file(const std::string& name) const {
  return readWholeFile(dir / name);
}

std::string scriptPath(const std::string& name) {
  return std::string(VS_TEST_DATA) + "/scripts/" + name;
}

ReplayRun runReplay(const std::filesystem::path& dir, const std::vector<std::string>& args,
                    bool trace, std::chrono::milliseconds limit, const std::string& runner) {
  std::vector<std::string> argv{runner.empty() ? std::string(VS_REPLAY) : runner};
  if (trace) argv.insert(argv.end(), {"--trace", "trace.jsonl"});
  argv.insert(argv.end(), args.begin(), args.end());
  // A trace left by an earlier run in this folder would pass for the new one if the runner ended
  // before writing its own. With the old file gone, that case gives an empty trace.
  std::filesystem::remove(dir / "trace.jsonl");
  ReplayRun r;
  r.exit = runChild(argv, dir, limit);
  r.status = r.exit.exited ? r.exit.status : -1;
  r.output = r.exit.out + r.exit.err;
  r.dir = dir;
  if (trace) r.trace = Trace::read(dir / "trace.jsonl");
  return r;
}

}  // namespace vs::testing

namespace vs::testing {

std::string runnerAlone(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / "voidskimmer-replay";
  std::filesystem::copy_file(VS_REPLAY, copy, std::filesystem::copy_options::overwrite_existing);
  return copy.string();
}

}  // namespace vs::testing
