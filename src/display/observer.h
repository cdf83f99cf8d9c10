// Hooks through which a run can be watched (the headless runner's trace).
// Every hook defaults to doing nothing.
#pragma once

#include <cstdint>

namespace vs {

struct Machine;
struct Context;

class Observer {
 public:
  virtual ~Observer() = default;
  virtual void toneQueued(const Machine&, int /*frequency*/, int /*steps*/) {}
  virtual void keyWaitBegins(const Machine&) {}
  virtual void worldInitialising(const Context&, float /*clock*/, uint32_t /*seedBefore*/) {}
  virtual void frameEnds(const Context&, int16_t /*shipPrevX*/, int16_t /*shipPrevY*/) {}
  virtual void titlePhaseBegins(const Context&, const char* /*phase*/) {}
  virtual void doorsFrameEnds(const Context&, const char* /*mode*/, int16_t /*leftEdge*/,
                              int16_t /*rightEdge*/) {}
};

}  // namespace vs
