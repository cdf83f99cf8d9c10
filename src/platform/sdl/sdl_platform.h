// The platform of the player's window: SDL2 video, keyboard and audio, with
// the time of day carried on by the monotonic clock.
//
// The game's time moves through the tick gate (platform/shared/tick_gate.h)
// as the headless runner's does, paced by the real clock: keys, and the
// window being closed, reach the game only as its time passes from one clock
// tick into the next. So the course of a game in the window is the course
// the runner gives the same keys at the same ticks, whatever the machine's
// load, and a game can be recorded as its start tick and the tick of each
// key.
//
// It is made of one part per concern: the input (window_input.h), the
// watching of a recorded run (run_watching.h), the presenter
// (window_presenter.h), the sound (window_sound.h); this class holds them
// together with the one wait loop, the pause, the notice, the words about
// the keys, the skipping of the title and playing again.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/platform.h"
#include "platform/sdl/window_input.h"
#include "platform/sdl/window_presenter.h"
#include "platform/sdl/window_sound.h"
#include "platform/sdl/window_stop_signals.h"
#include "platform/sdl/x11_window.h"
#include "platform/shared/game_clock.h"
#include "platform/shared/key_help.h"
#include "platform/shared/pacer.h"
#include "platform/shared/run_watching.h"
#include "platform/shared/tick_gate.h"

namespace vs {

// How the window starts, and what the player set in it.
struct WindowOptions {
  Drawing drawing = Drawing::automatic;  // how the window is drawn (tests try both ways)
  bool fullscreen = false;
  // The windowed place and size; none: centred, as large as fits.
  std::optional<WindowPlace> place;
  int volume = 10;  // of SdlPlatform::kVolumeSteps
  bool muted = false;
  // Keys entering a game key besides its own (SDL key names, e.g. "W").
  struct Binding {
    std::string keyName;
    KeyEntry entry;
    std::string gameKey;  // as the settings name it ("fire"), for the words about the keys
  };
  std::vector<Binding> bindings;
};

class SdlPlatform : public Platform {
 public:
  static constexpr int kVolumeSteps = WindowSound::kVolumeSteps;

  // Opens the window. Without a display it returns null and `failure` names
  // the cause. The sound starts once the first picture shows (or at a tone
  // before that); without a sound device the game plays silently, saying so
  // once on standard error.
  static std::unique_ptr<SdlPlatform> create(std::string& failure, const WindowOptions& options);
  static std::unique_ptr<SdlPlatform> create(std::string& failure,
                                             Drawing drawing = Drawing::automatic) {
    WindowOptions options;
    options.drawing = drawing;
    return create(failure, options);
  }
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  void attach(const DisplayState& display, KeyQueue& keys) override;
  int64_t now() override { return gate_.now(); }
  void wait(int64_t until, bool wakeOnKeyPress) override;
  void pollEvents() override;
  void queueTone(int frequency, int64_t start, int64_t end) override;
  void stopTones() override;

  // For tests: the window, and the cycle at which the sound stream's first
  // sample sounds (nullopt when silent, or before the sound has started).
  SDL_Window* window() const { return presenter_->window(); }
  bool drawsOnProcessor() const { return presenter_->drawsOnProcessor(); }
  std::optional<int64_t> audioOriginCycle() { return sound_->originCycle(); }
  bool soundParked() const { return sound_->parked(); }

  // The tick of day the game started in, and the ticks since.
  int64_t startTickOfDay() const { return gate_.startTickOfDay(); }
  int64_t tick() const { return gate_.tick(); }
  // Called as the game's time passes from one tick to the next, with the tick
  // that ended (counted from the start), before the new tick's keys.
  void setTickListener(std::function<void(int64_t)> listener) {
    gate_.setTickListener(std::move(listener));
  }
  // Called with each key handed to the game and the tick it was handed over
  // at (a key the full queue drops included).
  void setKeyListener(std::function<void(int64_t, KeyEntry)> listener) {
    gate_.setKeyListener(std::move(listener));
  }

  // Watching a recorded run (run_watching.h). The game ends by a
  // ProgramExit whose screen is "left" (Esc) or "seek" (a seek backwards:
  // start the game again, after restartWatching); how else it ends,
  // holdAtEnd shows.
  using TimedKey = RunWatching::TimedKey;
  // Before the game starts: its time starts at the start of tick of day
  // `tick` instead of now.
  void startAtTickOfDay(int64_t tick);
  void startWatching(std::vector<TimedKey> keys, int64_t ticks, std::optional<int64_t> stopAt);
  void restartWatching();
  // Shows the screen the run ended on, until Esc (false) or a seek back
  // (true: start the game again after restartWatching).
  bool holdAtEnd();
  bool watchPaused() const { return watching_.paused(); }
  int watchSpeed() const { return pacer_.speed(); }

  // The game's time falls behind the real clock by no more than this; a
  // longer stall (the machine busy, the process stopped) is not caught up at
  // speed afterwards, the game goes on from where it stood.
  static constexpr auto kMostLag = std::chrono::milliseconds(250);

  // What the player set, to remember: the windowed place, fullscreen, sound.
  WindowOptions settingsNow() const;
  bool paused() const { return paused_; }
  bool skipping() const { return skipping_; }
  const std::string& notice() const { return notice_; }
  // Shows `text` over the picture for `shows` (the settings' warnings).
  void showNotice(const std::string& text, std::chrono::milliseconds shows);
  // The words about the keys over the picture. The entry tells the phase,
  // from the game's hooks: the one line of keys at the title and at the
  // banner's key wait (each until the first key of that phase), and none
  // once the doors open (playBegins), for the rest of that game. The
  // closing screen (the first wait for a key without end after the doors
  // opened, on the 320x200 screen) shows its keys; F1 the whole list.
  void showKeyHelp(KeyHelpPhase phase);
  void playBegins();
  bool keyListShown() const { return listShown_; }
  // N at the closing screen ended the game (as a close does, at the next
  // tick): another is to be played.
  bool playAgainAsked() const { return playAgain_; }
  // Before another game's Context: its time starts at tick of day
  // `tickOfDay` (by default the real clock's), and its title is skipped on
  // virtual time, as Tab does.
  void startAnotherGame(std::optional<int64_t> tickOfDay = std::nullopt);
  // Before the game starts (or during its title): the title runs on virtual
  // time to the level's banner, as Tab gives.
  void startSkipping();
  // The closing screen's offer to send the score: while `send` is set, U
  // (a small u) is the window's key, which calls it; it never reaches the
  // game, and the closing screen's keys name it. Cleared by an empty
  // function.
  void offerSending(std::function<void()> send) {
    sendScore_ = std::move(send);
    refreshKeyHelp();
  }
  // Whether SDL has a key of this name ("W", "Left Ctrl").
  static bool keyNameKnown(const std::string& name);

 private:
  using Steady = std::chrono::steady_clock;
  SdlPlatform();
  WindowInput::Mode inputMode() const;
  void handle(const SDL_Event& e);
  void command(WindowCommand c);
  void setPaused(bool on);
  void endSkipping();
  void takeScreenshot();
  void flash(const std::string& text);
  void refreshNotice();
  void refreshKeyHelp();
  // The window closed or the program told to end, at the next tick.
  void endByClose();
  void keyPressed();
  void showPointerAWhile();
  void present();
  void firstPictureShows();
  void flipFullscreenIfDue();
  // Whether the game's time may pass `step` (a boundary when `crossing`)
  // at the real moment `t`.
  bool mayPass(int64_t step, bool crossing, Steady::time_point t);
  // Sleeps until an event comes, or `deadline`; the moment it woke.
  Steady::time_point sleepUntil(Steady::time_point deadline);
  // The moment the next thing falls due that a sleep in a wait to `until`
  // must wake for.
  Steady::time_point nextDue(int64_t until) const;

  GameClock clock_;
  TickGate gate_;
  Pacer pacer_;
  std::unique_ptr<WindowStopSignals> stopSignals_;
  std::unique_ptr<WindowPresenter> presenter_;
  std::unique_ptr<X11Window> x11_;
  std::unique_ptr<WindowInput> input_;
  std::unique_ptr<WindowSound> sound_;
  RunWatching watching_{gate_, pacer_};
  const DisplayState* display_ = nullptr;

  // Fullscreen flips at most once a frame: the keys asked for an odd number
  // of flips since the last one.
  bool flipWanted_ = false;
  Steady::time_point lastFlip_{};
  bool pointerShown_ = false;
  Steady::time_point hidePointerAt_{};
  Steady::time_point lastLook_{};
  bool firstPictureShown_ = false;

  // Paused: the game's time stands still until the player plays on.
  bool paused_ = false;
  Steady::time_point pausedAt_{};
  // Skipping the rest of the title on virtual time, until the game first
  // waits for a key with no end (the banner); the title runs until then.
  bool titleRunning_ = true;
  bool skipping_ = false;

  // The words about the keys: the player's second keys, the phase whose
  // line shows, the whole list, the closing screen.
  std::vector<Settings::Binding> helpBindings_;
  std::optional<KeyHelpPhase> helpPhase_;
  bool listShown_ = false;
  bool playBegun_ = false;
  bool closing_ = false;
  bool playAgain_ = false;

  // The notice over the picture: the one of the moment, else the pause's.
  std::string notice_;
  std::function<void()> sendScore_;
  std::string flash_;
  Steady::time_point flashUntil_{};
};

}  // namespace vs
