// A game as it stands when play begins, and the random generator followed
// on a machine of its own.
#pragma once

#include <cstdint>

#include "frame/context.h"
#include "machine/machine.h"
#include "platform/headless/headless_platform.h"

namespace vs::testing {

// Screen mode 12, the logical window of play, the world initialised and the
// first status line drawn (which leaves the play viewport in force), on the
// headless platform.
struct StartOfPlay {
  StartOfPlay();
  StartOfPlay(const StartOfPlay&) = delete;
  StartOfPlay& operator=(const StartOfPlay&) = delete;

  HeadlessPlatform platform;
  Context ctx{platform};
};

// The random generator run on a machine of its own, to follow the draws the
// game makes.
class ScratchGenerator {
 public:
  explicit ScratchGenerator(uint32_t seed);
  void reseed(float clock);
  float next();
  uint32_t seed() const { return machine_.randomSeed; }
  // Draws needed to go from the current seed to `target`, or -1 if more than
  // `limit` are needed.
  int64_t drawsUntil(uint32_t target, int64_t limit);

 private:
  HeadlessPlatform platform_;
  Machine machine_;
};

}  // namespace vs::testing
