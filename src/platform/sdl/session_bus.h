// SDL asks for the desktop's session bus as the window's video starts. Where
// no bus is named and none is at its usual place, the bus library launches
// a helper to find one, forking this whole process for it (3 to 4 ms of the
// time to the first picture), even when the helper is not installed and the
// search cannot succeed. Then the game tells the library at once that there
// is no bus. Where the helper is installed, it is left to do its work.
#pragma once

namespace vs {

struct SessionBusSetting {
  const char* address = nullptr;  // DBUS_SESSION_BUS_ADDRESS
  bool runtimeBusExists = false;  // XDG_RUNTIME_DIR/bus is there
  bool launcherExists = false;    // dbus-launch is installed or on PATH
};

// Whether the search for a bus is bound to fail.
bool sessionBusCannotBeFound(const SessionBusSetting& s);

// Whether the launcher is an executable file in a folder of `path` (as in
// PATH; an empty entry is the working folder).
bool launcherOnPath(const char* path);

// From this process's environment: when the search would fail, names no bus
// ("disabled:") in DBUS_SESSION_BUS_ADDRESS. Before the window's video starts.
void skipHopelessBusSearch();

}  // namespace vs
