#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "machine/errors.h"
#include "machine/keyboard.h"
#include "platform/shared/key_text.h"
#include "platform/web/page_picture.h"

// The page's side, in page.js: the global VsPage.
EM_ASYNC_JS(void, vs_page_idle, (double ms), { await VsPage.idle(ms); });
EM_JS(int, vs_page_next_event, (vs::PageEvent * out), {
  const e = VsPage.nextEvent();
  if (!e) return 0;
  HEAP32[(out >> 2) + 0] = e.type;
  HEAP32[(out >> 2) + 1] = e.key;
  HEAP32[(out >> 2) + 2] = e.ctrl ? 1 : 0;
  HEAP32[(out >> 2) + 3] = e.repeat ? 1 : 0;
  stringToUTF8(e.name || "", out + 16, 24);
  return 1;
});
EM_JS(int, vs_page_canvas_width, (), { return VsPage.canvasWidth(); });
EM_JS(int, vs_page_canvas_height, (), { return VsPage.canvasHeight(); });
EM_JS(void, vs_page_present,
      (const uint8_t* rgba, int width, int height, int x, int y, int w, int h, int stageWidth,
       int stageHeight, const uint8_t* notice, int noticeWidth, int noticeHeight, int noticeX,
       int noticeY),
      {
        VsPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, x, y, w, h,
                       stageWidth, stageHeight,
                       noticeWidth > 0
                           ? HEAPU8.subarray(notice, notice + noticeWidth * noticeHeight * 4)
                           : null,
                       noticeWidth, noticeHeight, noticeX, noticeY);
      });
EM_JS(void, vs_page_tone, (int frequency, double start, double end),
      { VsPage.tone(frequency, start, end); });
EM_JS(void, vs_page_stop_tones, (), { VsPage.stopTones(); });
EM_JS(void, vs_page_reports, (const char* what, const char* detail, double tick, double number),
      { VsPage.reports(UTF8ToString(what), UTF8ToString(detail), tick, number); });
EM_JS(int, vs_page_setting, (const char* name), { return VsPage.setting(UTF8ToString(name)); });
EM_JS(void, vs_page_sound, (int volume, int muted, int held),
      { VsPage.sound(volume, Boolean(muted), Boolean(held)); });
// Saves the picture last shown as a PNG download; its file's name, or an
// empty one when it cannot.
EM_JS(void, vs_page_screenshot, (char* name, int size),
      { stringToUTF8(VsPage.screenshot(), name, size); });

// The page's help, in one place: the one line of keys, the closing screen's
// line, and the whole list of keys (the game's, then the page's own).
extern "C" EMSCRIPTEN_KEEPALIVE const char* vs_key_help(int which) {
  switch (which) {
    case 0:
      return "Arrows turn and thrust \xC2\xB7 Space fires \xC2\xB7 P pauses \xC2\xB7 Esc ends "
             "\xC2\xB7 any key starts";
    case 1:
      return "Enter leaves \xC2\xB7 N plays again";
    default:
      return "Left, Right\tturn (each press adds to the turning speed)\n"
             "Up, Down\tthrust forward, backward (and damp the turning)\n"
             "Space\tfire\n"
             "Esc\tend play at once\n"
             "Enter\tcut the title's flame short; leave the closing screen\n"
             "any key\topen the doors at the level banner; leave the error screen\n"
             "P or Pause\tpause, and play on (losing the keyboard or minimising pauses too)\n"
             "Tab\tduring the title: skip to the level's banner at once\n"
             "M\tsound off, on\n"
             "-, +\tvolume down, up, in ten steps\n"
             "F12\tscreenshot\n"
             "F11 or Alt+Enter\tfullscreen, and back\n"
             "N\tat the closing screen: play again";
  }
}

namespace vs {

static_assert(offsetof(PageEvent, name) == 16);

namespace {

// A wait this short never presents: it is one tone waiting for the one
// before, which must follow without a gap.
constexpr int64_t kTooShortToPresent = 4'000'000;  // ns
// The longest single idle; the loop goes round and idles again.
constexpr int64_t kLongestIdle = 10 * kNanosPerSecond;
// The most the game's time is held back behind the clock: one tick.
constexpr int64_t kMostHeldBack = kCyclesPerTick * kNanosPerSecond / kTimerHz;
// How long a notice of the moment (sound, screenshot) shows.
constexpr int64_t kFlashShows = 1'500'000'000;  // ns
constexpr int kVolumeSteps = 10;
constexpr const char* kPausedNotice = "PAUSED - press P to play on";

// The browser's names (KeyboardEvent.key) of the keys whose entry is fixed.
std::optional<FixedKey> fixedKeyNamed(std::string_view name) {
  struct Named {
    std::string_view name;
    FixedKey key;
  };
  static constexpr Named kNames[] = {
      {"Enter", FixedKey::enter},       {"Escape", FixedKey::escape},
      {" ", FixedKey::space},           {"Backspace", FixedKey::backspace},
      {"Tab", FixedKey::tab},           {"ArrowUp", FixedKey::up},
      {"ArrowDown", FixedKey::down},    {"ArrowLeft", FixedKey::left},
      {"ArrowRight", FixedKey::right},  {"Home", FixedKey::home},
      {"End", FixedKey::end},           {"PageUp", FixedKey::pageUp},
      {"PageDown", FixedKey::pageDown}, {"Insert", FixedKey::insert},
      {"Delete", FixedKey::del},        {"F12", FixedKey::f12},
  };
  for (const Named& n : kNames) {
    if (n.name == name) return n.key;
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int f = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      f = f * 10 + (c - '0');
    }
    if (f >= 1 && f <= 10) return static_cast<FixedKey>(static_cast<int>(FixedKey::f1) + f - 1);
  }
  return std::nullopt;
}

}  // namespace

void WebPlatform::report(const char* what, const char* detail, int number) {
  reportAt(tick(), what, detail, number);
}

void WebPlatform::reportAt(int64_t runTick, const char* what, const char* detail, int number) {
  vs_page_reports(what, detail, static_cast<double>(runTick), number);
}

void WebPlatform::reportEnd(const char* screen, int status) {
  closing_ = false;
  ended_ = true;
  vs_page_reports("end", screen, static_cast<double>(tick()), status);
}

void WebPlatform::startRun(bool skipTitle) {
  // The clock goes back to the start of the tick it is in: the run starts
  // there, and its first picture need not wait for the next tick.
  heldBackNanos_ = 0;
  const int64_t tickStart = clock_.now() / kCyclesPerTick * kCyclesPerTick;
  clock_.holdBack(std::chrono::nanoseconds(clock_.nanosNow() - nanosAtCycles(tickStart)));
  startTick_ = tickStart / kCyclesPerTick;
  repeater_.releaseAll();
  titleRunning_ = true;
  skipping_ = skipTitle;
  skipNow_ = tickStart;
  played_ = closing_ = ended_ = playAgain_ = false;
  score_ = 0;
  shown_.invalidate();
}

void WebPlatform::attach(const DisplayState& display, KeyQueue& keys) {
  display_ = &display;
  keys_ = &keys;
  volume_ = std::clamp(vs_page_setting("volume"), 0, kVolumeSteps);
  muted_ = vs_page_setting("muted") != 0;
  vs_page_sound(volume_, muted_ ? 1 : 0, paused_ ? 1 : 0);
  vs_page_reports("start", "", static_cast<double>(startTick_), 0);
}

void WebPlatform::queueTone(int frequency, int64_t start, int64_t end) {
  if (skipping_) return;
  vs_page_tone(frequency, static_cast<double>(start), static_cast<double>(end));
}

void WebPlatform::stopTones() {
  vs_page_stop_tones();
}

void WebPlatform::present() {
  presentOnPage(*display_, notice_, std::nullopt, picture_);
  shown_.take(*display_);
}

void WebPlatform::presentIfChanged(int64_t until) {
  if (display_ == nullptr) return;
  if (!shown_.differs(*display_)) return;
  if (until != kForever && nanosNow() + kTooShortToPresent > nanosAtCycles(until)) return;
  present();
}

void WebPlatform::flash(const std::string& text) {
  flash_ = text;
  flashUntilNanos_ = clock_.nanosNow() + kFlashShows;
  refreshNotice();
}

void WebPlatform::refreshNotice() {
  if (!flash_.empty() && clock_.nanosNow() >= flashUntilNanos_) flash_.clear();
  const std::string notice = !flash_.empty() ? flash_ : paused_ ? kPausedNotice : "";
  if (notice == notice_) return;
  notice_ = notice;
  shown_.invalidate();
}

void WebPlatform::setPaused(bool on) {
  if (on == paused_ || skipping_) return;
  paused_ = on;
  if (on) {
    pausedAtNanos_ = clock_.nanosNow();
    repeater_.releaseAll();
  } else {
    // The pause took none of the game's time, nor the sound's.
    clock_.holdBack(std::chrono::nanoseconds(clock_.nanosNow() - pausedAtNanos_));
  }
  vs_page_sound(volume_, muted_ ? 1 : 0, on ? 1 : 0);
  report(on ? "paused" : "resumed", "");
  refreshNotice();
}

void WebPlatform::changeVolume(int step) {
  volume_ = std::clamp(volume_ + step, 0, kVolumeSteps);
  muted_ = false;
  vs_page_sound(volume_, 0, paused_ ? 1 : 0);
  flash("Volume " + std::to_string(volume_) + "/" + std::to_string(kVolumeSteps));
}

void WebPlatform::toggleMute() {
  muted_ = !muted_;
  vs_page_sound(volume_, muted_ ? 1 : 0, paused_ ? 1 : 0);
  flash(muted_ ? "Sound off - M turns it on" : "Sound on");
}

void WebPlatform::takeScreenshot() {
  char name[96] = {};
  vs_page_screenshot(name, sizeof name);
  if (name[0] == '\0') {
    flash("No screenshot: the picture cannot be saved");
    return;
  }
  flash(std::string("Saved ") + name);
}

void WebPlatform::askToPlayAgain() {
  playAgain_ = true;
  setPaused(false);  // the new game starts at once
  // From the closing screen the game ends here, as Enter would end it.
  if (closing_) throw ProgramExit{0, EndReason::kGameOver};
}

// The keys the page keeps for itself, as the window keeps them: pause,
// sound, screenshot, skipping the title, and play again. Letters only when
// they type small letters: the capitals belong to the game.
bool WebPlatform::takeOwnKey(const PageEvent& e) {
  const std::string_view name(e.name);
  const bool plain = e.ctrl == 0;
  if (skipping_) return true;  // skipping on virtual time: every key waits for the banner
  if (plain && (closing_ || ended_) && name == "n") {
    askToPlayAgain();
  } else if (name == "Pause" || (plain && name == "p")) {
    setPaused(!paused_);
  } else if (plain && name == "m") {
    toggleMute();
  } else if (plain && name == "-") {
    changeVolume(-1);
  } else if (plain && (name == "+" || name == "=")) {
    changeVolume(+1);
  } else if (name == "F12") {
    takeScreenshot();
  } else if (plain && name == "Tab" && titleRunning_ && !paused_) {
    skipping_ = true;
    skipNow_ = cyclesAtNanos(nanosNow());
    repeater_.releaseAll();
    stopTones();
  } else {
    return paused_;  // while paused no key reaches the game
  }
  return true;
}

void WebPlatform::handleKeyDown(const PageEvent& e) {
  // The page makes its own repeats; the browser's are ignored.
  if (e.repeat != 0 || keys_ == nullptr) return;
  if (takeOwnKey(e)) return;
  const std::string_view name(e.name);
  std::optional<KeyEntry> entry;
  if (const auto fixed = fixedKeyNamed(name)) {
    entry = entryOf(*fixed);
  } else if (e.ctrl != 0 && name.size() == 1 &&
             ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
    entry = controlEntry(static_cast<char>(name[0] | 0x20));
  } else if (e.ctrl == 0 && e.name[0] != '\0') {
    // A key that types one character enters it; names of other keys
    // ("Shift", "Dead", "CapsLock", ...) are longer than one character.
    const char* p = e.name;
    nextCodePoint(p);
    if (*p == '\0') forEachTextEntry(e.name, [&](KeyEntry k) { entry = k; });
  }
  if (!entry) return;
  repeater_.releaseAll();  // the key pressed last is the one that repeats
  keys_->press(*entry);
  // The entry as a number: its character code, or 256 times its scan code.
  reportKey("key", e.name,
            entry->code != 0 ? static_cast<uint8_t>(entry->code)
                             : 256 * static_cast<uint8_t>(entry->scan),
            *entry);
  repeater_.press(e.key, *entry, nanosNow());
}

void WebPlatform::handle(const PageEvent& e) {
  switch (e.type) {
    case PageEvent::keyDown:
      handleKeyDown(e);
      break;
    case PageEvent::keyUp:
      repeater_.release(e.key);
      break;
    case PageEvent::blur:
      // Away from the page, the game waits; coming back, it waits for P.
      repeater_.releaseAll();
      setPaused(true);
      break;
    case PageEvent::redraw:
      shown_.invalidate();
      break;
    case PageEvent::playAgain:
      if (closing_ || ended_) askToPlayAgain();
      break;
    case PageEvent::screenshot:
      takeScreenshot();
      break;
    default:
      break;
  }
}

void WebPlatform::pollEvents() {
  PageEvent e;
  while (vs_page_next_event(&e) != 0) handle(e);
  if (!flash_.empty()) refreshNotice();
  if (keys_ != nullptr && !skipping_ && !paused_) {
    repeater_.emitDue(nanosNow(), [this](KeyEntry k) {
      keys_->press(k);
      reportKey("repeat", "", 0, k);
    });
  }
}

void WebPlatform::reportKey(const char* what, const char* name, int number, KeyEntry entry) {
  // A key that comes during a wait for a moment is seen by the game from
  // the first tick that begins at or after that moment (the frame's next
  // look at the keys), as a key pressed at the start of that tick on virtual
  // time; one that ends a wait for keys, or comes outside a wait, at once.
  const int64_t seen = waitUntil_ != 0 && !waitWakesOnKey_
                           ? (waitUntil_ + kCyclesPerTick - 1) / kCyclesPerTick - startTick_
                           : tick();
  reportAt(seen, what, name, number);
  if (keyListener_) keyListener_(seen, entry);
}

void WebPlatform::waitToPlayAgain() {
  for (;;) {
    pollEvents();
    if (playAgain_) return;
    if (display_ != nullptr && shown_.differs(*display_)) present();
    vs_page_idle(static_cast<double>(kLongestIdle) / 1e6);
  }
}

void WebPlatform::wait(int64_t until, bool wakeOnKeyPress) {
  if (until == kForever) {
    titleRunning_ = false;
    if (skipping_) {
      // The banner: the real clock carries on from where the skip took the
      // game.
      skipping_ = false;
      clock_.holdBack(std::chrono::nanoseconds(nanosNow() - nanosAtCycles(skipNow_)));
      shown_.invalidate();
    }
    if (played_ && wakeOnKeyPress && !closing_) {
      closing_ = true;
      report("closing", "", score_);
    }
  }
  const uint64_t pressesBefore = keys_ != nullptr ? keys_->presses() : 0;
  if (skipping_) {
    // Virtual time: the wait takes none, and shows nothing.
    pollEvents();
    skipNow_ = std::max(skipNow_, until);
    return;
  }
  waitUntil_ = until == kForever ? 0 : until;
  waitWakesOnKey_ = wakeOnKeyPress;
  const auto done = [this] { waitUntil_ = 0; };
  for (;;) {
    pollEvents();
    if (skipping_) {
      // Tab came during this wait: the rest of it is virtual.
      done();
      skipNow_ = std::max(skipNow_, until);
      return;
    }
    if (paused_) {
      if (display_ != nullptr && shown_.differs(*display_)) present();
      const int64_t wake = flash_.empty()
                               ? kLongestIdle
                               : std::max<int64_t>(flashUntilNanos_ - clock_.nanosNow(), 0);
      vs_page_idle(static_cast<double>(wake) / 1e6);
      continue;
    }
    if (wakeOnKeyPress && keys_ != nullptr && keys_->presses() != pressesBefore) return done();
    const int64_t deadline = until == kForever ? 0 : nanosAtCycles(until);
    if (now() >= until) {
      // Overrun: held back, so that for the game the wait ends on time.
      heldBackNanos_ += std::min(nanosNow() - deadline, kMostHeldBack - heldBackNanos_);
      return done();
    }
    presentIfChanged(until);
    const int64_t t = nanosNow();
    int64_t wake = t + kLongestIdle;
    if (until != kForever) wake = std::min(wake, deadline);
    if (const auto repeat = repeater_.nextDue()) wake = std::min(wake, *repeat);
    if (!flash_.empty()) wake = std::min(wake, t + flashUntilNanos_ - clock_.nanosNow());
    // What was held back is given back out of the time to spare.
    const int64_t giveBack = std::min(heldBackNanos_, (wake - t) / 2);
    heldBackNanos_ -= giveBack;
    vs_page_idle(static_cast<double>(std::max<int64_t>(wake - t - giveBack, 0)) / 1e6);
  }
}

}  // namespace vs
