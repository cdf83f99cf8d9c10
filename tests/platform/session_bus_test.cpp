#include "platform/sdl/session_bus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_folder.h"

namespace vs {
namespace {

namespace fs = std::filesystem;

// Only a search that cannot succeed is cut short: a bus named (whatever
// its name), one at its usual place, or the launcher that finds one, and
// the search goes on as the library makes it.
TEST(SessionBus, OnlyASearchBoundToFailIsSkipped) {
  struct Case {
    const char* what;
    SessionBusSetting setting;
    bool skipped;
  } cases[] = {
      {"nothing to find a bus with", {nullptr, false, false}, true},
      {"a bus named", {"unix:path=/run/user/1000/bus", false, false}, false},
      {"an empty name", {"", false, false}, false},
      {"a bus at its usual place", {nullptr, true, false}, false},
      {"the launcher installed", {nullptr, false, true}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(sessionBusCannotBeFound(c.setting), c.skipped) << c.what;
}

TEST(SessionBus, TheLauncherIsLookedForAsTheLibraryWouldRunIt) {
  const testing::ScratchFolder scratch("session-bus");
  const fs::path with = scratch / "with", without = scratch / "without", plain = scratch / "plain";
  for (const fs::path& f : {with, without, plain}) fs::create_directories(f);
  testing::writeWholeFile(with / "dbus-launch", "#!/bin/sh\n");
  fs::permissions(with / "dbus-launch", fs::perms::owner_all);
  testing::writeWholeFile(plain / "dbus-launch", "not a program");
  fs::permissions(plain / "dbus-launch", fs::perms::owner_read | fs::perms::owner_write);
  const std::string w = with.string(), o = without.string(), p = plain.string();
  struct Case {
    std::string path;
    bool found;
  } cases[] = {
      {w, true},   {o + ":" + w, true}, {w + ":" + o, true}, {o, false}, {o + ":" + p, false},
      {"", false}, {":", false},
  };
  for (const Case& c : cases) EXPECT_EQ(launcherOnPath(c.path.c_str()), c.found) << c.path;
  EXPECT_FALSE(launcherOnPath(nullptr));
  // An empty entry is the working folder.
  const testing::WorkingFolder here(with);
  EXPECT_TRUE(launcherOnPath((o + ":").c_str()));
  EXPECT_TRUE(launcherOnPath(""));
}

}  // namespace
}  // namespace vs
