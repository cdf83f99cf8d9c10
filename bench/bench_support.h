// What the benchmarks share: the tick they are measured against, a game set
// up at the start of play with its busiest frame, a title run that can be
// stopped at a phase, and the runner run in the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "frame/context.h"
#include "platform/headless/headless_platform.h"
#include "support/start_of_play.h"

namespace vs::bench {

// One clock tick: 65536 cycles of the 1.193182 MHz timer, 54.925 ms.
constexpr double kTickSeconds = static_cast<double>(kCyclesPerTick) / static_cast<double>(kTimerHz);

using Clock = std::chrono::steady_clock;
inline double secondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A game as it stands when play begins (see StartOfPlay), and its busiest
// frame.
struct PlayScene : testing::StartOfPlay {
  // The busiest frame a level can have: ten rocks of both sizes at odd
  // spins, ten shots in flight, an explosion on its way out, the fire and
  // hit cues raised, the status line and the seventy stars. Nothing is hit
  // or touched in the frame, so it repeats the same work when its state is
  // put back.
  void setBusiestFrame();
  // Why one frame from the current state would not be the busiest one
  // (something hit, a shot ending, a cue not played), or "" if it is.
  std::string checkBusiestFrame();

  int16_t shipPrevX = 0, shipPrevY = 0;  // where the frame erases the ship
};

// Everything one frame changes, kept to be put back before the next one.
struct FrameSnapshot {
  explicit FrameSnapshot(const PlayScene& s)
      : world(s.ctx.world),
        display(s.ctx.display),
        randomSeed(s.ctx.randomSeed),
        toneEnd(s.ctx.toneEnd),
        shipPrevX(s.shipPrevX),
        shipPrevY(s.shipPrevY) {}
  void restore(PlayScene& s) const {
    restoreWorld(s);
    s.ctx.display = display;
  }
  // All but the screen: a frame from the same world draws the same things in
  // the same places, over what the frame before drew there.
  void restoreWorld(PlayScene& s) const {
    s.ctx.world = world;
    s.ctx.randomSeed = randomSeed;
    s.ctx.toneEnd = toneEnd;
    s.shipPrevX = shipPrevX;
    s.shipPrevY = shipPrevY;
  }
  WorldState world;
  DisplayState display;
  uint32_t randomSeed;
  int64_t toneEnd;
  int16_t shipPrevX, shipPrevY;
};

// Runs the title from its start until the phase `stopAt` begins (one of
// picture, sparkle, flame, scroll, greyBox, banner; "" runs it whole), and
// returns the seconds from the beginning of phase `timed` to the beginning
// of the phase after it. With `enterFirst`, Enter waits in the keyboard
// queue, which cuts the flame short after its first row. Waits take no
// time on the headless platform, so the figure is the phase's own work.
double timeTitlePhase(Context& ctx, const char* timed, const char* stopAt, bool enterFirst);

// The status of a run of the headless runner, with its arguments, and the
// tick it ended at (read from what it prints).
struct RunnerResult {
  int status = -1;
  int64_t ticks = -1;
};
RunnerResult runReplay(const std::string& arguments);

}  // namespace vs::bench
