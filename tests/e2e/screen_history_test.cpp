// The screen at the end of every tick of fixed whole runs, folded into one
// checksum per run and compared with the value a known-good build gave.
// Any change of a pixel, a palette entry or a text cell in any tick of the
// title, the doors, play or the closing screen fails here; speed work on the
// drawing primitives must leave these unchanged. Each tick's screen is also
// checked against the list that build gave (tests/data/screens/), so that a
// failure names the first tick whose screen differs.
//
// When the game's picture is meant to change, run this test with
// VS_SCREEN_HISTORY_OUT set to a folder: it writes the new lists there, to
// be copied into tests/data/screens/; take the new checksums from the
// failure messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "machine/errors.h"
#include "platform/headless/headless_platform.h"
#include "runs/key_script.h"
#include "runs/screen_checksum.h"
#include "runs/script_file.h"
#include "support/replay_run.h"
#include "support/scratch_folder.h"

namespace vs::testing {
namespace {

uint64_t hashOf(const DisplayState& d) {
  return screenChecksum(d);
}

struct RunRecord {
  int status = -1;
  int64_t ticks = 0;
  uint64_t screens = 0;            // every tick's screen and the final one, folded
  std::vector<uint64_t> eachTick;  // each tick's screen on its own, then the final one
};

// Runs the whole game of a key script, from the clock its header names, in
// the folder of the title picture, hashing the screen as each tick ends and
// once more at the end.
RunRecord replay(const std::string& keyScript) {
  ScriptFileRead read = readScriptFile(scriptPath(keyScript));
  std::optional<KeyScript>& script = read.script;
  EXPECT_TRUE(script) << keyScript << ": " << read.error;
  if (!script) return {};
  EXPECT_TRUE(script->header.startTick) << keyScript << " says no clock";
  HeadlessPlatform platform(script->header.startTick.value_or(0));
  platform.setKeys(std::move(script->keys));
  platform.setMaxTicks(20000);

  const WorkingFolder pictureFolder(std::filesystem::path(VS_TITLE_PICTURE).parent_path());
  Context ctx(platform);
  ScreenHash hash;
  RunRecord r;
  platform.setTickListener([&](int64_t) {
    hash.addScreen(ctx.display);
    r.eachTick.push_back(hashOf(ctx.display));
  });
  r.status = runProgram(ctx);
  hash.addScreen(ctx.display);
  r.eachTick.push_back(hashOf(ctx.display));
  r.ticks = platform.tick();
  r.screens = hash.value();
  return r;
}

// The list of a run's screens: a line "TICK HASH" where the screen changes
// (it holds for the ticks up to the next line), and "final TICKS HASH" after
// the last of the run's TICKS ticks.
std::string screenList(const std::vector<uint64_t>& eachTick) {
  std::ostringstream out;
  out << std::hex << std::setfill('0');
  for (size_t t = 0; t + 1 < eachTick.size(); ++t) {
    if (t == 0 || eachTick[t] != eachTick[t - 1]) {
      out << std::dec << t << ' ' << std::hex << std::setw(16) << eachTick[t] << '\n';
    }
  }
  if (!eachTick.empty()) {
    out << "final " << std::dec << eachTick.size() - 1 << ' ' << std::hex << std::setw(16)
        << eachTick.back() << '\n';
  }
  return out.str();
}

// A list read back into one hash a tick, then the final one; empty when the
// list is malformed.
std::vector<uint64_t> screensOfList(const std::string& list) {
  std::vector<uint64_t> eachTick;
  std::istringstream in(list);
  std::string word;
  size_t tick;
  std::string hash;
  while (in >> word) {
    const bool final = word == "final";
    if (final && !(in >> word)) return {};
    if (!(in >> hash)) return {};
    tick = std::stoul(word);
    if (tick < eachTick.size() || (eachTick.empty() && tick != 0)) return {};
    eachTick.resize(tick, eachTick.empty() ? 0 : eachTick.back());
    eachTick.push_back(std::stoull(hash, nullptr, 16));
    if (final) return eachTick;
  }
  return {};
}

// The first tick whose screen is not the known one, or -1 when every one is;
// the final screen counts as the tick after the last.
int64_t firstDifferingTick(const std::vector<uint64_t>& known, const std::vector<uint64_t>& now) {
  for (size_t t = 0; t < std::max(known.size(), now.size()); ++t) {
    if (t >= known.size() || t >= now.size() || known[t] != now[t]) return static_cast<int64_t>(t);
  }
  return -1;
}

struct Case {
  const char* keys;
  int64_t ticks;
  uint64_t screens;
};

TEST(ScreenHistory, EveryTickOfFixedRunsDrawsAsBefore) {
  const Case cases[] = {
      // Fifteen hits: splits, explosions, the bonus, the doors closing.
      {"clear_level.keys", 762, 0x17b02705f8d6e8d8},
      // Rocks drift into the ship until its energy is gone.
      {"contacts_destroy_ship.keys", 5000, 0xebfa1a968a6ca480},
      // A shot, a thrust, then Esc.
      {"esc_during_play.keys", 330, 0x5a54bdae7449ad81},
  };
  const char* out = std::getenv("VS_SCREEN_HISTORY_OUT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunRecord r = replay(c.keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.ticks, c.ticks);
    EXPECT_EQ(r.screens, c.screens) << "0x" << std::hex << r.screens;
    const std::string name = std::filesystem::path(c.keys).stem().string() + ".txt";
    if (out != nullptr) writeWholeFile(std::filesystem::path(out) / name, screenList(r.eachTick));
    const std::vector<uint64_t> known =
        screensOfList(readWholeFile(std::string(VS_TEST_DATA) + "/screens/" + name));
    ASSERT_FALSE(known.empty()) << "no readable screen list " << name;
    const int64_t first = firstDifferingTick(known, r.eachTick);
    EXPECT_EQ(first, -1) << "the first tick whose screen differs is " << first << " ("
                         << known.size() - 1 << " known ticks, " << r.eachTick.size() - 1
                         << " now; the last is the final screen)";
  }
}

// The lists stand for every tick: a change anywhere is found at its tick.
TEST(ScreenHistory, ListsNameTheFirstDifferingTick) {
  const std::vector<uint64_t> screens = {7, 7, 9, 9, 9, 4, 4, 5};
  const std::string list = screenList(screens);
  EXPECT_EQ(screensOfList(list), screens);
  EXPECT_EQ(firstDifferingTick(screens, screens), -1);
  for (size_t t = 0; t < screens.size(); ++t) {
    std::vector<uint64_t> changed = screens;
    changed[t] ^= 1;
    EXPECT_EQ(firstDifferingTick(screens, changed), static_cast<int64_t>(t));
  }
  EXPECT_EQ(firstDifferingTick(screens, {7, 7, 9}), 3);  // a run that ended early
  EXPECT_TRUE(screensOfList("0 07\n2 09\n").empty());    // no final line
  EXPECT_TRUE(screensOfList("3 07\nfinal 4 09\n").empty());
  EXPECT_TRUE(screensOfList("0 07\n2 09\nfinal 1 09\n").empty());
}

}  // namespace
}  // namespace vs::testing
