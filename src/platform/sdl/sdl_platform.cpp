#include "platform/sdl/sdl_platform.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "machine/errors.h"
#include "platform/desktop/screenshot.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/quiet_standard_error.h"
#include "platform/shared/key_help.h"
#include "platform/shared/key_text.h"

namespace vs {

namespace {

using Steady = std::chrono::steady_clock;

// The longest single sleep: a stop signal does not wake SDL's wait for
// events, and is seen within this.
constexpr auto kLongestSleep = std::chrono::milliseconds(250);
// One clock tick, a frame of the game: fullscreen flips at most this often.
constexpr auto kOneFrame = std::chrono::microseconds(kCyclesPerTick * 1'000'000 / kTimerHz);
// A seek runs the game as fast as it goes, looking at events this often.
constexpr auto kSeekPolls = std::chrono::milliseconds(20);
// The mouse pointer shows while the mouse moves, and hides this long after.
constexpr auto kPointerShows = std::chrono::seconds(2);
// How long a notice of the moment (sound, screenshot) shows.
constexpr auto kFlashShows = std::chrono::milliseconds(1500);

// The words about the keys are cut into lines of this many characters: a
// box as wide as a 640-pixel picture at most.
constexpr int kKeyHelpColumns = (640 - 2 * 6) / 8;

// A text of key_help.h as the window's glyphs show it, in lines.
std::vector<std::string> shownLines(const std::vector<std::string>& utf8) {
  std::vector<std::string> lines;
  for (const std::string& text : utf8) lines.push_back(utf8ToCp437(text.c_str()));
  return lines;
}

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
  X11Window::guardErrors();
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

SdlPlatform::SdlPlatform() = default;

std::unique_ptr<SdlPlatform> SdlPlatform::create(std::string& failure,
                                                 const WindowOptions& options) {
  SDL_SetHint(SDL_HINT_APP_NAME, "Voidskimmer");
  if (!startVideo(failure)) return nullptr;
  std::unique_ptr<SdlPlatform> p(new SdlPlatform());  // from here on its destructor quits SDL
  SdlPlatform* const self = p.get();
  p->stopSignals_ = std::make_unique<WindowStopSignals>();
  p->presenter_ = WindowPresenter::open(failure, options.drawing, options.place);
  if (p->presenter_ == nullptr) return nullptr;
  p->x11_ = std::make_unique<X11Window>(p->presenter_->window());
  if (options.fullscreen) {
    p->presenter_->toggleFullscreen();
    p->x11_->coverScreenIfUnmanaged();
  }
  // The game starts at the start of the tick it starts in, which the clock
  // reads now (the sound is timed by the clock from here on).
  p->startAtTickOfDay(p->clock_.now() / kCyclesPerTick);
  std::vector<std::pair<SDL_Keycode, KeyEntry>> bindings;
  for (const WindowOptions::Binding& b : options.bindings) {
    const SDL_Keycode key = SDL_GetKeyFromName(b.keyName.c_str());
    if (key != SDLK_UNKNOWN) bindings.emplace_back(key, b.entry);
    if (key != SDLK_UNKNOWN && !b.gameKey.empty())
      p->helpBindings_.push_back({b.gameKey, b.keyName});
  }
  p->input_ = std::make_unique<WindowInput>(
      p->clock_, std::move(bindings),
      WindowInput::Hooks{[self](KeyEntry e) { self->gate_.arrive(e); },
                         [self](WindowCommand c) { self->command(c); },
                         [self](const SDL_Keysym& s) {
                           if (const auto k = watchKeyOf(s)) self->watching_.key(*k);
                         },
                         [self] { self->keyPressed(); }});
  p->sound_ = std::make_unique<WindowSound>(p->clock_, options.volume, options.muted);
  p->gate_.setOnEnter([self](int64_t tick) {
    if (self->watching_.on()) self->watching_.enterTick(tick);
  });

  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_TEXTEDITING,
                      SDL_FINGERMOTION}) {
    SDL_EventState(type, SDL_IGNORE);
  }
  SDL_StartTextInput();
  return p;
}

SdlPlatform::~SdlPlatform() {
  sound_.reset();
  input_.reset();
  stopSignals_.reset();
  if (x11_ != nullptr && x11_->lost()) {
    // Taking down a window the X server no longer has only raises errors
    // that end the process on their own: the process is ending anyway.
    presenter_->abandon();
    return;
  }
  presenter_.reset();
  // After the window: what the server still has to say about it is heard
  // while the window's own error handler stands, before SDL puts Xlib's back.
  x11_.reset();
  SDL_Quit();
}

void SdlPlatform::attach(const DisplayState& display, KeyQueue& keys) {
  display_ = &display;
  gate_.attach(keys);
  if (watching_.on()) watching_.pressFirstKeys();
}

void SdlPlatform::queueTone(int frequency, int64_t start, int64_t end) {
  sound_->start();
  // Watching, only at the normal pace.
  if (watching_.on() && (watching_.seeking() || pacer_.speed() != Pacer::kNormalSpeed)) return;
  if (!skipping_) sound_->queueTone(frequency, start, end);
}

void SdlPlatform::stopTones() {
  sound_->stopTones();
}

WindowOptions SdlPlatform::settingsNow() const {
  WindowOptions o;
  o.fullscreen = presenter_->fullscreen();
  o.place = presenter_->windowedPlace();
  o.volume = sound_->volume();
  o.muted = sound_->muted();
  return o;
}

WindowInput::Mode SdlPlatform::inputMode() const {
  return {watching_.on(),       skipping_, paused_, titleRunning_, closing_, listShown_,
          sendScore_ != nullptr};
}

void SdlPlatform::command(WindowCommand c) {
  switch (c) {
    case WindowCommand::fullscreen:
      flipWanted_ = !flipWanted_;  // at most once a frame
      break;
    case WindowCommand::pause:
      setPaused(!paused_);
      break;
    case WindowCommand::mute:
      sound_->toggleMute();
      flash(muteNotice(sound_->muted()));
      break;
    case WindowCommand::louder:
    case WindowCommand::quieter:
      sound_->changeVolume(c == WindowCommand::louder ? 1 : -1);
      flash(volumeNotice(sound_->volume(), kVolumeSteps, sound_->muted()));
      break;
    case WindowCommand::screenshot:
      takeScreenshot();
      break;
    case WindowCommand::skipTitle:
      startSkipping();
      break;
    case WindowCommand::keyList:
      listShown_ = !listShown_;
      refreshKeyHelp();
      break;
    case WindowCommand::playAgain:
      playAgain_ = true;
      gate_.endAtNextTick(EndReason::kWindowClosed);
      break;
    case WindowCommand::sendScore:
      if (sendScore_) sendScore_();
      break;
  }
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
  notice_ = !flash_.empty() ? flash_ : paused_ ? pausedNotice() : "";
  presenter_->setNotice(notice_);
}

void SdlPlatform::endByClose() {
  // A close (or a stop signal) after N at the closing screen plays no more.
  playAgain_ = false;
  gate_.endAtNextTick(EndReason::kWindowClosed);
}

void SdlPlatform::refreshKeyHelp() {
  KeyHelpKeys keys{helpBindings_, std::nullopt};
  if (input_->hasPads()) keys.pad = PadButtons{};
  if (listShown_) {
    presenter_->setKeyHelp(shownLines(keyHelpList(keys)), KeyHelpPlace::middle);
  } else if (closing_) {
    presenter_->setKeyHelp(
        shownLines(wrapKeyHelp(closingKeysLine(keys, sendScore_ != nullptr), kKeyHelpColumns)));
  } else if (helpPhase_) {
    presenter_->setKeyHelp(
        shownLines(wrapKeyHelp(keyHelpLine(keys, *helpPhase_), kKeyHelpColumns)));
  } else {
    presenter_->setKeyHelp({});
  }
}

void SdlPlatform::showKeyHelp(KeyHelpPhase phase) {
  if (playBegun_ || watching_.on()) return;
  helpPhase_ = phase;
  refreshKeyHelp();
}

void SdlPlatform::playBegins() {
  playBegun_ = true;
  helpPhase_.reset();
  refreshKeyHelp();
}

void SdlPlatform::keyPressed() {
  // The line goes with the first key of its phase.
  if (!helpPhase_) return;
  helpPhase_.reset();
  refreshKeyHelp();
}

void SdlPlatform::startAnotherGame(std::optional<int64_t> tickOfDay) {
  stopTones();
  input_->releaseAll();
  // The clock (the sound's too) reads the real time of day again, whatever
  // the pauses of the last game held it back by.
  const GameClock real;
  clock_.holdBack(std::chrono::nanoseconds(clock_.nanosNow() - real.nanosNow()));
  const int64_t start = tickOfDay.value_or(clock_.now() / kCyclesPerTick);
  gate_.startAnew(start);
  startAtTickOfDay(start);
  display_ = nullptr;
  paused_ = false;
  sound_->hold(false);
  titleRunning_ = true;
  helpPhase_.reset();
  listShown_ = playBegun_ = closing_ = playAgain_ = false;
  refreshNotice();
  refreshKeyHelp();
  startSkipping();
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
  if (on == paused_ || skipping_ || watching_.on()) return;  // a run watched has its own pause
  paused_ = on;
  if (on) {
    pausedAt_ = Steady::now();
    input_->releaseAll();
  } else {
    // The pause took none of the game's time, nor the sound's.
    pacer_.anchor(gate_.now(), Steady::now());
    clock_.holdBack(Steady::now() - pausedAt_);
  }
  sound_->hold(on);
  refreshNotice();
}

void SdlPlatform::startSkipping() {
  skipping_ = true;
  input_->releaseAll();
  stopTones();
}

void SdlPlatform::endSkipping() {
  // The real clock carries on from where the skipped stretch took the game.
  pacer_.anchor(gate_.now(), Steady::now());
  clock_.holdBack(Steady::now() - clock_.steadyAt(gate_.now()));  // the sound's clock too
  skipping_ = false;
  presenter_->invalidate();
}

void SdlPlatform::present() {
  if (display_ == nullptr) return;
  if (watching_.on()) presenter_->setOverlay(watching_.overlay(Steady::now()));
  if (presenter_->presentChanges(*display_) && !firstPictureShown_) firstPictureShows();
}

void SdlPlatform::firstPictureShows() {
  firstPictureShown_ = true;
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
  sound_->start();
}

void SdlPlatform::showPointerAWhile() {
  if (!pointerShown_) SDL_ShowCursor(SDL_ENABLE);
  pointerShown_ = true;
  hidePointerAt_ = Steady::now() + kPointerShows;
}

void SdlPlatform::handle(const SDL_Event& e) {
  if (x11_->lostBy(e)) windowLost();
  if (input_->handle(e, inputMode())) {
    // The words about the keys name a plugged-in pad's buttons.
    if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED)
      refreshKeyHelp();
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      endByClose();
      break;
    case SDL_MOUSEMOTION:
      showPointerAWhile();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          endByClose();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          // Away from the window, the game waits; coming back, it waits
          // for the player's key.
          input_->releaseAll();
          setPaused(true);
          break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          x11_->coverScreenIfUnmanaged();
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
    case SDL_AUDIODEVICEREMOVED:
      // A lost sound device: the game plays on silently, as without one.
      if (e.adevice.iscapture == 0) sound_->deviceRemoved(e.adevice.which);
      break;
    default:
      break;
  }
}

void SdlPlatform::flipFullscreenIfDue() {
  if (!flipWanted_) return;
  const auto t = Steady::now();
  if (t - lastFlip_ < kOneFrame) return;
  presenter_->toggleFullscreen();
  x11_->coverScreenIfUnmanaged();
  flipWanted_ = false;
  lastFlip_ = t;
}

void SdlPlatform::pollEvents() {
  const auto t = Steady::now();
  if (watching_.seeking() && t - lastLook_ < kSeekPolls) return;
  lastLook_ = t;
  // Not SDL_PollEvent: after a wait for events it stops at the mark SDL
  // left in the queue when the wait began, before the events that came
  // since, which would be seen only at the next look.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
  if (WindowStopSignals::raised()) endByClose();
  if (x11_->takeDroppedKeys()) input_->forgetHeld();
  if (x11_->lost()) windowLost();
  flipFullscreenIfDue();
  if (watching_.on()) watching_.actOnKeys();
  if (skipping_) return;  // no key arrives while skipping
  if (pointerShown_ && t >= hidePointerAt_) {
    SDL_ShowCursor(SDL_DISABLE);
    pointerShown_ = false;
  }
  if (!flash_.empty()) refreshNotice();
  input_->emitDueRepeats();
}

bool SdlPlatform::mayPass(int64_t step, bool crossing, Steady::time_point t) {
  if (gate_.ending()) return true;  // to the next tick at once, where the program ends
  if (!watching_.on()) return pacer_.dueAt(step) <= t;
  bool seekEnded = false;
  const bool may = watching_.mayPass(step, crossing, t, seekEnded);
  if (seekEnded) present();
  return may;
}

Steady::time_point SdlPlatform::sleepUntil(Steady::time_point deadline) {
  const auto left = deadline - Steady::now();
  if (left <= Steady::duration::zero()) return Steady::now();
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  // The event stays queued, to be looked at after the ticks slept through.
  SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(ms, INT_MAX)));
  return Steady::now();
}

Steady::time_point SdlPlatform::nextDue(int64_t until) const {
  auto due = Steady::now() + kLongestSleep;
  if (!paused_ && !watching_.paused()) {
    if (until != kForever) due = std::min(due, pacer_.dueAt(until));
    // A tick start that hands keys over, or ends the program (every tick
    // start, watching a run).
    if (gate_.keysArrived() || gate_.ending() || watching_.on())
      due = std::min(due, pacer_.dueAt(gate_.nextBoundary()));
  }
  if (const auto repeat = input_->nextRepeatNanos())
    due = std::min(due, clock_.steadyAtNanos(*repeat));
  if (pointerShown_) due = std::min(due, hidePointerAt_);
  if (watching_.on() && watching_.overlayUntil() > Steady::now())
    due = std::min(due, watching_.overlayUntil());
  if (flipWanted_) due = std::min(due, lastFlip_ + kOneFrame);
  if (!flash_.empty()) due = std::min(due, flashUntil_);
  return due;
}

// The one wait loop: the time passes as far as the real clock has come,
// the picture is shown, and the process sleeps until an event or the next
// moment something falls due. Ticks due by the moment a sleep ends pass
// before what woke it is looked at.
void SdlPlatform::wait(int64_t until, bool wakeOnKeyPress) {
  if (skipping_ && until == kForever) endSkipping();
  if (until == kForever) titleRunning_ = false;
  if (until == kForever && wakeOnKeyPress && playBegun_ && !closing_ && display_ != nullptr &&
      display_->mode == 13) {
    closing_ = true;
    refreshKeyHelp();
  }
  // The error screen (the text screen) is no phase of the line of keys.
  if (helpPhase_ && display_ != nullptr && display_->mode == 0) {
    helpPhase_.reset();
    refreshKeyHelp();
  }
  const TickGate::Wait w = gate_.begin(until, wakeOnKeyPress);
  const auto passTo = [&](Steady::time_point t) {
    return gate_.advance(w,
                         [&](int64_t step, bool crossing) { return mayPass(step, crossing, t); });
  };
  // Keys that came while the game worked came in the tick it worked in: they
  // are looked at before the ticks the real clock has already brought pass,
  // so that they enter at the next tick's start however long the work took.
  pollEvents();
  // Nothing draws on the screen while the game waits: it is looked at once,
  // and drawn again only when the window needs it.
  bool looked = false;
  for (;;) {
    if (skipping_) {
      // Tab arrived before or during this wait: the rest of it is virtual,
      // taking no time and showing nothing.
      gate_.advance(w, [](int64_t, bool) { return true; });
      return;
    }
    // Closing plays on to the end of the tick, where it ends the game.
    if (paused_ && gate_.ending()) setPaused(false);
    if (!paused_) {
      const auto behind = Steady::now() - pacer_.dueAt(gate_.now());
      if (behind > kMostLag && !watching_.paused() && !watching_.seeking()) pacer_.holdBack(behind);
      if (passTo(Steady::now())) return;
    }
    if (watching_.on()) presenter_->setOverlay(watching_.overlay(Steady::now()));
    const bool shows = gate_.mayPresent(until) || paused_ || watching_.paused();
    if (shows && !watching_.seeking() && (!looked || presenter_->stale())) {
      present();
      looked = true;
    }
    if (!paused_ && watching_.seeking()) continue;  // on at once, showing nothing
    auto due = nextDue(until);
    if (const auto park = sound_->parkIfSilent()) due = std::min(due, *park);
    const auto woke = sleepUntil(due);
    if (!paused_ && passTo(woke)) return;
    pollEvents();
  }
}

void SdlPlatform::startWatching(std::vector<TimedKey> keys, int64_t ticks,
                                std::optional<int64_t> stopAt) {
  presenter_->setWatchKeys(shownLines(wrapKeyHelp(watchKeysLine(), kKeyHelpColumns)));
  watching_.start(std::move(keys), ticks, stopAt);
}

void SdlPlatform::startAtTickOfDay(int64_t tick) {
  gate_.startAtTickOfDay(tick);
  pacer_.anchor(gate_.now(), Steady::now());
  clock_.holdBack(Steady::now() - clock_.steadyAt(gate_.startCycle()));  // the sound's clock too
}

void SdlPlatform::restartWatching() {
  stopTones();
  gate_.restart();
  watching_.restart();
  pacer_.anchor(gate_.now(), Steady::now());
}

bool SdlPlatform::holdAtEnd() {
  watching_.holdAtEnd();
  for (;;) {
    present();
    sleepUntil(nextDue(kForever));
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
    if (WindowStopSignals::raised() || gate_.ending()) return false;
    if (const std::optional<bool> again = watching_.heldEndDecided()) return *again;
  }
}

}  // namespace vs
