// Replays of play from fixed clocks and key scripts, checked through the trace.
#include "support/folder_test.h"
#include "support/png_reading.h"

namespace vs::testing {
namespace {

class PlayReplay : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    withTitlePicture();
  }
  // Frames of play in order, with the field `name` whenever it changes.
  static std::vector<std::pair<int, nlohmann::json>> changes(const ReplayRun& r, const char* name) {
    std::vector<std::pair<int, nlohmann::json>> out;
    nlohmann::json last;
    for (const auto& f : r.records("frame")) {
      if (f[name] != last) out.emplace_back(f["tick"].get<int>(), f[name]);
      last = f[name];
    }
    return out;
  }
};

TEST_F(PlayReplay, FifteenHitsClearTheLevelAndAddTheBonus) {
  ReplayRun r = replay({"--keys", scriptPath("clear_level.keys"), "--dump", "dump"});
  ASSERT_EQ(r.status, 0) << r.output;
  int large = 0, small = 0, bonusAdded = 0, lastScore = 0;
  int clearedTick = -1;
  for (const auto& f : r.records("frame")) {
    const int gained = f["score"].get<int>() - lastScore;
    // Each frame's gain is a sum of hits (353 a large rock, 758 a small one),
    // plus the bonus in the frame of the fifteenth hit.
    if (f["endCountdown"] == 49 && clearedTick < 0) {
      clearedTick = f["tick"];
      bonusAdded = gained - 758;
      ++small;
    } else if (gained == 353) {
      ++large;
    } else if (gained == 758) {
      ++small;
    } else {
      ASSERT_EQ(gained, 0) << "tick " << f["tick"];
    }
    lastScore = f["score"];
  }
  EXPECT_EQ(large, 5);
  EXPECT_EQ(small, 10);
  ASSERT_GT(clearedTick, 0);
  EXPECT_EQ(bonusAdded, 13760 - 9345);
  EXPECT_EQ(lastScore, 5 * 353 + 10 * 758 + bonusAdded);
  // The bonus shown keeps falling after it was added, while the ship lives.
  const auto frames = r.records("frame");
  EXPECT_LT(frames.back()["bonus"].get<int>(), bonusAdded);
  EXPECT_EQ(frames.back()["rocksDestroyed"], 0);
  // The countdown runs 45 more frames (the last one, counting to 4, closes the
  // doors from inside), then the doors close over 80 frames.
  EXPECT_EQ(frames.back()["endCountdown"], 5);
  EXPECT_EQ(frames.back()["tick"].get<int>() - clearedTick, 44);
  std::vector<nlohmann::json> closing;
  for (const auto& d : r.records("doors")) {
    if (d["mode"] == "close") closing.push_back(d);
  }
  ASSERT_EQ(closing.size(), 80u);
  EXPECT_EQ(closing.front()["tick"].get<int>() - clearedTick, 45);
  EXPECT_EQ(closing.front()["endCountdown"], 4);
  EXPECT_EQ(r.records("end").back()["screen"], "game over");
  // The closing screen: "You got 13760 points!" is 21 long and starts at column 10.
  const IndexedPicture last = readIndexedPng(r.dir / "dump/final.png");
  ASSERT_EQ(last.width, 320);
  int firstLit = 320;
  for (int y = 80; y < 88; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (last.at(x, y) != 0) firstLit = std::min(firstLit, x);
    }
  }
  EXPECT_GE(firstLit, 8 * 9);
  EXPECT_LT(firstLit, 8 * 10);
}

TEST_F(PlayReplay, ContactsDrainTheEnergyAndDestroyTheShip) {
  ReplayRun r = replay({"--keys", scriptPath("contacts_destroy_ship.keys")});
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<int> energies;
  for (const auto& [tick, value] : changes(r, "energy")) energies.push_back(value);
  EXPECT_EQ(energies, (std::vector<int>{300, 240, 180, 120, 60, 0}));
  const auto status = changes(r, "shipStatus");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[1].second, "död");
  // The frame that destroys the ship sets the countdown and counts it once.
  const auto energyZero = changes(r, "energy").back().first;
  EXPECT_EQ(status[1].first, energyZero + 1);
  for (const auto& f : r.records("frame")) {
    if (f["tick"] == status[1].first) {
      EXPECT_EQ(f["endCountdown"], 49);
    }
  }
  EXPECT_EQ(r.records("frame").back()["endCountdown"], 5);
  EXPECT_EQ(r.records("doors").size(), 79u + 80u);
}

TEST_F(PlayReplay, EscEndsPlayAtOnce) {
  ReplayRun r = replay({"--keys", scriptPath("esc_during_play.keys")});
  ASSERT_EQ(r.status, 0) << r.output;
  const auto frames = r.records("frame");
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back()["tick"], 319);  // the frame that reads Esc does not end
  EXPECT_EQ(r.records("end").back()["tick"], 330);
  EXPECT_EQ(r.records("doors").size(), 79u);  // no closing doors
  // One shot fired: its four tones in one frame.
  int fire = 0;
  for (const auto& t : r.records("tone"))
    fire += t["tick"] == 300 && t["frequency"].get<int>() >= 2000;
  EXPECT_EQ(fire, 4);
}

}  // namespace
}  // namespace vs::testing
