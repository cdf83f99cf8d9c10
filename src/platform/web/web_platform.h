// The platform of the browser's page: the picture in a canvas, keys from the
// page's keyboard events, tones through Web Audio, and waits that hand the
// page back to the browser (through Asyncify) until their deadline or the
// next event. The page's script (page.js) owns the canvas, the events and
// the sound; this side decides what to draw, when, and what a key enters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "display/platform.h"
#include "platform/shared/game_clock.h"
#include "platform/shared/key_repeat.h"
#include "platform/shared/shown_screen.h"

namespace vs {

class KeyQueue;

// One event of the page, as page.js hands it over.
struct PageEvent {
  enum Type : int32_t { none = 0, keyDown = 1, keyUp = 2, blur = 3, redraw = 4 };
  int32_t type = none;
  int32_t key = 0;     // a number for the physical key (its `code`)
  int32_t ctrl = 0;    // Ctrl (or Meta) held
  int32_t repeat = 0;  // the browser's own repeat
  char name[24] = {};  // the key's `key` name: a character (UTF-8) or a name like "ArrowUp"
};

class WebPlatform : public Platform {
 public:
  // The game's clock starts now, at the page's time of day.
  WebPlatform() = default;

  void attach(const DisplayState& display, KeyQueue& keys) override;
  int64_t now() override { return cyclesAtNanos(nanosNow()); }
  void wait(int64_t until, bool wakeOnKeyPress) override;
  void pollEvents() override;
  void queueTone(int frequency, int64_t start, int64_t end) override;
  void stopTones() override;

  // Idles until the next clock tick begins and counts the run's ticks from
  // there, so that the run starts at the beginning of its first tick, as
  // the headless runner's runs do (a wait of 55 ms at most).
  void startAtNextTick();

  // Tells the page of an event of the run, with the tick it happens in:
  // the title's phases, key waits, the doors, play; keys entered.
  void report(const char* what, const char* detail, int number = 0);
  void reportEnd(const char* screen, int status);
  void reportAt(int64_t runTick, const char* what, const char* detail, int number);

  // Ticks since the clock tick the run started in.
  int64_t tick() { return now() / kCyclesPerTick - startTick_; }
  int64_t startTickOfDay() const { return startTick_; }

 private:
  // The game's time: the clock's, held back by what waits overran.
  int64_t nanosNow() const { return clock_.nanosNow() - heldBackNanos_; }
  void handle(const PageEvent& e);
  void handleKeyDown(const PageEvent& e);
  void reportKey(const char* what, const char* name, int number);
  void presentIfChanged(int64_t until);
  void present();

  GameClock clock_;
  int64_t startTick_ = clock_.now() / kCyclesPerTick;
  // A wait that ends late is taken to have ended at its deadline: the
  // game's time is held back by the overrun (at most a tick), and given back
  // within the next wait that has time to spare, which then ends that much
  // sooner. Work between waits still takes the time it takes. So a run of
  // waits each counted from the end of the one before (the title's grey box
  // has 103) takes the game the time it takes on virtual time, not that
  // plus every wait's lateness; the game's time stays within a wait's
  // lateness of the clock.
  int64_t heldBackNanos_ = 0;
  // The wait in progress: its end (0 for none, or a wait for keys only).
  int64_t waitUntil_ = 0;
  bool waitWakesOnKey_ = false;
  const DisplayState* display_ = nullptr;
  KeyQueue* keys_ = nullptr;
  KeyRepeater repeater_;

  ShownScreen shown_;  // what the canvas shows
  std::vector<uint32_t> picture_;
};

}  // namespace vs
