// A test in a scratch folder of its own, named after the test and kept when
// the test fails; the headless runner run there.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/replay_run.h"
#include "support/scratch_folder.h"

namespace vs::testing {

namespace fs = std::filesystem;

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_.emplace(std::string(info->test_suite_name()) + "-" + info->name());
    dir_ = folder_->path();
  }
  void TearDown() override {
    if (HasFailure()) folder_->keep();
    folder_.reset();
  }

  void withTitlePicture() { ASSERT_TRUE(copyTitlePicture(dir_)) << "no title picture"; }
  // The runs of this test find no title picture at all: the runner is a
  // copy with none beside it.
  void withoutAnyTitlePicture() { runner_ = runnerAlone(dir_ / "runner-alone" / "bin"); }
  void writeFile(const std::string& name, const std::string& bytes) {
    writeWholeFile(dir_ / name, bytes);
  }
  void writeKeys(const std::string& script) { writeFile("keys.txt", script); }

  // Runs the runner in the test's folder with the key script keys.txt (when
  // written), a trace unless `trace` is false, and `args`.
  ReplayRun replay(std::vector<std::string> args, bool trace = true,
                   std::chrono::milliseconds limit = std::chrono::minutes(2)) {
    if (std::filesystem::exists(dir_ / "keys.txt")) {
      args.insert(args.begin(), {"--keys", "keys.txt"});
    }
    return runReplay(dir_, args, trace, limit, runner_);
  }

  std::optional<ScratchFolder> folder_;
  std::filesystem::path dir_;
  std::string runner_;  // "": this build's runner
};

}  // namespace vs::testing
