/*
 * Checks that settings survive being written to a JSON file and read back, and what reading gives
 * when the file is missing or faulty. Each test works on a path in its own scratch folder, and a
 * read hands back the settings, a warning and whether the file must be kept.
 */
#include "platform/shared/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_folder.h"

namespace vs {
namespace {

// Written and read back whole; a missing file is the defaults, to be written.
TEST(Settings, RoundTripAndMissingFile) {
  testing::ScratchFolder scratch("settings-round-trip");
  // Nothing here makes the folder "deep", so the write below succeeds only if writeSettings
  // creates missing parents.
  const std::string path = (scratch.path() / "deep" / "settings.json").string();
  const SettingsRead none = readSettings(path);
  EXPECT_FALSE(none.keepFile);
  EXPECT_EQ(none.warning, "");
  EXPECT_EQ(none.settings.volume, 10);

  Settings s;
  s.window = Settings::Place{-20, 30, 800, 600};
  s.fullscreen = true;
  s.volume = 3;
  s.muted = true;
  s.renderer = "software";
  s.keys = {{"up", "W"}, {"fire", "Left Ctrl"}};
  std::string error;
  ASSERT_TRUE(writeSettings(path, s, error)) << error;
  const SettingsRead back = readSettings(path);
  EXPECT_EQ(back.warning, "");
  ASSERT_TRUE(back.settings.window.has_value());
  EXPECT_EQ(back.settings.window->x, -20);
  EXPECT_EQ(back.settings.window->height, 600);
  EXPECT_TRUE(back.settings.fullscreen);
  EXPECT_EQ(back.settings.volume, 3);
  EXPECT_TRUE(back.settings.muted);
  EXPECT_EQ(back.settings.renderer, "software");
  EXPECT_EQ(none.settings.renderer, "auto");
  // keyFor returns the first match, so only this count would show an extra or duplicate binding.
  ASSERT_EQ(back.settings.keys.size(), 2u);
  const auto keyFor = [&](const std::string& gameKey) {
    for (const Settings::Binding& b : back.settings.keys) {
      if (b.gameKey == gameKey) return b.key;
    }
    // Both returns must deduce the same type; a bare literal would not compile.
    return std::string("none");
  };
  EXPECT_EQ(keyFor("fire"), "Left Ctrl");
  EXPECT_EQ(keyFor("up"), "W");
}

// A file that cannot be used: one warning naming the file and the line, the
// defaults, and the file kept.
TEST(Settings, UnusableFilesAreNamedWithTheirLine) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"{\n  \"volume\": 4,\n  \"muted\": tru\n}\n", "line 3: not understood"},
      {"{\n  \"volume\": 4,\n", "line 3: not understood"},
      {"{\n  \"fullscreen\": false,\n  \"volume\": 11\n}\n",
       "line 3: \"volume\" is not between 0 and 10"},
      {"{\n  \"muted\": \"yes\"\n}\n", "line 2: \"muted\" is not true or false"},
      {"{\n  \"keys\": {\n    \"jump\": \"J\"\n  }\n}\n", "line 3: \"jump\" is no game key"},
      {"[1, 2]\n", "line 1: the file does not hold an object"},
      {"{\n  \"volume\": 4,\n  \"renderer\": \"opengl\"\n}\n",
       "line 3: \"renderer\" is not \"auto\", \"gpu\" or \"software\""},
  };
  testing::ScratchFolder scratch("settings-unusable");
  const std::string path = (scratch.path() / "settings.json").string();
  for (const Case& c : cases) {
    // The temporary stream truncates the previous case's text and closes at the semicolon, before
    // the read.
    std::ofstream(path) << c.text;
    const SettingsRead r = readSettings(path);
    EXPECT_TRUE(r.keepFile) << c.text;
    EXPECT_EQ(r.warning.find("settings file " + path + " " + c.says), 0u) << r.warning;
    EXPECT_EQ(r.warning.find('\n'), std::string::npos);
    // Some texts set volume to 4 before the fault, so 10 shows that values already read are
    // dropped too.
    EXPECT_EQ(r.settings.volume, 10) << "not the defaults: " << c.text;
  }
}

}  // namespace
}  // namespace vs
