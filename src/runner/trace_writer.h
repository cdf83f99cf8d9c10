// The headless runner's trace: JSON Lines, one record a line, written as the
// run goes.
#pragma once

#include <string>

#include "frame/game_observer.h"
#include "machine/errors.h"
#include "platform/headless/headless_platform.h"
#include "runner/output_file.h"

namespace vs {

struct WorldState;

class TraceWriter : public GameObserver {
 public:
  // Writes to `out` (not owned) in whole records; ticks are read from
  // `platform`.
  TraceWriter(OutputFile& out, const HeadlessPlatform& platform) : out_(out), platform_(platform) {}

  void toneQueued(const Machine&, int frequency, int steps) override;
  void keyWaitBegins(const Machine&) override;
  void worldInitialising(const Context& ctx, float clock, uint32_t seedBefore) override;
  void frameEnds(const Context& ctx, int16_t shipPrevX, int16_t shipPrevY) override;
  void titlePhaseBegins(const Context& ctx, const char* phase) override;
  void doorsFrameEnds(const Context& ctx, const char* mode, int16_t leftEdge,
                      int16_t rightEdge) override;
  // The end record, naming `signal` when one stopped the run, and every
  // record still held written out.
  void runEnds(int status, EndReason reason, int errorCode, const char* signal);
  // A write of the trace failed (OutputFile::error says why).
  bool failed() const { return out_.failed(); }

 private:
  void begin(const char* event);
  void end();
  void worldFields(const WorldState& w);

  OutputFile& out_;
  const HeadlessPlatform& platform_;
  std::string line_;
  std::string held_;  // whole records not yet written
};

}  // namespace vs
