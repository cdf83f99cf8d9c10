// Watching a recorded run in the page: the game on the tick gate, paced by
// the page's clock at the speed the watcher chose, its keys from the run
// (run_watching.h, as the window watches). The page's keys steer it as the
// window's do: Space pauses, + and - change the speed, Right, Left, PgUp,
// PgDn, Home and End seek, "." goes one tick on while paused, Esc leaves;
// on touch, the scrubber seeks (PageEvent::seek). The picture shows the
// watching's band over it. A watched run makes no sound.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/display_state.h"
#include "machine/platform.h"
#include "platform/shared/pacer.h"
#include "platform/shared/run_watching.h"
#include "platform/shared/shown_screen.h"
#include "platform/shared/tick_gate.h"

namespace vs {

struct PageEvent;

class PageWatchPlatform : public Platform {
 public:
  using Steady = std::chrono::steady_clock;

  // The run starts at the start of tick of day `startTickOfDay`; `keys`,
  // `ticks` and `stopAt` as RunWatching::start takes them.
  PageWatchPlatform(int64_t startTickOfDay, std::vector<RunWatching::TimedKey> keys, int64_t ticks,
                    std::optional<int64_t> stopAt);

  void attach(const DisplayState& display, KeyQueue& keys) override;
  int64_t now() override { return gate_.now(); }
  // Ends the program (ProgramExit) when the watcher leaves or seeks back.
  void wait(int64_t until, bool wakeOnKeyPress) override;
  void pollEvents() override;
  void queueTone(int, int64_t, int64_t) override {}
  void stopTones() override {}

  int64_t tick() const { return gate_.tick(); }
  // As the time passes from one tick to the next, with the tick that ended.
  void setTickListener(std::function<void(int64_t)> f) { gate_.setTickListener(std::move(f)); }
  // After a seek backwards: the game starts again from the run's start.
  void restartWatching();
  // At the run's end its last screen stays until Esc or a seek back: true
  // when the game is to start again.
  bool holdAtEnd();
  // A line over the picture for a few seconds.
  void showNotice(const std::string& text, std::chrono::seconds shows);

 private:
  void handle(const PageEvent& e);
  void present();
  bool mayPass(int64_t step, bool crossing, Steady::time_point t);
  void idleUntil(Steady::time_point due);

  TickGate gate_;
  Pacer pacer_;
  RunWatching watching_{gate_, pacer_};
  const DisplayState* display_ = nullptr;
  ShownScreen shown_;
  std::vector<uint32_t> picture_;
  bool bandShown_ = false;  // the band was over the picture last shown
  std::string notice_;
  Steady::time_point noticeUntil_{};
  Steady::time_point lastLook_{};
};

}  // namespace vs
