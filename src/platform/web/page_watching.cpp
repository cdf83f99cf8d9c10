/*
 * Plays a recorded run on the page's canvas: the tick gate moves the game's time, the watching
 * decides whether each step may pass, and the pacer says when the next tick is due. The loop in
 * wait() passes what time it may, draws if needed, idles until the nearest deadline and then takes
 * in the page's events. Once the run is over, holdAtEnd() loops in its place, passing no time,
 * until the watcher has decided. Both loops share the notice, the band and the record of the
 * screen last shown.
 */
#include "platform/web/page_watching.h"

#include <emscripten.h>

#include <algorithm>
#include <string_view>

#include "machine/errors.h"
#include "machine/keyboard.h"
#include "platform/web/page_picture.h"
#include "platform/web/web_platform.h"

// The page's side (web_platform.cpp defines them).
extern "C" {
// Suspends the C++ while the browser runs, so a loop that waits for events has to call it.
void vs_page_idle(double ms);
// Returns 0 and leaves `out` untouched when no event is waiting.
int vs_page_next_event(vs::PageEvent* out);
void vs_page_reports(const char* what, const char* detail, double tick, double number);
}

namespace vs {

namespace {

// The longest single idle.
constexpr auto kLongestIdle = std::chrono::seconds(10);
// How often a seek looks at the page's events: each look hands the page
// back to the browser.
constexpr auto kSeekPolls = std::chrono::milliseconds(100);

// What a key of the page asks of the watching, by its `key` name.
std::optional<WatchKey> watchKeyNamed(std::string_view name) {
  struct Named {
    std::string_view name;
    WatchKey key;
  };
  static constexpr Named kNames[] = {
      {" ", WatchKey::pause},
      {"+", WatchKey::faster},
      {"=", WatchKey::faster},
      {"-", WatchKey::slower},
      {"ArrowRight", WatchKey::forward5s},
      {"ArrowLeft", WatchKey::back5s},
      {"PageUp", WatchKey::forward30s},
      {"PageDown", WatchKey::back30s},
      {"Home", WatchKey::toStart},
      {"End", WatchKey::toEnd},
      {".", WatchKey::step},
      {"Escape", WatchKey::leave},
  };
  for (const Named& n : kNames) {
    if (n.name == name) return n.key;
  }
  return std::nullopt;
}

}  // namespace

PageWatchPlatform::PageWatchPlatform(int64_t startTickOfDay,
                                     std::vector<RunWatching::TimedKey> keys, int64_t ticks,
                                     std::optional<int64_t> stopAt)
    : gate_(startTickOfDay) {
  // The callback holds `this`, so the platform must stay at one address while the gate can call
  // it.
  gate_.setOnEnter([this](int64_t tick) { watching_.enterTick(tick); });
  watching_.start(std::move(keys), ticks, stopAt);
  pacer_.anchor(gate_.now(), Steady::now());
}

void PageWatchPlatform::attach(const DisplayState& display, KeyQueue& keys) {
  display_ = &display;
  gate_.attach(keys);
  watching_.pressFirstKeys();
  shown_.invalidate();
}

void PageWatchPlatform::restartWatching() {
  gate_.restart();
  watching_.restart();
  // Comes after the gate's restart, so that the pacer pairs the run's start, not the time before
  // it, with this moment.
  pacer_.anchor(gate_.now(), Steady::now());
}

void PageWatchPlatform::showNotice(const std::string& text, std::chrono::seconds shows) {
  notice_ = text;
  noticeUntil_ = Steady::now() + shows;
  // The notice is not part of the display state, so a comparison of screens alone would not bring
  // about a redraw.
  shown_.invalidate();
}

void PageWatchPlatform::present() {
  if (display_ == nullptr) return;
  const auto t = Steady::now();
  // Emptying the text also ends its deadline; a past one would keep the loops idling for zero
  // milliseconds.
  if (!notice_.empty() && t >= noticeUntil_) notice_.clear();
  const std::optional<WatchStatus> band = watching_.overlay(t);
  presentOnPage(*display_, notice_, band, picture_);
  shown_.take(*display_);
  bandShown_ = band.has_value();
}

void PageWatchPlatform::handle(const PageEvent& e) {
  // A key held down counts once, as the browser's repeats are dropped.
  if (e.type == PageEvent::keyDown && e.repeat == 0) {
    if (const auto k = watchKeyNamed(e.name)) watching_.key(*k);
  } else if (e.type == PageEvent::seek) {
    watching_.seekTo(e.key);
  } else if (e.type == PageEvent::redraw) {
    shown_.invalidate();
  }
}

void PageWatchPlatform::pollEvents() {
  lastLook_ = Steady::now();
  PageEvent e;
  while (vs_page_next_event(&e) != 0) handle(e);
  watching_.actOnKeys();
}

bool PageWatchPlatform::mayPass(int64_t step, bool crossing, Steady::time_point t) {
  bool seekEnded = false;
  const bool may = watching_.mayPass(step, crossing, t, seekEnded);
  if (seekEnded) {
    // wait() draws nothing during a seek, so the screen reached is shown here, before the page
    // hears of it.
    present();
    vs_page_reports("watchSeek", "", static_cast<double>(gate_.tick()), 0);
  }
  return may;
}

void PageWatchPlatform::idleUntil(Steady::time_point due) {
  const auto left = std::chrono::duration<double, std::milli>(due - Steady::now()).count();
  // A deadline 3 ms past gives -3, raised to 0: the page still gets its turn.
  vs_page_idle(std::max(left, 0.0));
}

void PageWatchPlatform::wait(int64_t until, bool wakeOnKeyPress) {
  const TickGate::Wait w = gate_.begin(until, wakeOnKeyPress);
  for (;;) {
    const auto t = Steady::now();
    if (gate_.advance(w, [&](int64_t step, bool crossing) { return mayPass(step, crossing, t); }))
      return;
    if (watching_.seeking()) {
      // On at once, showing nothing; the page's events now and then.
      if (t - lastLook_ >= kSeekPolls) {
        vs_page_idle(0);
        pollEvents();
      }
      continue;
    }
    const bool band = watching_.overlay(t).has_value();
    // `bandShown_` brings one more drawing after the band has gone, which wipes it off the canvas.
    if (shown_.differs(*display_) || band || bandShown_ ||
        (!notice_.empty() && t >= noticeUntil_)) {
      present();
    }
    auto due = t + kLongestIdle;
    // While paused no tick falls due.
    if (!watching_.paused()) due = std::min(due, pacer_.dueAt(gate_.nextBoundary()));
    if (band)
      due = std::min(due, std::min(watching_.overlayUntil(), t + std::chrono::milliseconds(50)));
    if (!notice_.empty()) due = std::min(due, noticeUntil_);
    idleUntil(due);
    pollEvents();
  }
}

bool PageWatchPlatform::holdAtEnd() {
  watching_.holdAtEnd();
  for (;;) {
    present();
    const auto t = Steady::now();
    auto due = t + kLongestIdle;
    if (watching_.overlay(t)) due = std::min(due, t + std::chrono::milliseconds(50));
    if (!notice_.empty()) due = std::min(due, noticeUntil_);
    idleUntil(due);
    // Drained without pollEvents(), so actOnKeys() is not run here; heldEndDecided() gives the
    // outcome.
    PageEvent e;
    while (vs_page_next_event(&e) != 0) handle(e);
    if (const auto decided = watching_.heldEndDecided()) return *decided;
  }
}

}  // namespace vs
