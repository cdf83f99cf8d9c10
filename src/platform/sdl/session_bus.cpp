/*
 * Gathers three facts from the environment and the file system, lets a function that reads neither
 * judge them, and changes this process's environment only when all three rule a bus out.
 */
#include "platform/sdl/session_bus.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace vs {

namespace {

constexpr const char* kLauncher = "dbus-launch";

// Whether the bus library would find the launcher: where it is installed,
// or on PATH.
bool launcherExists() {
  return access("/usr/bin/dbus-launch", X_OK) == 0 || launcherOnPath(std::getenv("PATH"));
}

}  // namespace

bool launcherOnPath(const char* path) {
  if (path == nullptr) return false;
  std::string_view rest = path;
  // "/a::/b" tries /a, then the working folder for the empty entry, then /b; the last entry has no
  // colon, so it is tested before the loop gives up.
  for (;;) {
    const size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    const std::string file =
        (folder.empty() ? std::string(".") : std::string(folder)) + "/" + kLauncher;
    if (access(file.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

bool sessionBusCannotBeFound(const SessionBusSetting& s) {
  return s.address == nullptr && !s.runtimeBusExists && !s.launcherExists;
}

void skipHopelessBusSearch() {
  SessionBusSetting s;
  s.address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Even an empty value counts as an address and skips the file checks.
  if (s.address != nullptr) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  // With `error` passed, a failed lookup counts as no bus instead of throwing.
  s.runtimeBusExists = runtime != nullptr && runtime[0] != '\0' &&
                       std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
  s.launcherExists = launcherExists();
  if (sessionBusCannotBeFound(s)) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

}  // namespace vs
