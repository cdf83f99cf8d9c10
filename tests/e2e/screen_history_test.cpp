// The screen at the end of every tick of fixed whole runs, folded into one
// checksum per run and compared with the value a known-good build gave.
// Any change of a pixel, a palette entry or a text cell in any tick of the
// title, the doors, play or the closing screen fails here; speed work on the
// drawing primitives must leave these unchanged.
//
// When the game's picture is meant to change, run this test and take the new
// value from the failure message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/errors.h"
#include "frame/procedures.h"
#include "platform/headless/headless_platform.h"
#include "runner/key_script.h"

namespace vs::testing {
namespace {

class ScreenHash {
 public:
  void add(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash_ ^= p[i];
      hash_ *= 0x100000001b3ull;
    }
  }
  void addScreen(const DisplayState& d) {
    add(&d.mode, sizeof d.mode);
    add(d.palette.data(), sizeof d.palette);
    if (d.mode == 0) {
      for (const TextCell& c : d.textGrid) {
        add(&c.ch, 1);
        add(&c.colour, 1);
      }
    } else {
      add(d.frameBuffer.data(), static_cast<size_t>(d.width) * static_cast<size_t>(d.height));
    }
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

struct RunRecord {
  int status = -1;
  int64_t ticks = 0;
  uint64_t screens = 0;
};

// Runs the whole game of a key script, from the clock its header names, in
// the folder of the title picture, hashing the screen as each tick ends and
// once more at the end.
RunRecord replay(const std::string& keyScript) {
  const std::string path = std::string(VS_TEST_DATA) + "/scripts/" + keyScript;
  std::ifstream in(path);
  std::string error;
  auto script = readKeyScript(in, error);
  EXPECT_TRUE(script) << keyScript << ": " << error;
  if (!script) return {};
  EXPECT_TRUE(script->header.startTick) << keyScript << " says no clock";
  HeadlessPlatform platform(script->header.startTick.value_or(0));
  platform.setKeys(std::move(script->keys));
  platform.setMaxTicks(20000);

  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(VS_TITLE_PICTURE).parent_path());
  Context ctx(platform);
  ScreenHash hash;
  platform.setTickListener([&](int64_t) { hash.addScreen(ctx.display); });
  RunRecord r;
  r.status = runProgram(ctx);
  std::filesystem::current_path(before);
  hash.addScreen(ctx.display);
  r.ticks = platform.tick();
  r.screens = hash.value();
  return r;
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunRecord r = replay(c.keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.ticks, c.ticks);
    EXPECT_EQ(r.screens, c.screens) << "0x" << std::hex << r.screens;
  }
}

}  // namespace
}  // namespace vs::testing
