// The libFuzzer targets (picture loading, the turtle, the text services),
// built with clang in a build of their own and run for a bounded time each
// from the checked-in corpus: no finding. Skipped where clang or its fuzzer
// runtime is missing.
#include <string>

#include "support/folder_test.h"

namespace vs::testing {
namespace {

using FuzzTargets = FolderTest;

TEST_F(FuzzTargets, RunThirtySecondsEachWithoutAFinding) {
  const fs::path script = fs::path(VS_TEST_DATA).parent_path() / "fuzz_run.sh";
  const fs::path work = dir_ / "work";
  const Exit e = runChild({script.string(), "30"}, dir_, std::chrono::minutes(9),
                          {{"VS_FUZZ_WORK_DIR", work.string()}});
  if (e.exited && e.status == 77) GTEST_SKIP() << e.out;
  ASSERT_TRUE(e.exited) << e.describe();
  EXPECT_EQ(e.status, 0) << e.describe();
  for (const char* target : {"picture", "turtle", "text"}) {
    EXPECT_NE(e.out.find(std::string("fuzz_run: ") + target + ": no finding"), std::string::npos)
        << e.out;
  }
  RecordProperty("summary", e.out.substr(e.out.find("fuzz_run:")));
}

}  // namespace
}  // namespace vs::testing
