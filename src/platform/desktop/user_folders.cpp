#include "platform/desktop/user_folders.h"

namespace vs {

std::filesystem::path userFolder(const char* named, const char* home, const char* underHome) {
  if (named != nullptr && named[0] == '/') return named;
  // A relative HOME names no place: it would be taken from wherever the
  // game was started.
  if (home == nullptr || home[0] != '/') return {};
  return std::filesystem::path(home) / underHome;
}

}  // namespace vs
