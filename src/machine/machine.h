// The devices behind the services: the screen, the keyboard queue, the random
// generator and the tone timeline, over the platform.
#pragma once

#include <cstdint>

#include "machine/display_state.h"
#include "machine/keyboard.h"
#include "machine/platform.h"

namespace vs {

class DeviceObserver;

struct Machine {
  explicit Machine(Platform& p, DeviceObserver* o = nullptr) : platform(p), deviceObserver(o) {
    platform.attach(display, keys);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  DisplayState display;
  KeyQueue keys;
  uint32_t randomSeed = 327680;  // 24 bits
  int64_t toneEnd = 0;           // cycle at which the last queued tone ends
  Platform& platform;
  DeviceObserver* deviceObserver;
};

}  // namespace vs
