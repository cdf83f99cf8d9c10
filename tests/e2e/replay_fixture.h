// Runs voidskimmer-replay in a fresh folder and reads back what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace vs::testing {

struct ReplayResult {
  int status = -1;
  std::string output;                // what the runner printed
  std::vector<nlohmann::json> trace;  // one record a line
  std::filesystem::path dir;

  std::vector<nlohmann::json> records(const std::string& event) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : trace) {
      if (r["event"] == event) out.push_back(r);
    }
    return out;
  }
  std::string file(const std::string& name) const {
    std::ifstream in(dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("vs-e2e-") + info->test_suite_name() + "-" + info->name() + "-" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }

  void withTitlePicture() { std::filesystem::copy_file(VS_TITLE_PICTURE, dir_ / "vskim.vsk"); }
  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  void writeKeys(const std::string& script) { writeFile("keys.txt", script); }

  // Runs the runner in the test's folder with a trace; `args` are added.
  ReplayResult run(const std::string& args) {
    const std::string command = "cd '" + dir_.string() + "' && '" + VS_REPLAY + "' --trace trace.jsonl " + args +
                                " > output.txt 2>&1";
    ReplayResult r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.dir = dir_;
    r.output = r.file("output.txt");
    std::ifstream trace(dir_ / "trace.jsonl");
    std::string line;
    while (std::getline(trace, line)) r.trace.push_back(nlohmann::json::parse(line));
    return r;
  }

  std::filesystem::path dir_;
};

}  // namespace vs::testing
