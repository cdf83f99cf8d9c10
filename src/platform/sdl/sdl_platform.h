// The platform of the player's window: SDL2 video, keyboard and audio, with
// the time of day carried on by the monotonic clock.
//
// The game's time moves the way the headless runner moves it: it stands still
// while the game works and advances only while the game waits, to exactly the
// moment the wait ends, paced by the real clock. Keys, and the window being
// closed, reach the game only as the game's time passes from one clock tick
// into the next, before anything else of the new tick, just as the runner
// hands a key script's keys to the game at the start of their tick. So the
// course of a game in the window is the course the runner gives the same keys
// at the same ticks, whatever the machine's load, and a game can be recorded
// as its start tick and the tick of each key.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/keyboard.h"
#include "display/platform.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/key_flood.h"
#include "platform/sdl/window_presenter.h"
#include "platform/sdl/window_stop_signals.h"
#include "platform/shared/game_clock.h"
#include "platform/shared/key_repeat.h"
#include "platform/shared/pacer.h"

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
  };
  std::vector<Binding> bindings;
};

class SdlPlatform : public Platform {
 public:
  static constexpr int kVolumeSteps = 10;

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
  int64_t now() override { return now_; }
  void wait(int64_t until, bool wakeOnKeyPress) override;
  void pollEvents() override;
  void queueTone(int frequency, int64_t start, int64_t end) override;
  void stopTones() override;

  // For tests: the window, and the cycle at which the sound stream's first
  // sample sounds (nullopt when silent, or before the sound has started).
  SDL_Window* window() const { return presenter_->window(); }
  bool drawsOnProcessor() const { return presenter_->drawsOnProcessor(); }
  std::optional<int64_t> audioOriginCycle();
  bool soundParked() const { return audio_ != nullptr && audio_->parked(); }

  // The tick of day the game started in, and the ticks since.
  int64_t startTickOfDay() const { return start_ / kCyclesPerTick % kTicksPerDay; }
  int64_t tick() const { return (now_ - start_) / kCyclesPerTick; }
  // Called as the game's time passes from one tick to the next, with the tick
  // that ended (counted from the start), before the new tick's keys.
  void setTickListener(std::function<void(int64_t)> listener) {
    tickListener_ = std::move(listener);
  }
  // Called with each key handed to the game and the tick it was handed over
  // at (a key the full queue drops included).
  void setKeyListener(std::function<void(int64_t, KeyEntry)> listener) {
    keyListener_ = std::move(listener);
  }

  // Watching a recorded run: the game's keys come from `keys` (each handed
  // over at the start of its tick, in order), the keyboard steers the
  // watching (Space pause, + and - speed, Right, Left, PgUp, PgDn, Home and
  // End seek, "." one tick on while paused, Esc leaves). `ticks` is the
  // run's length; with `stopAt`, the run ends as the game's time enters that
  // tick (a run whose window was closed). The game ends by a ProgramExit
  // whose screen is "left" (Esc) or "seek" (a seek backwards: start the game
  // again, after restartWatching); how else it ends, holdAtEnd shows.
  struct TimedKey {
    int64_t tick;
    KeyEntry key;
  };
  // Before the game starts: its time starts at the start of tick of day
  // `tick` instead of now.
  void startAtTickOfDay(int64_t tick);
  void startWatching(std::vector<TimedKey> keys, int64_t ticks, std::optional<int64_t> stopAt);
  void restartWatching();
  // Shows the screen the run ended on, until Esc (false) or a seek back
  // (true: start the game again after restartWatching).
  bool holdAtEnd();
  bool watchPaused() const { return watch_.paused; }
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
  // Whether SDL has a key of this name ("W", "Left Ctrl").
  static bool keyNameKnown(const std::string& name);

 private:
  SdlPlatform() = default;
  void handle(const SDL_Event& e);
  void handleKeyDown(const SDL_KeyboardEvent& k);
  bool takeOwnKey(const SDL_Keysym& sym);
  void setPaused(bool on);
  void startSkipping();
  void endSkipping();
  void skipTo(int64_t until, bool wakeOnKeyPress, uint64_t pressesBefore);
  void changeVolume(int step);
  void toggleMute();
  void applyGain();
  void takeScreenshot();
  void flash(const std::string& text);
  void refreshNotice();
  void waitPaused();
  void gameKeyDown(int key, KeyEntry entry);
  void handlePad(const SDL_Event& e);
  void handleText(const char* text);
  void emitDueRepeats();
  void showPointerAWhile();
  void hidePointerIfStill();
  // What a wait found on the screen: looked at once, when a present could
  // first be due.
  struct ScreenLook {
    bool done = false;
    bool changed = false;  // and not presented yet
  };
  void presentIfDue(int64_t until, ScreenLook& look);
  void present();
  void firstPictureShows();
  // Opens the sound device, once: at the first picture, or at a tone that
  // comes before it.
  void startSound();
  // Takes the events that came. SDL is asked to look for new ones always
  // (the game asks), or unless it did a moment ago (ifStale), or only if a
  // sleep on the X connection was woken by some (comeOnly); but never while
  // a sleep on the X connection has just shown that none came.
  enum class Look { always, ifStale, comeOnly };
  void lookAtEvents(Look look);
  void arrive(KeyEntry key);
  void enterTick(int64_t boundary);
  // The real moment at which the game's time reaches `cycles`.
  std::chrono::steady_clock::time_point dueAt(int64_t cycles) const { return pacer_.dueAt(cycles); }
  // Whether the game's time may pass `step` (a boundary when `crossing`)
  // at the real moment `t`.
  bool mayPass(int64_t step, bool crossing, std::chrono::steady_clock::time_point t);
  void handleWatchKey(const SDL_Keysym& sym);
  void changeSpeed(int step);
  void seekBy(int64_t ticks);
  void seekTo(int64_t tick);
  void actOnWatchKeys();  // a seek asked for, or Esc
  void attachWatchKeys();
  void showWatchOverlay();  // over the picture, for a while after each key
  void forgetHeldKeys();
  void flipFullscreenIfDue();

  GameClock clock_;
  std::unique_ptr<WindowStopSignals> stopSignals_;
  std::unique_ptr<WindowPresenter> presenter_;
  std::unique_ptr<KeyFlood> keyFlood_;
  std::unique_ptr<AudioOutput> audio_;
  const DisplayState* display_ = nullptr;
  KeyQueue* keys_ = nullptr;
  KeyRepeater repeater_;
  std::chrono::steady_clock::time_point lastPresent_{};
  // Fullscreen flips at most once a frame: the keys asked for an odd number
  // of flips since the last one.
  bool flipWanted_ = false;
  std::chrono::steady_clock::time_point lastFlip_{};
  bool pointerShown_ = false;
  std::chrono::steady_clock::time_point hidePointerAt_{};

  int64_t start_ = 0;  // the start of the tick the game started in (cycles)
  int64_t now_ = 0;    // the game's time (cycles)
  // Keys that arrived since the game's time entered its current tick; more
  // than the queue holds would all be dropped.
  std::vector<KeyEntry> arrived_;
  bool closing_ = false;  // the window was closed (or the program told to end)
  std::function<void(int64_t)> tickListener_;
  std::function<void(int64_t, KeyEntry)> keyListener_;
  Pacer pacer_;

  struct Watching {
    bool on = false;
    std::vector<TimedKey> keys;
    size_t nextKey = 0;
    int64_t ticks = 0;
    std::optional<int64_t> stopAt;
    bool paused = false;
    int steps = 0;                     // ticks to go on while paused
    std::optional<int64_t> seekTo;     // a seek asked for, not yet begun
    std::optional<int64_t> fastUntil;  // seeking: the tick to stop at
    bool leaving = false;
    std::chrono::steady_clock::time_point overlayUntil{};
  };
  Watching watch_;
  std::chrono::steady_clock::time_point lastPoll_{};
  std::chrono::steady_clock::time_point lastPump_{};
  bool eventsCame_ = false;  // a sleep was woken by an event not looked at yet
  // When the last sleep on the X connection ended with nothing on it.
  std::chrono::steady_clock::time_point quietAt_{};
  bool firstPictureShown_ = false;
  bool soundStarted_ = false;

  // The key pressed last, whose text (if it types any) is still to come.
  struct PendingText {
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    bool swallow = false;  // its entry came from the key itself, or it is a repeat
    int64_t nanos = 0;
  };
  PendingText pending_;

  // The keys the player added (SDL key code, entry).
  std::vector<std::pair<SDL_Keycode, KeyEntry>> bindings_;

  // Paused: the game's time stands still until the player plays on.
  bool paused_ = false;
  std::chrono::steady_clock::time_point pausedAt_{};
  // Skipping the rest of the title on virtual time, until the game first
  // waits for a key with no end (the banner); the title runs until then.
  bool titleRunning_ = true;
  bool skipping_ = false;

  int volume_ = kVolumeSteps;
  bool muted_ = false;

  // The notice over the picture: the one of the moment, else the pause's.
  std::string notice_;
  std::string flash_;
  std::chrono::steady_clock::time_point flashUntil_{};

  // Game controllers, by instance id, with the stick's direction on each axis.
  struct Pad {
    SDL_JoystickID id;
    SDL_GameController* controller;
    int stickX = 0, stickY = 0;
  };
  std::vector<Pad> pads_;
};

}  // namespace vs
