// The headless runner's trace: JSON Lines, one record a line, written as the
// run goes.
#pragma once

#include <cstdio>
#include <string>

#include "frame/game_observer.h"
#include "platform/headless/headless_platform.h"

namespace vs {

struct WorldState;

class TraceWriter : public GameObserver {
 public:
  // Writes to `out` (not owned); ticks are read from `platform`.
  TraceWriter(std::FILE* out, const HeadlessPlatform& platform) : out_(out), platform_(platform) {}

  void toneQueued(const Machine&, int frequency, int steps) override;
  void keyWaitBegins(const Machine&) override;
  void worldInitialising(const Context& ctx, float clock, uint32_t seedBefore) override;
  void frameEnds(const Context& ctx, int16_t shipPrevX, int16_t shipPrevY) override;
  void titlePhaseBegins(const Context& ctx, const char* phase) override;
  void doorsFrameEnds(const Context& ctx, const char* mode, int16_t leftEdge,
                      int16_t rightEdge) override;
  void runEnds(int status, const std::string& screen, int errorCode);

 private:
  void begin(const char* event);
  void end();
  void worldFields(const WorldState& w);

  std::FILE* out_;
  const HeadlessPlatform& platform_;
  std::string line_;
};

}  // namespace vs
