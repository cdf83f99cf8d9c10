// Hooks through which a run of the game can be watched (the headless
// runner's trace, the tests): the devices' hooks and the game's own events.
// Every hook defaults to doing nothing.
#pragma once

#include <cstdint>

#include "machine/observer.h"

namespace vs {

struct Context;

class GameObserver : public DeviceObserver {
 public:
  virtual void worldInitialising(const Context&, float /*clock*/, uint32_t /*seedBefore*/) {}
  virtual void frameEnds(const Context&, int16_t /*shipPrevX*/, int16_t /*shipPrevY*/) {}
  virtual void titlePhaseBegins(const Context&, const char* /*phase*/) {}
  virtual void doorsFrameEnds(const Context&, const char* /*mode*/, int16_t /*leftEdge*/,
                              int16_t /*rightEdge*/) {}
};

}  // namespace vs
