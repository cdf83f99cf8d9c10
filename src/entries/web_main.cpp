// The game in the browser's page. The page starts it at the player's first
// key or click; the page's script is told of the title's phases, the key
// waits, the doors, play, the closing screen and the end, which it shows and
// the tests read, and of each key, which it keeps as the game's run. After a game's end the player
// may play again, as often as wanted, without the title and without reloading the page. A daily
// challenge's game starts at the tick of day the page names (--start-tick N).
#include <charconv>
#include <cstring>
#include <string>

#include "entries/page_runs.h"
#include "frame/context.h"
#include "game/game.h"
#include "platform/web/web_platform.h"

namespace {

class PageReports : public vs::GameObserver {
 public:
  explicit PageReports(vs::WebPlatform& p) : platform_(p) {}
  void titlePhaseBegins(const vs::Context&, const char* phase) override { report("title", phase); }
  void keyWaitBegins(const vs::Machine&) override { report("waitKey", ""); }
  void doorsFrameEnds(const vs::Context&, const char* mode, int16_t, int16_t) override {
    if (std::strcmp(mode, lastDoors_) != 0) report("doors", mode);
    lastDoors_ = mode;
  }
  void frameEnds(const vs::Context& ctx, int16_t, int16_t) override {
    if (!playing_) {
      report("play", "");
      platform_.playBegins();
    }
    playing_ = true;
    platform_.noteScore(ctx.world.score);
    // The key this frame of play took, as its code (256 times the scan code
    // for a key without one).
    const std::string& key = ctx.world.keyPressed;
    if (!key.empty()) {
      const int number = key[0] != '\0' ? static_cast<uint8_t>(key[0])
                                        : 256 * static_cast<uint8_t>(key.size() > 1 ? key[1] : 0);
      platform_.report("frameKey", "", number);
    }
  }
  void report(const char* what, const char* detail) { platform_.report(what, detail); }

 private:
  vs::WebPlatform& platform_;
  const char* lastDoors_ = "";
  bool playing_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // The page watches a recorded run so (a link's, a file's).
  if (argc == 3 && std::strcmp(argv[1], "--watch") == 0) return vs::watchRunInPage(argv[2]);
  vs::WebPlatform platform;
  // The page starts a daily challenge's game so: at the start of that tick of
  // day, its title skipped.
  if (argc == 3 && std::strcmp(argv[1], "--start-tick") == 0) {
    int64_t tick = -1;
    const char* end = argv[2] + std::strlen(argv[2]);
    if (std::from_chars(argv[2], end, tick).ptr != end || !platform.startNextAt(tick)) return 2;
  }
  vs::reportRunKeys(platform);
  for (bool again = false;; again = true) {
    platform.startRun(again);
    PageReports reports(platform);
    vs::Context ctx(platform, &reports);
    const int status = vs::runProgram(ctx);
    platform.stopTones();
    // Where play left the ship, and the score: for the tests to compare runs.
    const std::string course = std::to_string(ctx.world.shipX) + " " +
                               std::to_string(ctx.world.shipY) + " " +
                               std::to_string(ctx.world.score);
    platform.report("course", course.c_str());
    platform.reportEnd(vs::endReasonText(ctx.endReason), status);
    if (!platform.playAgainAsked()) platform.waitToPlayAgain();
  }
}
