// Recorded runs: a whole game kept as a key script whose header says where it
// started and how it ended, with the screen's checksum every 64th tick, so
// that replaying it proves it replays exactly.
//
//   # voidskimmer run
//   # format 1                     the run file's format
//   # version 1.0                  the game's, for people
//   # picture 0123456789abcdef     the title picture's checksum (or none)
//   # start-tick 786520            the tick of day the run starts in (exact)
//   # clock 12:00:00.00            the same for people
//   # outcome cleared score 1234 ticks 762
//   200 Enter
//   # check 256 0123456789abcdef   the screen at the end of tick 256
//   ...
//   # check 762 fedcba9876543210   the screen when the run ended
//
// How a run ends: cleared, destroyed, quit (Esc), error (the error screen),
// closed (the window was closed, or the program told to end, as the game's
// time entered tick TICKS: a replay stops there, whatever the game waits
// for).
//
// A run that replays exactly proves that these keys, pressed at these ticks
// from this tick of day with this title picture, give this outcome; not who
// or what pressed them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/context.h"
#include "platform/headless/headless_platform.h"
#include "runs/key_script.h"

namespace vs {

constexpr int64_t kCheckEvery = 64;

struct RunFile {
  int64_t startTick = 0;  // of day
  std::string version;
  std::string picture;  // titlePictureChecksum of the picture played with; "": no line
  std::optional<RunOutcome> outcome;
  std::vector<HeadlessPlatform::ScriptedKey> keys;
  std::vector<RunCheck> checks;  // in tick order
};

// The version of this build.
const char* gameVersion();

// How the run in `ctx` ended, once runProgram has returned, at `tick`.
RunOutcome outcomeOf(const Context& ctx, int64_t tick);

// "HH:MM:SS.hh" of the start of a tick of day.
std::string clockTextOfTick(int64_t tickOfDay);

// The run file's text.
std::string formatRunFile(const RunFile& run);

// Collects a run as it goes: the keys handed to the game, and the screen
// every 64th tick.
class RunRecorder {
 public:
  RunRecorder(int64_t startTickOfDay, std::string pictureChecksum) {
    run_.startTick = startTickOfDay;
    run_.picture = std::move(pictureChecksum);
  }
  void keyArrives(int64_t tick, KeyEntry key) { run_.keys.push_back({tick, key}); }
  void tickEnds(int64_t tick, const DisplayState& screen);
  // The whole run, once it has ended at `tick`. A run that ended within its
  // tick (the window lost) is kept as closed at the start of the next, where
  // a replay can stop, without the screen of its end.
  const RunFile& finish(const Context& ctx, int64_t tick, bool withinTick = false);
  // The run as it would be kept were the game closed now, in a wait of
  // tick `tick` (the closing screen's, where the score is sent from):
  // closed as the time enters the next tick, with the screen of now as its
  // last check. The recording goes on.
  RunFile closedNow(const Context& ctx, int64_t tick) const;

 private:
  RunFile run_;
};

}  // namespace vs
