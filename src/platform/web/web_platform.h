// The platform of the browser's page: the picture in a canvas, keys from the
// page's keyboard events (and its touch controls, which post the same), tones
// through Web Audio, and waits that hand the page back to the browser
// (through Asyncify) until their deadline or the next event. The page's
// script (page.js) owns the canvas, the events, the sound and the storage;
// this side decides what to draw, when, what a key enters, and which keys are
// the page's own (pause, skipping the title, sound, screenshot, play again).
//
// The game's time moves through the tick gate (platform/shared/tick_gate.h),
// paced by the real clock, as in the window: it stands while the game works,
// and keys (and play again from the closing screen) reach the game only as
// its time passes from one clock tick into the next. So the game in the page
// takes the course the runner gives the same keys at the same ticks, however
// late the browser hands the page back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/display_state.h"
#include "machine/keyboard.h"
#include "machine/platform.h"
#include "platform/shared/game_clock.h"
#include "platform/shared/key_repeat.h"
#include "platform/shared/shown_screen.h"
#include "platform/shared/tick_gate.h"

namespace vs {

class KeyQueue;

// One event of the page, as page.js hands it over.
struct PageEvent {
  enum Type : int32_t {
    none = 0,
    keyDown = 1,
    keyUp = 2,
    blur = 3,  // the page lost the keyboard or was hidden: keys up, and a pause
    redraw = 4,
    playAgain = 5,   // the page's button
    screenshot = 6,  // the page's button
    seek = 7,        // watching a run: the scrubber, to the tick `key`
    playAt = 8,      // play again, from the start of tick of day `key` (a challenge's)
  };
  int32_t type = none;
  int32_t key = 0;     // a number for the physical key (its `code`) or the touch control
  int32_t ctrl = 0;    // Ctrl (or Meta) held
  int32_t repeat = 0;  // the browser's own repeat
  char name[24] = {};  // the key's `key` name: a character (UTF-8) or a name like "ArrowUp"
};

class WebPlatform : public Platform {
 public:
  // The game's clock starts now, at the page's time of day.
  WebPlatform() = default;

  void attach(const DisplayState& display, KeyQueue& keys) override;
  int64_t now() override { return gate_.now(); }
  void wait(int64_t until, bool wakeOnKeyPress) override;
  void pollEvents() override;
  void queueTone(int frequency, int64_t start, int64_t end) override;
  void stopTones() override;

  // Starts a run at the beginning of the clock tick it is in, as the
  // headless runner's runs start: the game's time starts at that tick's
  // start, which the clock is set back to, and the run's ticks count from
  // there. A game played again skips its title, as Tab does.
  void startRun(bool skipTitle);
  // The next run starts at the start of tick of day `tickOfDay` instead
  // (a daily challenge's), its title skipped as Tab skips it; the runs after
  // it at the time of day again. False when there is no such tick.
  bool startNextAt(int64_t tickOfDay);

  // Tells the page of an event of the run, with the tick it happens in:
  // the title's phases, key waits, the doors, play; keys entered.
  void report(const char* what, const char* detail, int number = 0);
  void reportEnd(const char* screen, int status);
  void reportAt(int64_t runTick, const char* what, const char* detail, int number);

  // Play has begun: the next wait for keys without end is the closing
  // screen, which ends with `score` points.
  void playBegins() { played_ = true; }
  void noteScore(int score) { score_ = score; }
  // After a game's end: idles until the player asks to play again (N or the
  // page's button). True when N at the closing screen asked already.
  bool playAgainAsked() const { return playAgain_; }
  void waitToPlayAgain();

  // Called with each key handed to the game and the tick the game sees it
  // in, as the runner would press it (the page keeps its runs so).
  void setKeyListener(std::function<void(int64_t, KeyEntry)> listener) {
    gate_.setKeyListener(std::move(listener));
  }

  // Ticks since the clock tick the run started in.
  int64_t tick() const { return gate_.tick(); }
  int64_t startTickOfDay() const { return gate_.startTickOfDay(); }

 private:
  using Steady = GameClock::Steady;
  void handle(const PageEvent& e);
  void handleKeyDown(const PageEvent& e);
  bool takeOwnKey(const PageEvent& e);
  void enterKey(KeyEntry entry, const char* what, const char* name, int number);
  void present();
  void invalidate();
  void setPaused(bool on);
  void changeVolume(int step);
  void toggleMute();
  void takeScreenshot();
  void flash(const std::string& text);
  void refreshNotice();
  void askToPlayAgain();
  void startSkipping();
  void endSkipping();
  // Whether the game's time may pass `step` now: once the clock has come
  // that far (at once when the program is to end at the next tick).
  bool mayPass(int64_t step) const;
  // Idles until an event comes, or the next moment something falls due
  // that a wait to `until` must wake for.
  void idle(int64_t until);

  // The time of day, carried on by the monotonic clock: a cycle of the
  // game's time is due when the clock reads it. The clock is set back by
  // what took none of the game's time (a pause, a stall), and on by a skip.
  GameClock clock_;
  TickGate gate_{clock_.now() / kCyclesPerTick};
  const DisplayState* display_ = nullptr;
  KeyRepeater repeater_;  // on the steady clock's nanoseconds

  // Paused: the game's time stands still until the player plays on.
  bool paused_ = false;
  Steady::time_point pausedAt_{};
  // Skipping the rest of the title (Tab) on virtual time, until the game
  // first waits for a key with no end (the banner); the title runs until
  // then.
  bool titleRunning_ = true;
  bool skipping_ = false;
  // The closing screen and the end, for play again.
  bool played_ = false;
  bool closing_ = false;
  bool ended_ = false;
  bool playAgain_ = false;
  int score_ = 0;
  std::optional<int64_t> nextStartTick_;  // of day, for the next run
  bool clockSet_ = false;                 // the clock reads a set tick's time, not the time of day

  int volume_ = 10;  // 0..10
  bool muted_ = false;
  std::string flash_;  // a notice of the moment, until flashUntil_
  Steady::time_point flashUntil_{};
  std::string notice_;  // what is shown over the picture

  ShownScreen shown_;         // what the canvas shows
  bool redrawWanted_ = true;  // the canvas is to be drawn again, changed or not
  std::vector<uint32_t> picture_;
};

}  // namespace vs
