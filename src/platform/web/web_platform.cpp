#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "machine/errors.h"
#include "machine/keyboard.h"
#include "platform/shared/key_help.h"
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

namespace vs {

static_assert(offsetof(PageEvent, name) == 16);

namespace {

using Steady = GameClock::Steady;

// The longest single idle; the loop goes round and idles again.
constexpr auto kLongestIdle = std::chrono::seconds(10);
// The game's time falls behind the real clock by no more than this, as in
// the window; a longer stall (the browser busy, the page in the background)
// is not caught up at speed afterwards: the game goes on from where it stood.
constexpr auto kMostLag = std::chrono::milliseconds(250);
// How long a notice of the moment (sound, screenshot) shows.
constexpr auto kFlashShows = std::chrono::milliseconds(1500);
constexpr int kVolumeSteps = 10;

// The steady clock's reading in nanoseconds: the key repeats' scale.
int64_t steadyNanos(Steady::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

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

bool WebPlatform::startNextAt(int64_t tickOfDay) {
  if (tickOfDay < 0 || tickOfDay >= kTicksPerDay) return false;
  nextStartTick_ = tickOfDay;
  return true;
}

void WebPlatform::startRun(bool skipTitle) {
  // The clock goes back to the start of the tick it is in: the run starts
  // there, and its first picture need not wait for the next tick. Nothing of
  // the last game is left on the gate (no key, no end asked for); its
  // listeners stay. A run at a set tick sets the clock to it; the run after
  // it reads the time of day again.
  if (clockSet_) clock_ = GameClock();
  clockSet_ = nextStartTick_.has_value();
  skipTitle = skipTitle || clockSet_;
  gate_.startAnew(nextStartTick_.value_or(clock_.now() / kCyclesPerTick));
  nextStartTick_.reset();
  clock_.holdBack(Steady::now() - clock_.steadyAt(gate_.startCycle()));
  repeater_.releaseAll();
  titleRunning_ = true;
  skipping_ = skipTitle;
  played_ = closing_ = ended_ = playAgain_ = false;
  score_ = 0;
  invalidate();
}

void WebPlatform::attach(const DisplayState& display, KeyQueue& keys) {
  display_ = &display;
  gate_.attach(keys);
  volume_ = std::clamp(vs_page_setting("volume"), 0, kVolumeSteps);
  muted_ = vs_page_setting("muted") != 0;
  vs_page_sound(volume_, muted_ ? 1 : 0, paused_ ? 1 : 0);
  vs_page_reports("start", "", static_cast<double>(gate_.startTickOfDay()), 0);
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
  redrawWanted_ = false;
}

void WebPlatform::invalidate() {
  shown_.invalidate();
  redrawWanted_ = true;
}

void WebPlatform::flash(const std::string& text) {
  flash_ = text;
  flashUntil_ = Steady::now() + kFlashShows;
  refreshNotice();
}

void WebPlatform::refreshNotice() {
  if (!flash_.empty() && Steady::now() >= flashUntil_) flash_.clear();
  const std::string notice = !flash_.empty() ? flash_ : paused_ ? pausedNotice() : "";
  if (notice == notice_) return;
  notice_ = notice;
  invalidate();
}

void WebPlatform::setPaused(bool on) {
  if (on == paused_ || skipping_) return;
  paused_ = on;
  if (on) {
    pausedAt_ = Steady::now();
    repeater_.releaseAll();
  } else {
    // The pause took none of the game's time, nor the sound's.
    clock_.holdBack(Steady::now() - pausedAt_);
  }
  vs_page_sound(volume_, muted_ ? 1 : 0, on ? 1 : 0);
  report(on ? "paused" : "resumed", "");
  refreshNotice();
}

void WebPlatform::changeVolume(int step) {
  volume_ = std::clamp(volume_ + step, 0, kVolumeSteps);
  muted_ = false;
  vs_page_sound(volume_, 0, paused_ ? 1 : 0);
  flash(volumeNotice(volume_, kVolumeSteps, muted_));
}

void WebPlatform::toggleMute() {
  muted_ = !muted_;
  vs_page_sound(volume_, muted_ ? 1 : 0, paused_ ? 1 : 0);
  flash(muteNotice(muted_));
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
  // From the closing screen the game ends as its time enters the next tick,
  // as it would end by Enter.
  if (closing_) gate_.endAtNextTick(EndReason::kGameOver);
}

void WebPlatform::startSkipping() {
  skipping_ = true;
  repeater_.releaseAll();
  stopTones();
}

void WebPlatform::endSkipping() {
  // The real clock carries on from where the skipped stretch took the game.
  clock_.holdBack(Steady::now() - clock_.steadyAt(gate_.now()));
  skipping_ = false;
  invalidate();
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
    startSkipping();
  } else {
    return paused_;  // while paused no key reaches the game
  }
  return true;
}

void WebPlatform::handleKeyDown(const PageEvent& e) {
  // The page makes its own repeats; the browser's are ignored. After a
  // game's end no key of the game enters.
  if (e.repeat != 0 || gate_.keys() == nullptr) return;
  if (takeOwnKey(e) || ended_) return;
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
  // The entry as a number: its character code, or 256 times its scan code.
  enterKey(*entry, "key", e.name,
           entry->code != 0 ? static_cast<uint8_t>(entry->code)
                            : 256 * static_cast<uint8_t>(entry->scan));
  repeater_.press(e.key, *entry, steadyNanos(Steady::now()));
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
      invalidate();
      break;
    case PageEvent::playAgain:
      if (closing_ || ended_) askToPlayAgain();
      break;
    case PageEvent::playAt:
      if ((closing_ || ended_) && startNextAt(e.key)) askToPlayAgain();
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
  if (gate_.keys() != nullptr && !skipping_ && !paused_ && !ended_) {
    repeater_.emitDue(steadyNanos(Steady::now()),
                      [this](KeyEntry k) { enterKey(k, "repeat", "", 0); });
  }
}

void WebPlatform::enterKey(KeyEntry entry, const char* what, const char* name, int number) {
  // It enters the game's queue as the game's time enters the next tick,
  // whether the game waits or works (its time stands still while it
  // works): so the page tells of it with that tick, the tick a run replayed
  // presses it at.
  gate_.arrive(entry);
  reportAt(gate_.tick() + 1, what, name, number);
}

void WebPlatform::waitToPlayAgain() {
  for (;;) {
    pollEvents();
    if (playAgain_) return;
    if (display_ != nullptr && shown_.differs(*display_)) present();
    idle(kForever);
  }
}

bool WebPlatform::mayPass(int64_t step) const {
  return gate_.ending() || clock_.steadyAt(step) <= Steady::now();
}

void WebPlatform::idle(int64_t until) {
  const auto t = Steady::now();
  auto due = t + kLongestIdle;
  if (!paused_) {
    if (until != kForever) due = std::min(due, clock_.steadyAt(until));
    // A tick start that hands keys over, or ends the program.
    if (gate_.keysArrived() || gate_.ending())
      due = std::min(due, clock_.steadyAt(gate_.nextBoundary()));
  }
  if (const auto repeat = repeater_.nextDue())
    due = std::min(due, Steady::time_point(std::chrono::duration_cast<Steady::duration>(
                            std::chrono::nanoseconds(*repeat))));
  if (!flash_.empty()) due = std::min(due, flashUntil_);
  const double ms = std::chrono::duration<double, std::milli>(due - t).count();
  vs_page_idle(std::max(ms, 0.0));
}

// The one wait loop, as the window's: the time passes as far as the real
// clock has come, the picture is shown, and the page is handed back to the
// browser until an event or the next moment something falls due. Ticks due
// by the moment an idle ends pass before what woke it is looked at.
void WebPlatform::wait(int64_t until, bool wakeOnKeyPress) {
  if (until == kForever) {
    titleRunning_ = false;
    if (skipping_) endSkipping();  // the banner
    if (played_ && wakeOnKeyPress && !closing_) {
      closing_ = true;
      report("closing", "", score_);
    }
  }
  const TickGate::Wait w = gate_.begin(until, wakeOnKeyPress);
  const auto passOn = [&] {
    return gate_.advance(w, [this](int64_t step, bool) { return mayPass(step); });
  };
  // The screen is looked at once a wait (the game draws nothing while it
  // waits), and drawn again only when the canvas needs it.
  bool looked = false;
  for (;;) {
    if (skipping_) {
      // Tab came before or during this wait: the rest of it is virtual,
      // taking no time and showing nothing; keys wait for the banner.
      pollEvents();
      gate_.advance(w, [](int64_t, bool) { return true; });
      return;
    }
    if (paused_ && gate_.ending()) setPaused(false);
    if (!paused_) {
      const auto behind = Steady::now() - clock_.steadyAt(gate_.now());
      if (behind > kMostLag) clock_.holdBack(behind);
      if (passOn()) return;
    }
    if (display_ != nullptr && (gate_.mayPresent(until) || paused_) && (!looked || redrawWanted_)) {
      if (shown_.differs(*display_)) present();
      looked = true;
    }
    idle(until);
    if (!paused_ && passOn()) return;
    pollEvents();
  }
}

}  // namespace vs
