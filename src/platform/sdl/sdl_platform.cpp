#include "platform/sdl/sdl_platform.h"

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <string_view>
#include <thread>

#include "display/errors.h"
#include "display/keyboard.h"
#include "platform/sdl/compose_cache.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/quiet_standard_error.h"
#include "platform/sdl/session_bus.h"
#include "platform/shared/key_text.h"
#include "platform/shared/screenshot.h"

namespace vs {

namespace {

using Steady = std::chrono::steady_clock;

// A wait this short never presents: it is one tone waiting for the one
// before, which must follow without a gap.
constexpr auto kTooShortToPresent = std::chrono::milliseconds(4);
// Through the renderer a present waits for the display's next refresh; a
// wait much shorter than a refresh leaves the picture for a later wait,
// unless the picture shown is this old.
constexpr auto kShortOfARefresh = std::chrono::milliseconds(10);
constexpr auto kOldestPicture = std::chrono::milliseconds(100);
// The longest single sleep; the loop goes round and sleeps again. A stop
// signal wakes a sleep at once (the sound thread leaves the signals to this
// one); should one not, it is seen within this.
constexpr auto kLongestSleep = std::chrono::seconds(1);
// While the sound stream runs, a sleep wakes when it can park, but not
// sooner than this after the last look.
constexpr auto kParkLooks = std::chrono::milliseconds(5);
// One clock tick, a frame of the game: fullscreen flips at most this often.
constexpr auto kOneFrame = std::chrono::microseconds(kCyclesPerTick * 1'000'000 / kTimerHz);
// Events looked at this recently (the game looks once a frame, then draws
// and presents) are not looked for again in a wait, unless something came
// since: on an X server a sleep wakes as an event comes.
constexpr auto kFreshLook = std::chrono::milliseconds(10);
// A sleep on the X connection that ended on time, with nothing on it, shows
// for this long after that no X event is waiting: what comes later wakes the
// next sleep at once. Without controllers, SDL is then not asked to look,
// even by the game, unless it last looked this long ago (it learns of a
// controller plugged in only by looking).
constexpr auto kQuietShows = std::chrono::milliseconds(5);
constexpr auto kLongestUnlooked = std::chrono::milliseconds(250);
// Away from an X server: below this, a wait sleeps to its deadline in short
// slices, looking at the events between them (event waits keep only whole
// milliseconds).
constexpr auto kFinalStretch = std::chrono::milliseconds(2);
constexpr auto kFinalSlice = std::chrono::microseconds(500);
// The mouse pointer shows while the mouse moves, and hides this long after.
constexpr auto kPointerShows = std::chrono::seconds(2);
constexpr auto kSeekPolls = std::chrono::milliseconds(20);
// The overlay of watching a run shows this long after each key.
constexpr auto kOverlayShows = std::chrono::seconds(2);

bool isModifier(SDL_Scancode s) {
  return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_MODE ||
         s == SDL_SCANCODE_CAPSLOCK || s == SDL_SCANCODE_NUMLOCKCLEAR;
}

// How long a notice of the moment (sound, screenshot) shows.
constexpr auto kFlashShows = std::chrono::milliseconds(1500);
// Past this share of its travel, the left stick counts as pressed.
constexpr int kStickDeadZone = 13000;
// Repeats of controller buttons are told apart from keys' by this offset.
constexpr int kPadKeys = 0x10000;

constexpr const char* kPausedNotice = "PAUSED - press P to play on";

[[noreturn]] void windowLost() {
  std::fprintf(stderr, "voidskimmer: the window was lost\n");
  throw ProgramExit{0, EndReason::kWindowLost};
}

// SDL falls back on drivers that show nothing when it finds no display;
// those serve only when asked for by name (as the tests do).
bool showsNothing(std::string_view driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && driver == asked) return false;
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool startVideo(std::string& failure) {
  offerComposeCache();
  skipHopelessBusSearch();
  QuietStandardError quiet;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    failure = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  if (showsNothing(SDL_GetCurrentVideoDriver())) {
    SDL_Quit();
    failure = "cannot open a window: no display found (DISPLAY and WAYLAND_DISPLAY are not set)";
    if (SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr) {
      failure =
          "cannot open a window: the display named in DISPLAY or WAYLAND_DISPLAY cannot be reached";
    }
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<SdlPlatform> SdlPlatform::create(std::string& failure,
                                                 const WindowOptions& options) {
  SDL_SetHint(SDL_HINT_APP_NAME, "Voidskimmer");
  if (!startVideo(failure)) return nullptr;
  std::unique_ptr<SdlPlatform> p(new SdlPlatform());  // from here on its destructor quits SDL
  p->stopSignals_ = std::make_unique<WindowStopSignals>();
  p->presenter_ = WindowPresenter::open(failure, options.drawing, options.place);
  if (p->presenter_ == nullptr) return nullptr;
  if (options.fullscreen) p->presenter_->toggleFullscreen();
  // The game starts at the start of the tick it starts in, which the clock
  // reads now (the sound is timed by the clock from here on).
  const int64_t now = p->clock_.now();
  p->start_ = now / kCyclesPerTick * kCyclesPerTick;
  p->now_ = p->start_;
  p->pacer_.anchor(p->start_, Steady::now());
  p->clock_.holdBack(Steady::now() - p->clock_.steadyAt(p->start_));
  p->keyFlood_ = std::make_unique<KeyFlood>(p->presenter_->window());
  p->volume_ = std::clamp(options.volume, 0, kVolumeSteps);
  p->muted_ = options.muted;
  for (const WindowOptions::Binding& b : options.bindings) {
    const SDL_Keycode key = SDL_GetKeyFromName(b.keyName.c_str());
    if (key != SDLK_UNKNOWN) p->bindings_.emplace_back(key, b.entry);
  }

  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_TEXTEDITING,
                      SDL_FINGERMOTION}) {
    SDL_EventState(type, SDL_IGNORE);
  }
  SDL_StartTextInput();
  p->arrived_.reserve(KeyQueue::kCapacity);
  return p;
}

SdlPlatform::~SdlPlatform() {
  audio_.reset();
  for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  keyFlood_.reset();
  stopSignals_.reset();
  if (presenter_ != nullptr && presenter_->x11().lost()) {
    // Taking down a window the X server no longer has only raises errors
    // that end the process on their own: the process is ending anyway.
    presenter_->abandon();
    return;
  }
  presenter_.reset();
  SDL_Quit();
}

void SdlPlatform::attach(const DisplayState& display, KeyQueue& keys) {
  display_ = &display;
  keys_ = &keys;
  if (watch_.on) attachWatchKeys();
}

std::optional<int64_t> SdlPlatform::audioOriginCycle() {
  if (audio_ == nullptr) return std::nullopt;
  return audio_->originCycle();
}

void SdlPlatform::queueTone(int frequency, int64_t start, int64_t end) {
  startSound();
  // Watching, only at the normal pace.
  if (watch_.on && (watch_.fastUntil || pacer_.speed() != Pacer::kNormalSpeed)) return;
  if (audio_ != nullptr && !skipping_) audio_->queueTone(frequency, start, end);
}

WindowOptions SdlPlatform::settingsNow() const {
  WindowOptions o;
  o.fullscreen = presenter_->fullscreen();
  o.place = presenter_->windowedPlace();
  o.volume = volume_;
  o.muted = muted_;
  return o;
}

void SdlPlatform::flash(const std::string& text) {
  flash_ = text;
  flashUntil_ = Steady::now() + kFlashShows;
  refreshNotice();
}

void SdlPlatform::showNotice(const std::string& text, std::chrono::milliseconds shows) {
  flash_ = text;
  flashUntil_ = Steady::now() + shows;
  refreshNotice();
}

bool SdlPlatform::keyNameKnown(const std::string& name) {
  return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN;
}

void SdlPlatform::refreshNotice() {
  if (!flash_.empty() && Steady::now() >= flashUntil_) flash_.clear();
  notice_ = !flash_.empty() ? flash_ : paused_ ? kPausedNotice : "";
  presenter_->setNotice(notice_);
}

void SdlPlatform::applyGain() {
  if (audio_ == nullptr) return;
  // Loudness by steps the ear hears as even: the square of the step.
  const float share = static_cast<float>(volume_) / kVolumeSteps;
  audio_->setGain(muted_ ? 0.0f : share * share);
}

void SdlPlatform::changeVolume(int step) {
  volume_ = std::clamp(volume_ + step, 0, kVolumeSteps);
  muted_ = false;
  applyGain();
  flash("Volume " + std::to_string(volume_) + "/" + std::to_string(kVolumeSteps));
}

void SdlPlatform::toggleMute() {
  muted_ = !muted_;
  applyGain();
  flash(muted_ ? "Sound off - M turns it on" : "Sound on");
}

void SdlPlatform::takeScreenshot() {
  if (display_ == nullptr) return;
  const PictureSize picture = pictureSize(*display_);
  const PictureLayout shown = presenter_->layoutNow(picture);
  std::string failure;
  const std::string path = saveScreenshot(*display_, screenshotSize({shown.width, shown.height}),
                                          screenshotFolder(), std::time(nullptr), failure);
  if (path.empty()) {
    flash("No screenshot: the pictures folder cannot be written");
    return;
  }
  const size_t slash = path.find_last_of('/');
  flash("Saved " + path.substr(slash == std::string::npos ? 0 : slash + 1));
}

void SdlPlatform::setPaused(bool on) {
  if (on == paused_ || skipping_ || watch_.on) return;  // a run watched has its own pause
  paused_ = on;
  if (on) {
    pausedAt_ = Steady::now();
    repeater_.releaseAll();
    pending_ = {};
  } else {
    // The pause took none of the game's time, nor the sound's.
    pacer_.anchor(now_, Steady::now());
    clock_.holdBack(Steady::now() - pausedAt_);
  }
  if (audio_ != nullptr) audio_->hold(on);
  refreshNotice();
}

void SdlPlatform::startSkipping() {
  skipping_ = true;
  repeater_.releaseAll();
  stopTones();
}

// Virtual time, as the headless runner's: the wait takes no time at all, and
// nothing is shown.
void SdlPlatform::skipTo(int64_t until, bool wakeOnKeyPress, uint64_t pressesBefore) {
  pollEvents();
  for (;;) {
    if (now_ >= until) return;
    const int64_t boundary = (now_ / kCyclesPerTick + 1) * kCyclesPerTick;
    if (boundary > until) {
      now_ = until;
      return;
    }
    enterTick(boundary);
    if (wakeOnKeyPress && keys_ != nullptr && keys_->presses() != pressesBefore) return;
  }
}

void SdlPlatform::endSkipping() {
  // The real clock carries on from where the skipped stretch took the game.
  pacer_.anchor(now_, Steady::now());
  clock_.holdBack(Steady::now() - clock_.steadyAt(now_));  // the sound's clock too
  skipping_ = false;
  presenter_->invalidate();
}

void SdlPlatform::stopTones() {
  if (audio_ != nullptr) audio_->stopTones();
}

void SdlPlatform::present() {
  presenter_->present(*display_);
  lastPresent_ = Steady::now();
  if (!firstPictureShown_) firstPictureShows();
}

void SdlPlatform::firstPictureShows() {
  firstPictureShown_ = true;
  // Hiding the pointer costs about a millisecond (the cursor library looks
  // for a themed cursor in place of the blank one), which the first picture
  // need not wait for: the pointer goes the moment it shows.
  if (!pointerShown_) SDL_ShowCursor(SDL_DISABLE);
  // Game controllers are a comfort: without them the game plays on keys.
  // Looked for once the first picture shows, not before; the pads plugged
  // in already arrive as the next events.
  {
    QuietStandardError quiet;
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // The sound too: finding the sound server and opening a stream on it
  // takes from a few to tens of milliseconds, and the title sounds nothing.
  startSound();
}

void SdlPlatform::startSound() {
  if (soundStarted_) return;
  soundStarted_ = true;
  std::string cause;
  {
    const StopSignalsElsewhere notOnTheSoundThread;
    if (AudioOutput::startSubsystem(cause)) audio_ = AudioOutput::open(clock_, cause);
  }
  if (audio_ == nullptr) {
    std::fprintf(stderr, "voidskimmer: no sound device (%s), playing silently\n", cause.c_str());
    return;
  }
  applyGain();
  if (paused_) audio_->hold(true);
}

void SdlPlatform::presentIfDue(int64_t until, ScreenLook& look) {
  if (watch_.fastUntil) return;  // a seek shows only where it ends
  if (display_ == nullptr) return;
  if (watch_.paused) {
    if (!look.done) look = {true, presenter_->findChanges(*display_)};
    if (look.changed || presenter_->stale()) present();
    look.changed = false;
    return;
  }
  const auto t = Steady::now();
  const auto left = until == kForever ? Steady::duration::max() : dueAt(until) - t;
  // A game that has fallen behind the clock finds its waits over at once;
  // it still shows a picture this old at the latest, in a wait that is not
  // by its own length too short.
  const bool shortWait = until - now_ < kTooShortToPresent.count() * kTimerHz / 1000;
  const bool old = t - lastPresent_ >= kOldestPicture && !shortWait;
  if (left < kTooShortToPresent && !old) return;
  if (!look.done) {
    look.changed = presenter_->findChanges(*display_);
    look.done = true;
  }
  if (!look.changed && !presenter_->stale()) return;
  if (presenter_->drawsOnProcessor() || left >= kShortOfARefresh || old) {
    present();
    look.changed = false;
  }
}

void SdlPlatform::emitDueRepeats() {
  if (keys_ == nullptr) return;
  repeater_.emitDue(clock_.nanosNow(), [this](KeyEntry e) { arrive(e); });
}

void SdlPlatform::arrive(KeyEntry key) {
  if (arrived_.size() < static_cast<size_t>(KeyQueue::kCapacity)) arrived_.push_back(key);
}

void SdlPlatform::enterTick(int64_t boundary) {
  if (tickListener_) tickListener_((boundary - start_) / kCyclesPerTick - 1);
  now_ = boundary;
  if (closing_) throw ProgramExit{0, EndReason::kWindowClosed};
  if (watch_.on) {
    if (watch_.stopAt && tick() >= *watch_.stopAt) throw ProgramExit{0, EndReason::kWindowClosed};
    for (; watch_.nextKey < watch_.keys.size() && watch_.keys[watch_.nextKey].tick <= tick();
         ++watch_.nextKey) {
      if (keys_ != nullptr) keys_->press(watch_.keys[watch_.nextKey].key);
    }
    arrived_.clear();
    return;
  }
  for (const KeyEntry& k : arrived_) {
    if (keyListener_) keyListener_(tick(), k);
    if (keys_ != nullptr) keys_->press(k);
  }
  arrived_.clear();
}

// The keys the window keeps for itself: fullscreen, pause, sound,
// screenshot, and skipping the title. Letters only when they type small
// letters: the capitals belong to the game.
bool SdlPlatform::takeOwnKey(const SDL_Keysym& sym) {
  const bool plain = (sym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0;
  const bool shift = (sym.mod & KMOD_SHIFT) != 0;
  const bool small = plain && shift == ((sym.mod & KMOD_CAPS) != 0);
  const bool enter = sym.sym == SDLK_RETURN || sym.sym == SDLK_KP_ENTER;
  if ((enter && (sym.mod & KMOD_ALT) != 0) || sym.sym == SDLK_F11) {
    flipWanted_ = !flipWanted_;  // at most once a frame
  } else if (watch_.on) {
    // Watching a run, its own keys pause and change the speed.
    if (sym.sym == SDLK_F12) {
      takeScreenshot();
    } else if (sym.sym == SDLK_m && small) {
      toggleMute();
    } else {
      return false;
    }
  } else if (skipping_) {
    // Skipping on virtual time: every other key waits for the banner.
  } else if (sym.sym == SDLK_PAUSE || (sym.sym == SDLK_p && small)) {
    setPaused(!paused_);
  } else if (sym.sym == SDLK_m && small) {
    toggleMute();
  } else if ((sym.sym == SDLK_MINUS && plain && !shift) || sym.sym == SDLK_KP_MINUS) {
    changeVolume(-1);
  } else if ((sym.sym == SDLK_EQUALS && plain) || sym.sym == SDLK_PLUS || sym.sym == SDLK_KP_PLUS) {
    changeVolume(+1);
  } else if (sym.sym == SDLK_F12) {
    takeScreenshot();
  } else if (sym.sym == SDLK_TAB && plain && titleRunning_ && !paused_) {
    startSkipping();
  } else {
    return paused_;  // while paused no key reaches the game
  }
  return true;
}

void SdlPlatform::gameKeyDown(int key, KeyEntry entry) {
  repeater_.releaseAll();  // the key pressed last is the one that repeats
  arrive(entry);
  repeater_.press(key, entry, clock_.nanosNow());
}

namespace {

// The modifier state of a modifier key, or 0.
uint16_t modifierOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_LCTRL:
      return KMOD_LCTRL;
    case SDLK_RCTRL:
      return KMOD_RCTRL;
    case SDLK_LSHIFT:
      return KMOD_LSHIFT;
    case SDLK_RSHIFT:
      return KMOD_RSHIFT;
    case SDLK_LALT:
      return KMOD_LALT;
    case SDLK_RALT:
      return KMOD_RALT;
    case SDLK_LGUI:
      return KMOD_LGUI;
    case SDLK_RGUI:
      return KMOD_RGUI;
    default:
      return 0;
  }
}

}  // namespace

void SdlPlatform::handleKeyDown(const SDL_KeyboardEvent& k) {
  // A modifier bound to a game key ("Left Ctrl" to fire) is that game key:
  // pressed, it enters it, and held, it makes no other key a combination.
  SDL_Keysym sym = k.keysym;
  bool isBound = false;
  for (const auto& binding : bindings_) {
    sym.mod = static_cast<uint16_t>(sym.mod & ~modifierOf(binding.first));
    isBound = isBound || binding.first == sym.sym;
  }
  if (watch_.on && k.repeat == 0) handleWatchKey(sym);
  if (k.repeat != 0) {
    // The window makes its own repeats; the system's, and their text, are ignored.
    pending_ = {sym.scancode, true, 0};
    return;
  }
  if (isModifier(sym.scancode) && !isBound) return;
  if (takeOwnKey(sym)) {
    pending_ = {sym.scancode, true, 0};
    return;
  }
  const int64_t t = clock_.nanosNow();
  std::optional<KeyEntry> entry = fixedKeyEntry(sym.sym, sym.mod);
  if ((sym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0) {
    for (const auto& [key, bound] : bindings_) {
      if (key == sym.sym) entry = bound;
    }
  }
  if (entry) {
    gameKeyDown(sym.scancode, *entry);
    pending_ = {sym.scancode, true, t};
  } else {
    repeater_.releaseAll();
    pending_ = {sym.scancode, false, t};
  }
}

// Controllers: the d-pad and the left stick are the arrows, the south
// button fires, start is Enter and back is Esc.
void SdlPlatform::handlePad(const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      const bool known =
          std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
      if (known) {
        SDL_GameControllerClose(c);
      } else {
        pads_.push_back({id, c});
      }
    }
    return;
  }
  const auto pad = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) {
    return p.id == (e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which);
  });
  if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    const auto gone = std::find_if(pads_.begin(), pads_.end(),
                                   [&](const Pad& p) { return p.id == e.cdevice.which; });
    if (gone != pads_.end()) {
      for (int b = 0; b < 64; ++b) repeater_.release(kPadKeys + gone->id * 64 + b);
      SDL_GameControllerClose(gone->controller);
      pads_.erase(gone);
    }
    return;
  }
  if (pad == pads_.end()) return;
  const int base = kPadKeys + pad->id * 64;
  const auto arrow = [](int scan) { return scanKey(scan); };
  if (e.type == SDL_CONTROLLERAXISMOTION) {
    const bool across = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
    if (!across && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    const int v = e.caxis.value;
    const int direction = v < -kStickDeadZone ? -1 : v > kStickDeadZone ? 1 : 0;
    int& held = across ? pad->stickX : pad->stickY;
    if (direction == held) return;
    // Stick directions repeat as buttons 40..43 would.
    const auto keyOf = [&](int d) { return base + 40 + (across ? 0 : 2) + (d > 0 ? 1 : 0); };
    if (held != 0) repeater_.release(keyOf(held));
    held = direction;
    if (direction == 0 || paused_ || skipping_) return;
    const int scan = across ? (direction < 0 ? scan::kLeft : scan::kRight)
                            : (direction < 0 ? scan::kUp : scan::kDown);
    gameKeyDown(keyOf(direction), arrow(scan));
    return;
  }
  const int key = base + e.cbutton.button;
  if (e.type == SDL_CONTROLLERBUTTONUP) {
    repeater_.release(key);
    return;
  }
  if (paused_ || skipping_) return;
  std::optional<KeyEntry> entry;
  switch (e.cbutton.button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      entry = arrow(scan::kUp);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      entry = arrow(scan::kDown);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      entry = arrow(scan::kLeft);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      entry = arrow(scan::kRight);
      break;
    case SDL_CONTROLLER_BUTTON_A:
      entry = KeyEntry{32, 0};
      break;
    case SDL_CONTROLLER_BUTTON_START:
      entry = KeyEntry{13, 0};
      break;
    case SDL_CONTROLLER_BUTTON_BACK:
      entry = KeyEntry{27, 0};
      break;
    default:
      break;
  }
  if (entry) gameKeyDown(key, *entry);
}

void SdlPlatform::handleText(const char* text) {
  if (keys_ == nullptr || watch_.on) return;
  if (paused_ || skipping_) {
    pending_ = {};
    return;
  }
  const PendingText from = pending_;
  pending_ = {};
  if (from.key != SDL_SCANCODE_UNKNOWN && from.swallow) return;
  int count = 0;
  KeyEntry last;
  forEachTextEntry(text, [&](KeyEntry e) {
    arrive(e);
    last = e;
    ++count;
  });
  // The key that typed a single character repeats it.
  if (from.key != SDL_SCANCODE_UNKNOWN && count == 1) repeater_.press(from.key, last, from.nanos);
}

void SdlPlatform::showPointerAWhile() {
  if (!pointerShown_) SDL_ShowCursor(SDL_ENABLE);
  pointerShown_ = true;
  hidePointerAt_ = Steady::now() + kPointerShows;
}

void SdlPlatform::hidePointerIfStill() {
  if (!pointerShown_ || Steady::now() < hidePointerAt_) return;
  SDL_ShowCursor(SDL_DISABLE);
  pointerShown_ = false;
}

void SdlPlatform::handle(const SDL_Event& e) {
  if (presenter_->x11().lost()) windowLost();
  switch (e.type) {
    case SDL_QUIT:
      closing_ = true;
      break;
    case SDL_SYSWMEVENT:
      if (presenter_->x11().destroyedBy(e)) windowLost();
      break;
    case SDL_MOUSEMOTION:
      showPointerAWhile();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closing_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          // Away from the window, the game waits; coming back, it waits
          // for the player's key.
          repeater_.releaseAll();
          pending_ = {};
          setPaused(true);
          break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          presenter_->fitToScreenIfUnmanaged();
          presenter_->invalidate();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          presenter_->invalidate();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      presenter_->invalidate();
      break;
    case SDL_RENDER_DEVICE_RESET:
      presenter_->dropTextures();
      break;
    case SDL_KEYDOWN:
      handleKeyDown(e.key);
      break;
    case SDL_KEYUP:
      repeater_.release(e.key.keysym.scancode);
      break;
    case SDL_TEXTINPUT:
      handleText(e.text.text);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      handlePad(e);
      break;
    case SDL_AUDIODEVICEREMOVED:
      // A lost sound device: the game plays on silently, as without one.
      if (e.adevice.iscapture == 0 && audio_ != nullptr && e.adevice.which == audio_->device()) {
        audio_.reset();
        std::fprintf(stderr, "voidskimmer: the sound device was lost, playing on silently\n");
      }
      break;
    default:
      break;
  }
}

void SdlPlatform::forgetHeldKeys() {
  SDL_ResetKeyboard();
  repeater_.releaseAll();
  pending_ = {};
}

void SdlPlatform::flipFullscreenIfDue() {
  if (!flipWanted_) return;
  const auto t = Steady::now();
  if (t - lastFlip_ < kOneFrame) return;
  presenter_->toggleFullscreen();
  flipWanted_ = false;
  lastFlip_ = t;
}

void SdlPlatform::pollEvents() {
  lookAtEvents(Look::always);
}

void SdlPlatform::lookAtEvents(Look look) {
  // Not SDL_PollEvent: after a wait for events it stops at the mark SDL
  // left in the queue when the wait began, before the events that came
  // since, which would be seen only at the next look.
  const auto t = Steady::now();
  const bool stale = t - lastPump_ >= kFreshLook;
  const bool quiet =
      pads_.empty() && t - quietAt_ <= kQuietShows && t - lastPump_ < kLongestUnlooked;
  if (eventsCame_ || (!quiet && (look == Look::always || (look == Look::ifStale && stale)))) {
    SDL_PumpEvents();
    lastPump_ = t;
    eventsCame_ = false;
  }
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
  if (WindowStopSignals::raised()) closing_ = true;  // ends the program as the next tick begins
  if (keyFlood_->takeDropped()) forgetHeldKeys();
  flipFullscreenIfDue();
  if (watch_.on) actOnWatchKeys();
  if (presenter_->x11().lost()) windowLost();
  if (skipping_) return;  // no key arrives while skipping
  hidePointerIfStill();
  if (!flash_.empty()) refreshNotice();
  emitDueRepeats();
}

bool SdlPlatform::mayPass(int64_t step, bool crossing, Steady::time_point t) {
  if (closing_) return true;  // to the next tick at once, where the program ends
  if (!watch_.on) return dueAt(step) <= t;
  if (watch_.fastUntil) {
    if (!crossing) return true;
    if (tick() < *watch_.fastUntil) {
      // A seek through a long wait of the game looks at events and signals
      // as it goes: Esc, a close and SIGTERM end it, another seek moves it.
      if (Steady::now() - lastPoll_ >= kSeekPolls) {
        lastPoll_ = Steady::now();
        lookAtEvents(Look::always);
      }
      return true;
    }
    // The seek has come to the end of its tick: show it, and go on from here.
    watch_.fastUntil.reset();
    pacer_.anchor(now_, t);
    showWatchOverlay();
    if (display_ != nullptr) present();
    return false;
  }
  if (watch_.paused) {
    if (!crossing) return true;  // the rest of the tick, at once
    if (watch_.steps == 0) return false;
    --watch_.steps;
    pacer_.anchor(step, t);
    return true;
  }
  return dueAt(step) <= t;
}

// While paused: the picture and its notice shown, the process asleep until
// an event or a notice or the pointer is due.
void SdlPlatform::waitPaused() {
  if (display_ != nullptr && presenter_->findChanges(*display_)) present();
  auto deadline = Steady::now() + kLongestSleep;
  if (!flash_.empty()) deadline = std::min(deadline, flashUntil_);
  if (pointerShown_) deadline = std::min(deadline, hidePointerAt_);
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now()).count();
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, static_cast<int>(std::max<int64_t>(ms, 1))) != 0) handle(e);
  pollEvents();
}

void SdlPlatform::wait(int64_t until, bool wakeOnKeyPress) {
  if (skipping_ && until == kForever) endSkipping();
  if (until == kForever) titleRunning_ = false;
  const uint64_t pressesBefore = keys_ != nullptr ? keys_->presses() : 0;
  // The game's time goes as far as the real clock has come, up to `t`, a
  // tick at a time; true once the wait is over.
  const auto advanceTo = [&](Steady::time_point t) {
    for (;;) {
      if (now_ >= until) return true;
      const int64_t boundary = (now_ / kCyclesPerTick + 1) * kCyclesPerTick;
      const int64_t step = std::min(until, boundary);
      if (!mayPass(step, step == boundary, t)) return false;
      if (step < boundary) {
        now_ = until;
        return true;
      }
      enterTick(boundary);
      if (wakeOnKeyPress && keys_ != nullptr && keys_->presses() != pressesBefore) return true;
    }
  };
  ScreenLook look;  // the screen stays as it is through the wait
  // The end of the sleep just slept, when what woke it came at the moment
  // it woke (max: none).
  auto sleptUntil = Steady::time_point::max();
  bool lookFirst = false;
  for (;;) {
    // A sleep may pass tick starts that have nothing to hand over: those
    // ticks pass first, before anything that came meanwhile is looked at.
    if (sleptUntil != Steady::time_point::max()) {
      // Woken on time at the end of an exact sleep on the X connection: no
      // X event came, but controllers and key repeats are looked at first.
      if (lookFirst) lookAtEvents(pads_.empty() ? Look::comeOnly : Look::ifStale);
      if (advanceTo(std::min(Steady::now(), sleptUntil))) return;
    }
    sleptUntil = Steady::time_point::max();
    lookFirst = false;
    if (skipping_) {
      // Tab arrived before or during this wait: the rest of it is virtual.
      skipTo(until, wakeOnKeyPress, pressesBefore);
      return;
    }
    // Closing plays on to the end of the tick, where it ends the game.
    if (paused_ && closing_) setPaused(false);
    if (paused_) {
      waitPaused();
      continue;
    }
    const auto behind = Steady::now() - dueAt(now_);
    if (behind > kMostLag && !watch_.paused && !watch_.fastUntil) pacer_.holdBack(behind);
    // A seek runs the game as fast as it goes, looking at events only now
    // and then.
    if (!watch_.fastUntil || Steady::now() - lastPoll_ >= kSeekPolls) {
      lastPoll_ = Steady::now();
      showWatchOverlay();
      presentIfDue(until, look);
      lookAtEvents(Look::ifStale);
    }
    if (advanceTo(Steady::now())) return;

    // Woken exactly: at the wait's end, at a tick start that hands keys over
    // or ends the program (every tick start, watching a run), at a key's
    // repeat. Woken within a millisecond: for the rest.
    const int64_t boundary = (now_ / kCyclesPerTick + 1) * kCyclesPerTick;
    auto exact = Steady::time_point::max();
    if (!watch_.paused) {
      if (until != kForever) exact = dueAt(until);
      if (!arrived_.empty() || closing_ || watch_.on) exact = std::min(exact, dueAt(boundary));
    }
    if (const auto repeat = repeater_.nextDue())
      exact = std::min(exact, clock_.steadyAtNanos(*repeat));
    auto deadline = std::min(exact, Steady::now() + kLongestSleep);
    if (pointerShown_) deadline = std::min(deadline, hidePointerAt_);
    if (watch_.on && watch_.overlayUntil > Steady::now())
      deadline = std::min(deadline, watch_.overlayUntil);
    if (flipWanted_) deadline = std::min(deadline, lastFlip_ + kOneFrame);
    if (audio_ != nullptr) {
      // The stream parks as soon as its silence is long enough, not at the
      // end of a long sleep.
      const int64_t left = audio_->parkIfSilent();
      if (left > 0) {
        const auto plays = std::chrono::microseconds(left * 1'000'000 / AudioOutput::kSampleRate);
        deadline =
            std::min(deadline, Steady::now() + std::max<Steady::duration>(plays, kParkLooks));
      }
    }
    if (!flash_.empty()) deadline = std::min(deadline, flashUntil_);
    if (presenter_->x11().canSleep()) {
      // One sleep on the X connection, to the moment: whatever comes wakes
      // it as it comes. Waking at an exact deadline, the events are looked
      // at before the tick it ends begins.
      const bool woken = presenter_->x11().sleepUntilEvent(deadline);
      eventsCame_ = eventsCame_ || woken;
      if (!woken) quietAt_ = Steady::now();
      if (!watch_.on) sleptUntil = deadline;
      lookFirst = !woken && deadline == exact;
      continue;
    }
    const auto left = deadline - Steady::now();
    if (deadline == exact && left <= kFinalStretch) {
      // Event waits keep whole milliseconds; the last stretch is slept
      // exactly, in slices short enough that a key still arrives at once
      // (and is looked at before the tick it came in ends).
      std::this_thread::sleep_until(std::min(deadline, Steady::now() + kFinalSlice));
      continue;
    }
    // Whatever wakes this sleep came at the moment it woke.
    if (!watch_.on) sleptUntil = deadline;
    const auto ms = deadline == exact
                        ? std::chrono::floor<std::chrono::milliseconds>(left - kFinalStretch)
                        : std::chrono::ceil<std::chrono::milliseconds>(left);
    // The event stays queued for pollEvents, after the ticks slept through.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::max<int64_t>(ms.count(), 1)));
  }
}

void SdlPlatform::startWatching(std::vector<TimedKey> keys, int64_t ticks,
                                std::optional<int64_t> stopAt) {
  watch_ = {};
  watch_.on = true;
  watch_.keys = std::move(keys);
  std::stable_sort(watch_.keys.begin(), watch_.keys.end(),
                   [](const TimedKey& a, const TimedKey& b) { return a.tick < b.tick; });
  watch_.ticks = ticks;
  watch_.stopAt = stopAt;
}

void SdlPlatform::startAtTickOfDay(int64_t tick) {
  start_ = tick * kCyclesPerTick;
  now_ = start_;
  pacer_.anchor(now_, Steady::now());
  clock_.holdBack(Steady::now() - clock_.steadyAt(start_));  // the sound's clock too
}

void SdlPlatform::restartWatching() {
  stopTones();
  now_ = start_;
  arrived_.clear();
  watch_.nextKey = 0;
  watch_.leaving = false;
  if (watch_.seekTo) watch_.fastUntil = watch_.seekTo;
  watch_.seekTo.reset();
  pacer_.anchor(now_, Steady::now());
}

void SdlPlatform::attachWatchKeys() {
  // A script's keys of tick 0 are waiting when the game starts.
  for (; watch_.nextKey < watch_.keys.size() && watch_.keys[watch_.nextKey].tick <= 0;
       ++watch_.nextKey) {
    keys_->press(watch_.keys[watch_.nextKey].key);
  }
}

void SdlPlatform::showWatchOverlay() {
  if (!watch_.on) return;
  const bool shown = Steady::now() < watch_.overlayUntil;
  if (!shown) {
    presenter_->setOverlay(std::nullopt);
    return;
  }
  WatchStatus status;
  status.tick = watch_.fastUntil.value_or(tick());
  status.ticks = watch_.ticks;
  status.speed = pacer_.speed();
  status.paused = watch_.paused;
  presenter_->setOverlay(status);
}

void SdlPlatform::handleWatchKey(const SDL_Keysym& sym) {
  watch_.overlayUntil = Steady::now() + kOverlayShows;
  switch (sym.sym) {
    case SDLK_SPACE:
      watch_.paused = !watch_.paused;
      if (!watch_.paused) pacer_.anchor(now_, Steady::now());
      break;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
    case SDLK_EQUALS:  // the key that types + with shift
      changeSpeed(+1);
      break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      changeSpeed(-1);
      break;
    case SDLK_RIGHT:
      seekBy(5 * kTimerHz / kCyclesPerTick);
      break;
    case SDLK_LEFT:
      seekBy(-5 * kTimerHz / kCyclesPerTick);
      break;
    case SDLK_PAGEUP:
      seekBy(30 * kTimerHz / kCyclesPerTick);
      break;
    case SDLK_PAGEDOWN:
      seekBy(-30 * kTimerHz / kCyclesPerTick);
      break;
    case SDLK_HOME:
      seekTo(0);
      break;
    case SDLK_END:
      seekTo(watch_.ticks);
      break;
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
      if (watch_.paused) ++watch_.steps;
      break;
    case SDLK_ESCAPE:
      watch_.leaving = true;
      break;
    default:
      break;
  }
}

void SdlPlatform::changeSpeed(int step) {
  pacer_.setSpeed(std::clamp(pacer_.speed() + step, 0, Pacer::kSpeeds - 1));
  pacer_.anchor(now_, Steady::now());
}

void SdlPlatform::seekBy(int64_t ticks) {
  seekTo(watch_.seekTo.value_or(watch_.fastUntil.value_or(tick())) + ticks);
}

void SdlPlatform::seekTo(int64_t target) {
  watch_.seekTo = std::clamp<int64_t>(target, 0, watch_.ticks);
  watch_.steps = 0;
}

void SdlPlatform::actOnWatchKeys() {
  if (watch_.leaving) throw ProgramExit{0, EndReason::kWatchLeft};
  if (!watch_.seekTo) return;
  if (*watch_.seekTo > tick()) {
    watch_.fastUntil = watch_.seekTo;
    watch_.seekTo.reset();
    return;
  }
  throw ProgramExit{0, EndReason::kWatchSeek};  // backwards: the game starts again
}

bool SdlPlatform::holdAtEnd() {
  watch_.paused = true;
  for (;;) {
    showWatchOverlay();
    if (display_ != nullptr && presenter_->findChanges(*display_)) present();
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 100) != 0) handle(e);
    if (closing_ || watch_.leaving) return false;
    if (watch_.seekTo && *watch_.seekTo < tick()) return true;
    watch_.seekTo.reset();
    watch_.steps = 0;
  }
}

}  // namespace vs
