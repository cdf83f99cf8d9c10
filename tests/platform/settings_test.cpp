/*
 * Checks that settings survive a trip to disk and back, how a file or a field that cannot be used
 * is handled, and which folders are taken from the environment. The tests that touch a file each
 * work in a scratch folder of their own and judge a read by three things: the settings, the
 * warnings and keepFile. A bad file is thus no error to the reader's caller, who still gets
 * settings to play with. Addresses and folder names are checked on plain strings. The last test
 * changes the environment, which the whole process shares.
 */
#include "platform/desktop/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/desktop/screenshot.h"
#include "platform/desktop/user_folders.h"
#include "support/scratch_folder.h"

namespace vs {
namespace {

namespace fs = std::filesystem;

// Written and read back whole; a missing file is the defaults, to be written.
TEST(Settings, RoundTripAndMissingFile) {
  testing::ScratchFolder scratch("settings-round-trip");
  // The folder "deep" is not made here, so the write below has to succeed although the file's
  // parent is missing.
  const std::string path = (scratch.path() / "deep" / "settings.json").string();
  const SettingsRead none = readSettings(path);
  // A missing file leaves nothing to protect, so keepFile is false and no warning is given, unlike
  // for a file that is there but unusable.
  EXPECT_FALSE(none.keepFile);
  EXPECT_TRUE(none.warnings.empty());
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
  EXPECT_TRUE(back.warnings.empty());
  ASSERT_TRUE(back.settings.window.has_value());
  EXPECT_EQ(back.settings.window->x, -20);
  EXPECT_EQ(back.settings.window->height, 600);
  EXPECT_TRUE(back.settings.fullscreen);
  EXPECT_EQ(back.settings.volume, 3);
  EXPECT_TRUE(back.settings.muted);
  EXPECT_EQ(back.settings.renderer, "software");
  // The read made before the file existed still holds "auto", which shows that "software" above
  // came from the file.
  EXPECT_EQ(none.settings.renderer, "auto");
  ASSERT_EQ(back.settings.keys.size(), 2u);
  // Looks a binding up by its game key, not its position, so the order in which the bindings come
  // back does not matter.
  const auto keyFor = [&](const std::string& gameKey) {
    for (const Settings::Binding& b : back.settings.keys) {
      if (b.gameKey == gameKey) return b.key;
    }
    return std::string("none");
  };
  EXPECT_EQ(keyFor("fire"), "Left Ctrl");
  EXPECT_EQ(keyFor("up"), "W");
}

// The fields the game does not know are written back as they were.
TEST(Settings, SavingKeepsTheFieldsTheGameDoesNotKnow) {
  testing::ScratchFolder scratch("settings-unknown-fields");
  const std::string path = (scratch.path() / "settings.json").string();
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the read.
  std::ofstream(path) << R"({"volume": 4, "theme": {"stars": "blue"}, "later": [1, 2]})";
  SettingsRead r = readSettings(path);
  EXPECT_TRUE(r.warnings.empty());
  r.settings.volume = 7;
  std::string error;
  ASSERT_TRUE(writeSettings(path, r.settings, error)) << error;
  // Parsed directly, not through readSettings, because "theme" and "later" are fields the game
  // does not know.
  const nlohmann::json saved = nlohmann::json::parse(testing::readWholeFile(path));
  EXPECT_EQ(saved["volume"], 7);
  EXPECT_EQ(saved["theme"]["stars"], "blue");
  EXPECT_EQ(saved["later"], nlohmann::json::array({1, 2}));
}

// A file that cannot be used as a whole: one warning naming the file (and
// the line where there is one), the defaults, the file kept. Nothing here
// blocks, aborts or reads without end.
TEST(Settings, UnusableFilesGiveOneWarningAndTheDefaults) {
  testing::ScratchFolder scratch("settings-unusable");
  const fs::path path = scratch.path() / "settings.json";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* says;
  };
  // Returns a function that writes the text later, when its case runs. The inner lambda copies t,
  // whose parameter is gone by then, and refers to path, which outlives the table.
  const auto text = [&](const char* t) { return [&path, t] { std::ofstream(path) << t; }; };
  const Case cases[] = {
      {"parse error", text("{\n  \"volume\": 4,\n  \"muted\": tru\n}\n"), "line 3: not understood"},
      {"cut short", text("{\n  \"volume\": 4,\n"), "line 3: not understood"},
      {"not an object", text("[1, 2]\n"), "line 1: the file does not hold an object"},
      {"a number beyond a double", text("{\"volume\":1e400}"), ": not understood"},
      {"a folder", [&] { fs::create_directory(path); }, "is a folder"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); },
       "is not a regular file"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "is not a regular file"},
      {"too large",
       [&] { testing::writeWholeFile(path, "{\"a\":\"" + std::string(70000, 'x') + "\"}"); },
       "is larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, be it a folder, a link or a pipe; a link is removed
    // itself, not followed. Without this the next folder, link or pipe could not be made under the
    // same name.
    fs::remove_all(path);
    c.make();
    const SettingsRead r = readSettings(path.string());
    EXPECT_TRUE(r.keepFile);
    ASSERT_EQ(r.warnings.size(), 1u);
    // rfind from position 0 can match only at the start, so the warning has to begin with the
    // file's name.
    EXPECT_EQ(r.warnings[0].rfind("settings file " + path.string(), 0), 0u) << r.warnings[0];
    EXPECT_NE(r.warnings[0].find(c.says), std::string::npos) << r.warnings[0];
    EXPECT_NE(r.warnings[0].find("; playing with the defaults"), std::string::npos);
    // The first two cases hold a sound "volume": 4 ahead of the fault; reading 10 shows that
    // nothing is taken from the good part.
    EXPECT_EQ(r.settings.volume, 10) << "not the defaults";
  }
}

// A field that cannot be used is left out alone, or a number brought into
// its range, each with a warning naming its line; the rest is kept.
TEST(Settings, EachBadFieldIsMendedOrLeftOutAlone) {
  testing::ScratchFolder scratch("settings-fields");
  const std::string path = (scratch.path() / "settings.json").string();
  std::ofstream(path) << "{\n"
                         "  \"volume\": 50,\n"
                         "  \"muted\": \"yes\",\n"
                         "  \"renderer\": \"opengl\",\n"
                         "  \"window\": {\"x\": 0, \"y\": 0, \"width\": 100000, \"height\": "
                         "100000},\n"
                         "  \"keys\": {\n"
                         "    \"jump\": \"J\",\n"
                         "    \"fire\": \"Left Ctrl\",\n"
                         "    \"up\": 7\n"
                         "  },\n"
                         "  \"fullscreen\": true\n"
                         "}\n";
  const SettingsRead r = readSettings(path);
  // Bad fields alone do not make the file one to keep; it may be written again.
  EXPECT_FALSE(r.keepFile);
  const std::vector<std::string> expected = {
      "line 5: \"height\" is not between 1 and 4320; taken as 4320",
      "line 5: \"width\" is not between 1 and 7680; taken as 7680",
      "line 9: \"up\" is not a key's name; left out",
      "line 7: \"jump\" is no game key",
      "line 3: \"muted\" is not true or false; left out",
      "line 4: \"renderer\" is not \"auto\", \"gpu\" or \"software\"; left out",
      "line 2: \"volume\" is not between 0 and 10; taken as 10",
  };
  // The warnings are joined into one text and searched, so their order is free; the count is what
  // catches one that is not expected.
  std::string all;
  for (const std::string& w : r.warnings) all += w + "\n";
  ASSERT_EQ(r.warnings.size(), expected.size()) << all;
  for (const std::string& e : expected) {
    EXPECT_NE(all.find("settings file " + path + " " + e), std::string::npos) << e << "\n" << all;
  }
  // 10 is both the default and 50 brought into range; the warning "taken as 10" tells the two
  // apart.
  EXPECT_EQ(r.settings.volume, 10);
  EXPECT_TRUE(r.settings.fullscreen);
  EXPECT_FALSE(r.settings.muted);
  EXPECT_EQ(r.settings.renderer, "auto");
  // The window is kept although both its sizes were out of range: each number is mended by itself.
  ASSERT_TRUE(r.settings.window.has_value());
  EXPECT_EQ(r.settings.window->width, 7680);
  // "jump" and "up" are dropped one by one, and the sound binding between them stays.
  ASSERT_EQ(r.settings.keys.size(), 1u);
  EXPECT_EQ(r.settings.keys[0].key, "Left Ctrl");
}

// The score board's address: http or https, a host, a port (the scheme's
// by default) and the folder the board stands in.
TEST(Settings, ScoreBoardAddresses) {
  struct Case {
    const char* url;
    const char* origin;  // nullptr: refused
    const char* folder;
  };
  // The origin spells the port out even when the address does not: https gives :443, http gives
  // :80. A closing slash is dropped from the folder, so "/voidskimmer/" becomes "/voidskimmer" and
  // "/" alone becomes empty. Ports 0 and 65536 lie just outside the range, and a colon with no
  // port after it is refused, not given the default.
  const Case cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", ""},
      {"https://scores.example.org/", "https://scores.example.org:443", ""},
      {"http://board.example.org/voidskimmer/", "http://board.example.org:80", "/voidskimmer"},
      {"http://[::1]:9000/b", "http://[::1]:9000", "/b"},
      {"ftp://example.org:21", nullptr, ""},
      {"127.0.0.1:8080", nullptr, ""},
      {"http://:8080", nullptr, ""},
      {"http://example.org:0", nullptr, ""},
      {"http://example.org:65536", nullptr, ""},
      {"http://example.org:80x", nullptr, ""},
      {"http://example.org:", nullptr, ""},
      {"http://user@example.org:80", nullptr, ""},
      {"http://example.org:80/a b", nullptr, ""},
      {"http://example.org:80/?q", nullptr, ""},
      {"http://[::1:80", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string why;
    const std::optional<ServerUrl> u = parseServerUrl(c.url, why);
    // Stops the test on a mismatch, so past the branch below both the address and c.origin are
    // there to compare.
    ASSERT_EQ(u.has_value(), c.origin != nullptr) << why;
    if (!u) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(u->origin(), c.origin);
    EXPECT_EQ(u->folder, c.folder);
  }
}

// "scores" names a board and a name, or the name alone (for the daily
// challenge's board): kept and written back when whole; otherwise left out
// with a warning, and kept in the file as it was for the player to mend.
TEST(Settings, ScoresAreANameWithOrWithoutABoard) {
  testing::ScratchFolder scratch("settings-scores");
  const std::string path = (scratch.path() / "settings.json").string();
  struct Case {
    const char* scores;
    const char* warning;  // nullptr: taken
  };
  // An empty server is a bad address, not the same as leaving the field out. One bad field drops
  // the whole of "scores", since a board without a name is of no use.
  const Case cases[] = {
      {R"({"server": "http://127.0.0.1:8080", "name": "Zoë", "later": [1]})", nullptr},
      {R"({"name": "Zoë"})", nullptr},
      {R"({"server": "http://127.0.0.1:8080"})", "\"scores\" has no name; left out"},
      {R"({"server": "", "name": "Zoë"})",
       "\"server\" is not an address starting http:// or https://; left out"},
      {R"({"server": "gopher://x:70", "name": "Zoë"})",
       "\"server\" is not an address starting http:// or https://; left out"},
      {R"({"server": "http://127.0.0.1:8080", "name": 7})",
       "\"name\" is not a text of at most 256 bytes; left out"},
      {R"("http://127.0.0.1:8080")", "\"scores\" is not an object; left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scores);
    std::ofstream(path) << "{\"volume\": 3,\n \"scores\": " << c.scores << "}";
    SettingsRead r = readSettings(path);
    if (c.warning == nullptr) {
      EXPECT_TRUE(r.warnings.empty());
      ASSERT_TRUE(r.settings.scores.has_value());
      // With no "server" in the case, the setting reads as an empty text.
      const bool named = nlohmann::json::parse(c.scores).contains("server");
      EXPECT_EQ(r.settings.scores->server, named ? "http://127.0.0.1:8080" : "");
      EXPECT_EQ(r.settings.scores->name, "Zoë");
    } else {
      ASSERT_EQ(r.warnings.size(), 1u);
      EXPECT_NE(r.warnings[0].find(" line 2: " + std::string(c.warning)), std::string::npos)
          << r.warnings[0];
      EXPECT_FALSE(r.settings.scores.has_value());
    }
    std::string error;
    ASSERT_TRUE(writeSettings(path, r.settings, error)) << error;
    // Holds for the refused cases too: a name of 7 comes back as 7. Comparing parsed values leaves
    // layout and field order free.
    EXPECT_EQ(nlohmann::json::parse(testing::readWholeFile(path))["scores"],
              nlohmann::json::parse(c.scores));
  }
}

// Two games ending together both write the file: whichever writes last wins
// whole, and the file parses after every round.
TEST(Settings, TwoWritersAtOnceLeaveAWholeFile) {
  testing::ScratchFolder scratch("settings-two-writers");
  const std::string path = (scratch.path() / "settings.json").string();
  // Many rounds, since a clash between the two writers depends on timing.
  for (int round = 0; round < 400; ++round) {
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
      // Both children are started before either is waited for, so that their writes can overlap.
      writers[w] = ::fork();
      ASSERT_GE(writers[w], 0);
      // The child reports by its exit code, as its memory is not shared with the parent, and
      // leaves by _exit so that it neither goes on with the loop nor destroys the parent's scratch
      // folder.
      if (writers[w] == 0) {
        Settings s;
        s.volume = w == 0 ? 2 : 8;
        s.renderer = w == 0 ? "software" : "gpu";
        // 200 or 400 letters: with unequal lengths, a short file written over a long one in place
        // would leave a tail that does not parse.
        s.keys = {{"fire", std::string(200 * (w + 1), 'k')}};
        std::string error;
        ::_exit(writeSettings(path, s, error) ? 0 : 1);
      }
    }
    // Both writers must have ended before the file is read and the next round begins.
    for (const pid_t pid : writers) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    const SettingsRead r = readSettings(path);
    ASSERT_TRUE(r.warnings.empty()) << "round " << round << ": " << r.warnings[0];
    // The values are checked in pairs: a volume of 2 with "gpu" would mean parts of both writers
    // in one file.
    const bool first = r.settings.volume == 2 && r.settings.renderer == "software";
    const bool second = r.settings.volume == 8 && r.settings.renderer == "gpu";
    ASSERT_TRUE(first || second) << "round " << round << ": a mixed file";
  }
  // After 800 writes the settings file must be the only entry in the folder.
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch.path())) ++files;
  EXPECT_EQ(files, 1u) << "a temporary file was left";
}

}  // namespace
}  // namespace vs

namespace vs {
namespace {

// Only a folder named from the root is a place to keep files: a relative
// HOME or XDG_* variable would put them wherever the game was started.
TEST(UserFolders, RelativePathsNameNoPlace) {
  // The variable's value comes first, then the home folder, then the name to use under it. A
  // relative value falls back to the home folder, and a relative home gives an empty text.
  EXPECT_EQ(userFolder("/x/config", "/home/p", ".config"), "/x/config");
  EXPECT_EQ(userFolder("config", "/home/p", ".config"), "/home/p/.config");
  EXPECT_EQ(userFolder(nullptr, "relhome", ".config"), "");
  EXPECT_EQ(userFolder("pictures", "relhome", "Pictures"), "");

  const char* home = std::getenv("HOME");
  // Copied, because setenv may invalidate the text getenv points to; afterwards the pointer only
  // tells whether HOME was set.
  const std::string savedHome = home != nullptr ? home : "";
  ::setenv("HOME", "relhome", 1);
  ::setenv("XDG_PICTURES_DIR", "pictures", 1);
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(screenshotFolder(), "");
  EXPECT_EQ(settingsPath(), "");
  ::setenv("HOME", "/home/p", 1);
  // XDG_PICTURES_DIR is still relative here, so the folder comes from HOME, which now starts at
  // the root.
  EXPECT_EQ(screenshotFolder(), "/home/p/Pictures/Voidskimmer");
  ::unsetenv("XDG_PICTURES_DIR");
  if (home != nullptr) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace vs
