#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <string_view>

#include "display/keyboard.h"
#include "platform/shared/key_text.h"
#include "platform/shared/picture.h"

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
       int stageHeight),
      {
        VsPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, x, y, w, h,
                       stageWidth, stageHeight);
      });
EM_JS(void, vs_page_tone, (int frequency, double start, double end),
      { VsPage.tone(frequency, start, end); });
EM_JS(void, vs_page_stop_tones, (), { VsPage.stopTones(); });
EM_JS(void, vs_page_reports, (const char* what, const char* detail, double tick, double number),
      { VsPage.reports(UTF8ToString(what), UTF8ToString(detail), tick, number); });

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
  vs_page_reports("end", screen, static_cast<double>(tick()), status);
}

void WebPlatform::startAtNextTick() {
  const int64_t next = (now() / kCyclesPerTick + 1) * kCyclesPerTick;
  while (now() < next) {
    pollEvents();  // the starting key's release, which would end every idle at once
    const int64_t left = nanosAtCycles(next) - nanosNow();
    vs_page_idle(static_cast<double>(std::max<int64_t>(left, 0)) / 1e6);
  }
  startTick_ = now() / kCyclesPerTick;
}

void WebPlatform::attach(const DisplayState& display, KeyQueue& keys) {
  display_ = &display;
  keys_ = &keys;
  vs_page_reports("start", "", static_cast<double>(startTick_), 0);
}

void WebPlatform::queueTone(int frequency, int64_t start, int64_t end) {
  vs_page_tone(frequency, static_cast<double>(start), static_cast<double>(end));
}

void WebPlatform::stopTones() {
  vs_page_stop_tones();
}

void WebPlatform::present() {
  const PictureSize size = pictureSize(*display_);
  if (size.width <= 0 || size.height <= 0) return;
  picture_.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  renderPicture(*display_, picture_.data());
  // 0xAARRGGBB words to the canvas's bytes R, G, B, A.
  for (uint32_t& p : picture_) {
    p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
  }
  const PictureLayout l = layoutPicture(vs_page_canvas_width(), vs_page_canvas_height(), size);
  vs_page_present(reinterpret_cast<const uint8_t*>(picture_.data()), size.width, size.height, l.x,
                  l.y, l.width, l.height, l.stageWidth, l.stageHeight);

  shown_.take(*display_);
}

void WebPlatform::presentIfChanged(int64_t until) {
  if (display_ == nullptr) return;
  if (!shown_.differs(*display_)) return;
  if (until != kForever && nanosNow() + kTooShortToPresent > nanosAtCycles(until)) return;
  present();
}

void WebPlatform::handleKeyDown(const PageEvent& e) {
  // The page makes its own repeats; the browser's are ignored.
  if (e.repeat != 0 || keys_ == nullptr) return;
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
                             : 256 * static_cast<uint8_t>(entry->scan));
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
      repeater_.releaseAll();
      break;
    case PageEvent::redraw:
      shown_.invalidate();
      break;
    default:
      break;
  }
}

void WebPlatform::pollEvents() {
  PageEvent e;
  while (vs_page_next_event(&e) != 0) handle(e);
  if (keys_ != nullptr) {
    repeater_.emitDue(nanosNow(), [this](KeyEntry k) {
      keys_->press(k);
      reportKey("repeat", "", 0);
    });
  }
}

void WebPlatform::reportKey(const char* what, const char* name, int number) {
  // A key that comes during a wait for a moment is seen by the game from
  // the first tick that begins at or after that moment (the frame's next
  // look at the keys), as a key pressed at the start of that tick on virtual
  // time; one that ends a wait for keys, or comes outside a wait, at once.
  const int64_t seen = waitUntil_ != 0 && !waitWakesOnKey_
                           ? (waitUntil_ + kCyclesPerTick - 1) / kCyclesPerTick - startTick_
                           : tick();
  reportAt(seen, what, name, number);
}

void WebPlatform::wait(int64_t until, bool wakeOnKeyPress) {
  const uint64_t pressesBefore = keys_ != nullptr ? keys_->presses() : 0;
  waitUntil_ = until == kForever ? 0 : until;
  waitWakesOnKey_ = wakeOnKeyPress;
  const auto done = [this] { waitUntil_ = 0; };
  const int64_t deadline = until == kForever ? 0 : nanosAtCycles(until);
  for (;;) {
    pollEvents();
    if (wakeOnKeyPress && keys_ != nullptr && keys_->presses() != pressesBefore) return done();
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
    // What was held back is given back out of the time to spare.
    const int64_t giveBack = std::min(heldBackNanos_, (wake - t) / 2);
    heldBackNanos_ -= giveBack;
    vs_page_idle(static_cast<double>(std::max<int64_t>(wake - t - giveBack, 0)) / 1e6);
  }
}

}  // namespace vs
