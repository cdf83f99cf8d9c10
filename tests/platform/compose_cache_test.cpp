/*
 * Checks how the game gives Xlib a folder for its compose cache, in two steps. composeCacheFolder
 * picks a folder, or none, from settings passed in as plain values, so the first test needs
 * neither files nor environment. useComposeCache then makes the folder and names it in
 * XCOMPOSECACHE, which the second test tries on real folders. That variable belongs to the whole
 * process, so the test puts back what it found.
 */
#include "platform/sdl/compose_cache.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/scratch_folder.h"

namespace vs {
namespace {

namespace fs = std::filesystem;

TEST(ComposeCache, TheGameOffersAFolderOnlyWhereXlibHasNoneAndWouldKeepOne) {
  // The values of a setting are, in order, the cache the player named, the cache home, the home
  // folder, whether this is root, and whether the home cache Xlib looks in is there. Null means
  // not set, which differs from empty for the named cache but not for the home.
  struct Case {
    const char* what;
    ComposeCacheSetting setting;
    const char* folder;  // "" for none
  } cases[] = {
      {"home only",
       {nullptr, nullptr, "/home/p", false, false},
       "/home/p/.cache/voidskimmer/compose"},
      {"the cache home",
       {nullptr, "/var/c", "/home/p", false, false},
       "/var/c/voidskimmer/compose"},
      {"a relative cache home is not one",
       {nullptr, "c", "/home/p", false, false},
       "/home/p/.cache/voidskimmer/compose"},
      {"the player named a cache", {"/tmp/mine", "/var/c", "/home/p", false, false}, ""},
      {"even an empty one", {"", nullptr, "/home/p", false, false}, ""},
      {"the home cache Xlib looks in", {nullptr, nullptr, "/home/p", false, true}, ""},
      {"root: Xlib keeps none", {nullptr, "/var/c", "/root", true, false}, ""},
      {"no home", {nullptr, nullptr, nullptr, false, false}, ""},
      {"an empty home", {nullptr, nullptr, "", false, false}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(composeCacheFolder(c.setting), fs::path(c.folder)) << c.what;
}

// Xlib trusts a cache folder only when no one else may write in it.
TEST(ComposeCache, TheFolderIsMadeForItsOwnerAloneAndNamedToXlib) {
  const testing::ScratchFolder scratch("compose-cache");
  const char* before = std::getenv("XCOMPOSECACHE");
  // Copied at once, because the calls below change the variable and may leave the old pointer
  // dangling. An unset variable is kept apart from an empty one.
  const std::optional<std::string> saved =
      before != nullptr ? std::optional<std::string>(before) : std::nullopt;

  // None of the folders on this path exist yet, so the parents have to be made as well.
  const fs::path fresh = scratch / "cache/voidskimmer/compose";
  const fs::path open = scratch / "open";
  fs::create_directories(open);
  // A folder that already exists and is open to everyone must be narrowed to its owner, not just
  // accepted.
  fs::permissions(open, fs::perms::all);
  for (const fs::path& folder : {fresh, open}) {
    ASSERT_TRUE(useComposeCache(folder)) << folder;
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
    // The mask drops the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    ASSERT_NE(std::getenv("XCOMPOSECACHE"), nullptr);
    EXPECT_EQ(std::string(std::getenv("XCOMPOSECACHE")), folder.string());
  }
  // A folder that cannot be made is not named.
  unsetenv("XCOMPOSECACHE");
  // A plain file in the place of a parent folder makes the creation fail even for root, which
  // missing permissions would not.
  testing::writeWholeFile(scratch / "file", "not a folder");
  EXPECT_FALSE(useComposeCache(scratch / "file" / "compose"));
  EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr);

  if (saved) {
    setenv("XCOMPOSECACHE", saved->c_str(), 1);
  } else {
    unsetenv("XCOMPOSECACHE");
  }
}

}  // namespace
}  // namespace vs
