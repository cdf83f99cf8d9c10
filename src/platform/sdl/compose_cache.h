// The table of compose sequences (the compose key, dead keys) is the locale's
// half a megabyte of text, which Xlib reads each time the window opens its
// input method: a third of the time to the first picture. Xlib keeps it in a
// cache when allowed a folder for one: XCOMPOSECACHE, or ~/.compose-cache if
// that exists. Where neither is there, the game gives it a folder of its own
// cache. Xlib keeps no cache for root, so neither does the game.
#pragma once

#include <filesystem>

namespace vs {

struct ComposeCacheSetting {
  const char* composeCache = nullptr;  // XCOMPOSECACHE
  const char* cacheHome = nullptr;     // XDG_CACHE_HOME
  const char* home = nullptr;          // HOME
  bool root = false;                   // the effective user is root
  bool homeCacheExists = false;        // HOME/.compose-cache is a folder
};

// The folder to give Xlib for its cache, or empty when Xlib has one already,
// would keep none, or there is no home to keep one in.
std::filesystem::path composeCacheFolder(const ComposeCacheSetting& s);

// Makes `folder` (only its owner may write in it, or Xlib does not trust it)
// and names it in XCOMPOSECACHE for this process; false, and nothing named,
// when it cannot be made.
bool useComposeCache(const std::filesystem::path& folder);

// The two above, from this process's environment and user, before the
// window's video starts.
void offerComposeCache();

}  // namespace vs
