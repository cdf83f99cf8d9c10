/*
 * Gives Xlib a compose cache folder through the environment. offerComposeCache gathers the
 * settings, composeCacheFolder picks a path from them or returns an empty one, and useComposeCache
 * makes the folder and names it.
 */
#include "platform/sdl/compose_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/shared/user_folders.h"

namespace vs {

namespace fs = std::filesystem;

fs::path composeCacheFolder(const ComposeCacheSetting& s) {
  // A variable set to an empty string counts as set too, since only null is tested.
  if (s.composeCache != nullptr || s.root || s.homeCacheExists) return {};
  const fs::path base = userFolder(s.cacheHome, s.home, ".cache");
  if (base.empty()) return {};
  return base / "voidskimmer" / "compose";
}

bool useComposeCache(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  // The mode is set separately because create_directories leaves it to the umask and accepts a
  // folder that already exists.
  if (error || chmod(folder.c_str(), 0700) != 0) return false;
  return setenv("XCOMPOSECACHE", folder.c_str(), 1) == 0;
}

void offerComposeCache() {
  // Only Xlib keeps this cache: without an X display there is none to keep.
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return;
  ComposeCacheSetting s;
  s.composeCache = std::getenv("XCOMPOSECACHE");
  s.cacheHome = std::getenv("XDG_CACHE_HOME");
  s.home = std::getenv("HOME");
  s.root = geteuid() == 0;
  std::error_code error;
  if (s.home != nullptr && s.home[0] != '\0')
    s.homeCacheExists = fs::is_directory(fs::path(s.home) / ".compose-cache", error);
  const fs::path folder = composeCacheFolder(s);
  if (!folder.empty()) useComposeCache(folder);
}

}  // namespace vs
