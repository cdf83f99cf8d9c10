// Long runs on the headless runner: ten million ticks at a key wait keep the
// memory where a short run leaves it, and a whole game under a hundred
// thousand random key presses ends normally.
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/folder_test.h"

namespace vs::testing {
namespace {

constexpr long long kLongWait = 10'000'000;
// Far more than a run that grows at all would add over ten million ticks
// (one byte a tick is 9.5 MB), far less than a copy of the screens.
constexpr long kFlatMemoryKb = 2048;

class LongRuns : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    withTitlePicture();
  }

  // Peak memory of a run with the key script `keys`, which must end on the
  // closing screen at `endTick`.
  long peakKbOfRun(const std::string& keys, long long endTick) {
    writeKeys(keys);
    const ReplayRun r =
        replay({"--max-ticks", std::to_string(endTick + 1)}, false, std::chrono::minutes(10));
    EXPECT_TRUE(r.exit.exited && r.exit.status == 0) << r.exit.describe();
    EXPECT_NE(
        r.exit.out.find("ended at tick " + std::to_string(endTick) + " on the game over screen"),
        std::string::npos)
        << r.exit.out;
    return r.exit.peakRssKb;
  }
};

TEST_F(LongRuns, TenMillionTicksAtTheBannerKeyWaitKeepMemoryFlat) {
  const long shortRun = peakKbOfRun("200 Enter\n320 Esc\n330 Enter\n", 330);
  const long long key = 150 + kLongWait;
  const long longRun = peakKbOfRun(std::to_string(key) + " Enter\n" + std::to_string(key + 120) +
                                       " Esc\n" + std::to_string(key + 130) + " Enter\n",
                                   key + 130);
  RecordProperty("shortRunPeakKb", std::to_string(shortRun));
  RecordProperty("longRunPeakKb", std::to_string(longRun));
  EXPECT_LT(longRun - shortRun, kFlatMemoryKb)
      << "short run " << shortRun << " kB, long run " << longRun << " kB";
}

TEST_F(LongRuns, TenMillionTicksOnTheClosingScreenKeepMemoryFlat) {
  const long shortRun = peakKbOfRun("200 Enter\n320 Esc\n330 Enter\n", 330);
  const long long enter = 320 + kLongWait;
  const long longRun =
      peakKbOfRun("200 Enter\n320 Esc\n" + std::to_string(enter) + " Enter\n", enter);
  RecordProperty("shortRunPeakKb", std::to_string(shortRun));
  RecordProperty("longRunPeakKb", std::to_string(longRun));
  EXPECT_LT(longRun - shortRun, kFlatMemoryKb)
      << "short run " << shortRun << " kB, long run " << longRun << " kB";
}

// Keys of the script language; Esc and Enter are kept for the end, so that
// the whole script is played.
const std::vector<std::string>& randomKeyNames() {
  static const std::vector<std::string> names{
      "Up",  "Down", "Left", "Right", "Space", "Space", "Space", "Left", "Right", "Backspace",
      "Tab", "Home", "End",  "PgUp",  "PgDn",  "Ins",   "Del",   "x",    "0",     "~",
      "F1",  "F2",   "F3",   "F4",    "F5",    "F6",    "F7",    "F8",   "F9",    "F10"};
  return names;
}

TEST_F(LongRuns, AHundredThousandRandomKeysPlayAWholeGame) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<size_t> key(0, randomKeyNames().size() - 1);
  std::uniform_int_distribution<int> gap(0, 3);
  std::uniform_int_distribution<int> burst(0, 99);
  std::ostringstream script;
  long long tick = 1;
  for (int n = 0; n < 100'000;) {
    // Now and then a burst of twenty keys in one tick, more than the queue holds.
    const int count = burst(random) == 0 ? 20 : 1;
    for (int i = 0; i < count && n < 100'000; ++i, ++n)
      script << tick << ' ' << randomKeyNames()[key(random)] << '\n';
    tick += gap(random);
  }
  // Esc ends play if the ship still flies; Enter leaves the closing screen.
  script << tick + 10 << " Esc\n" << tick + 20 << " Enter\n";
  writeKeys(script.str());

  const ReplayRun r =
      replay({"--max-ticks", std::to_string(tick + 1000)}, false, std::chrono::minutes(10));
  ASSERT_TRUE(r.exit.exited) << r.exit.describe();
  EXPECT_EQ(r.exit.status, 0) << r.exit.describe();
  EXPECT_NE(
      r.exit.out.find("ended at tick " + std::to_string(tick + 20) + " on the game over screen"),
      std::string::npos)
      << r.exit.out;
  RecordProperty("ticks", std::to_string(tick + 20));
  RecordProperty("peakKb", std::to_string(r.exit.peakRssKb));
}

}  // namespace
}  // namespace vs::testing
