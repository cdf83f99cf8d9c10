// Everything one run works on: the devices and the world record.
#pragma once

#include "display/machine.h"
#include "display/observer.h"
#include "frame/world_state.h"

namespace vs {

struct Context : Machine {
  explicit Context(Platform& p, Observer* o = nullptr) : Machine(p, o) {}
  WorldState world;
  bool errorScreenArmed = false;  // set by the title's first step, never cleared
  const char* endScreen = "";     // how the run ended ("game over", "error", ...)
};

}  // namespace vs
