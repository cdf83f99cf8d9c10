// Everything one run works on: the devices and the world record.
#pragma once

#include <string>

#include "frame/game_observer.h"
#include "frame/world_state.h"
#include "machine/errors.h"
#include "machine/machine.h"

namespace vs {

struct Context : Machine {
  explicit Context(Platform& p, GameObserver* o = nullptr) : Machine(p, o), observer(o) {}
  // Watches the run with `o` (the devices' hooks and the game's), or with
  // nothing.
  void watchWith(GameObserver* o) {
    deviceObserver = o;
    observer = o;
  }
  WorldState world;
  bool errorScreenArmed = false;  // set by the title's first step, never cleared
  GameObserver* observer;
  EndReason endReason = EndReason::kNone;  // how the run ended
  // Where the title picture is read from; "": kTitlePictureFile in the
  // working folder.
  std::string titlePicture;
};

}  // namespace vs
