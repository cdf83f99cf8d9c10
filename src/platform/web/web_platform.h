// The platform of the browser's page: the picture in a canvas, keys from the
// page's keyboard events (and its touch controls, which post the same), tones
// through Web Audio, and waits that hand the page back to the browser
// (through Asyncify) until their deadline or the next event. The page's
// script (page.js) owns the canvas, the events, the sound and the storage;
// this side decides what to draw, when, what a key enters, and which keys are
// the page's own (pause, skipping the title, sound, screenshot, play again).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/display_state.h"
#include "machine/keyboard.h"
#include "machine/platform.h"
#include "platform/shared/game_clock.h"
#include "platform/shared/key_repeat.h"
#include "platform/shared/shown_screen.h"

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
  int64_t now() override { return skipping_ ? skipNow_ : cyclesAtNanos(nanosNow()); }
  void wait(int64_t until, bool wakeOnKeyPress) override;
  void pollEvents() override;
  void queueTone(int frequency, int64_t start, int64_t end) override;
  void stopTones() override;

  // Starts a run at the beginning of the clock tick it is in, as the
  // headless runner's runs start: the game's clock is set back to that
  // tick's start, and the run's ticks count from there. A game played again
  // skips its title, as Tab does.
  void startRun(bool skipTitle);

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
    keyListener_ = std::move(listener);
  }

  // Ticks since the clock tick the run started in.
  int64_t tick() { return now() / kCyclesPerTick - startTick_; }
  int64_t startTickOfDay() const { return startTick_; }

 private:
  // The game's time: the clock's, held back by what waits overran.
  int64_t nanosNow() const { return clock_.nanosNow() - heldBackNanos_; }
  void handle(const PageEvent& e);
  void handleKeyDown(const PageEvent& e);
  bool takeOwnKey(const PageEvent& e);
  void reportKey(const char* what, const char* name, int number, KeyEntry entry);
  void presentIfChanged(int64_t until);
  void present();
  void setPaused(bool on);
  void changeVolume(int step);
  void toggleMute();
  void takeScreenshot();
  void flash(const std::string& text);
  void refreshNotice();
  void askToPlayAgain();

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
  std::function<void(int64_t, KeyEntry)> keyListener_;

  // Paused, the game's clock stands: it is set back by the pause's length
  // when play goes on.
  bool paused_ = false;
  int64_t pausedAtNanos_ = 0;  // on the clock
  // Skipping the title (Tab) on virtual time: each wait takes no time, and
  // the game's time is skipNow_, until the first wait for keys without end.
  bool titleRunning_ = true;
  bool skipping_ = false;
  int64_t skipNow_ = 0;
  // The closing screen and the end, for play again.
  bool played_ = false;
  bool closing_ = false;
  bool ended_ = false;
  bool playAgain_ = false;
  int score_ = 0;

  int volume_ = 10;  // 0..10
  bool muted_ = false;
  std::string flash_;  // a notice of the moment, until flashUntilNanos_ on the clock
  int64_t flashUntilNanos_ = 0;
  std::string notice_;  // what is shown over the picture

  ShownScreen shown_;  // what the canvas shows
  std::vector<uint32_t> picture_;
};

}  // namespace vs
