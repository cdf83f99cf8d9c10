// Where the user's files of a kind go, as the XDG base directories name them:
// the folder in the kind's variable (XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_DATA_HOME, XDG_PICTURES_DIR) when it names one from the root, otherwise
// the kind's folder under HOME when HOME names one from the root, otherwise
// none.
#pragma once

#include <filesystem>

namespace vs {

// `named`: the variable's value (or null); `home`: HOME's (or null);
// `underHome`: the kind's folder under it (".config", ".cache",
// ".local/share"). Empty when there is neither.
std::filesystem::path userFolder(const char* named, const char* home, const char* underHome);

}  // namespace vs
