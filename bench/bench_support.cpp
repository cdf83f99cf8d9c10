/*
 * Builds the heaviest frame of play for the benchmarks, proves that it is so, times single phases
 * of the title and runs the replay runner inside the process. A scene is first filled by
 * setBusiestFrame and then tried by checkBusiestFrame, which runs one real frame and puts the
 * scene back. Title timing works through an observer that notes when phases begin and leaves the
 * title by an exception. The replay's result is read from its standard output, which is sent to a
 * file for the length of the run.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "frame/game_observer.h"
#include "game/game.h"
#include "machine/graphics.h"
#include "machine/numbers.h"
#include "runner/replay.h"
#include "sequences/sequences.h"

namespace vs::bench {

namespace {

// `state` goes into rockState as it stands; "s4" marks a large rock and "s3" a small one.
struct RockPlace {
  int16_t x, y, velX, velY, spin;
  const char* state;
};

// Two rows of five, 120 units apart, far enough from each other, from the
// ship below them and from the shots' fan that nothing meets in the frame.
constexpr std::array<RockPlace, 10> kRocks = {{
    {170, 190, 3, -4, 37, "s4"},
    {290, 190, -5, 3, 113, "s3"},
    {410, 190, 4, 4, 251, "s4"},
    {530, 190, -3, -6, 299, "s3"},
    {650, 190, 6, 3, 73, "s4"},
    {170, 320, -4, 5, 167, "s3"},
    {290, 320, 5, -3, 211, "s4"},
    {410, 320, -6, -4, 343, "s3"},
    {530, 320, 3, 6, 19, "s4"},
    {650, 320, -3, -5, 127, "s3"},
}};

constexpr int16_t kShipX = 420, kShipY = 500;

}  // namespace

void PlayScene::setBusiestFrame() {
  WorldState& w = ctx.world;

  w.rockCount = static_cast<int16_t>(kRocks.size());
  for (size_t k = 0; k < kRocks.size(); ++k) {
    const RockPlace& r = kRocks[k];
    // The world's rocks are counted from 1, so kRocks[0] becomes rock 1.
    const size_t i = k + 1;
    w.rockState[i] = r.state;
    w.rockX[i] = r.x;
    w.rockY[i] = r.y;
    w.rockVelX[i] = r.velX;
    w.rockVelY[i] = r.velY;
    w.rockSpin[i] = r.spin;
    // One step back along the velocity, as if the rock had just moved: rock 1 at (170, 190) with
    // velocity (3, -4) was at (167, 194).
    w.rockPrevX[i] = static_cast<int16_t>(r.x - r.velX);
    w.rockPrevY[i] = static_cast<int16_t>(r.y - r.velY);
  }

  w.shipX = kShipX;
  w.shipY = kShipY;
  w.shipAngle = 37;
  w.turnRate = 3;
  w.shipVelX = 0.75f;
  w.shipVelY = -0.5f;
  shipPrevX = kShipX - 1;
  shipPrevY = kShipY;

  // A fan of ten shots from the ship, headings 300..60, at ranges 40..130:
  // all below the lower row of rocks.
  w.shotsInFlight = 10;
  w.lastShot = 10;
  for (int s = 1; s <= 10; ++s) {
    const int heading = (300 + 12 * (s - 1)) % 360;
    w.shotActive[s] = "true";
    // The sum is not wrapped at 360: shot 5 has heading 348 and angle 618, and the sine and cosine
    // tables are read at that index below.
    w.shotAngle[s] = static_cast<int16_t>(heading + 270);
    w.shotOriginX[s] = kShipX;
    w.shotOriginY[s] = kShipY;
    w.shotSpeed[s] = 5;
    w.shotRange[s] = static_cast<int16_t>(30 + 10 * s);
    // The shot's drawn place lags its range by 15: shot 1, with range 40, stands 25 units from the
    // ship.
    const Real lastRange = w.shotRange[s] - 15;
    w.shotX[s] = toInt16(kShipX + lastRange * w.cosTable[w.shotAngle[s]]);
    w.shotY[s] = toInt16(kShipY + lastRange * w.sinTable[w.shotAngle[s]]);
  }

  // An explosion whose rings are drawn this frame, and both cues.
  w.explosionActive = "true";
  w.explosionRadius = 0;
  w.explosionX = 620;
  w.explosionY = 470;
  w.fireSound = "true";
  w.hitSound = "true";

  w.score = 12345;
  // Both must still be 0 after the frame, or checkBusiestFrame rejects the scene.
  w.endCountdown = 0;
  w.rocksDestroyed = 0;
}

// Later checks overwrite `why`, so when several fail the last one is reported.
std::string PlayScene::checkBusiestFrame() {
  const FrameSnapshot before(*this);
  platform.recordTones(true);
  const size_t tonesBefore = platform.tones().size();
  runFrame(ctx, shipPrevX, shipPrevY);
  const WorldState& w = ctx.world;
  std::string why;
  if (w.rockCount != 10 || w.rocksDestroyed != 0) why = "a rock was hit";
  for (int s = 1; s <= 10; ++s) {
    if (w.shotActive[s] != "true") why = "shot " + std::to_string(s) + " ended";
  }
  if (w.shotsInFlight != 10) why = "shots in flight: " + std::to_string(w.shotsInFlight);
  if (w.energy != before.world.energy) why = "a rock touched the ship";
  if (w.explosionActive != "true") why = "the explosion ended";
  if (w.fireSound != "false" || w.hitSound != "false") why = "a cue was not played";
  // Counted as a difference, since the platform's list may already hold tones.
  if (platform.tones().size() - tonesBefore != 5) why = "not five tones";
  if (w.endCountdown != 0) why = "the level ended";
  platform.recordTones(false);
  before.restore(*this);
  return why;
}

namespace {

// Kept in the order the phases run, because a phase's end is taken as the beginning of the next
// entry.
constexpr std::array<const char*, 6> kTitlePhases = {"picture", "sparkle", "flame",
                                                     "scroll",  "greyBox", "banner"};

struct StopTitle {};

// Notes when each phase of the title begins, and stops the title at one.
class PhaseClock : public GameObserver {
 public:
  explicit PhaseClock(const char* stopAt) : stopAt_(stopAt) {}
  // The time is noted before the throw, so the phase that stops the title still gives the one
  // before it an end.
  void titlePhaseBegins(const Context&, const char* phase) override {
    for (size_t i = 0; i < kTitlePhases.size(); ++i) {
      if (std::string(phase) == kTitlePhases[i]) begun[i] = Clock::now();
    }
    if (std::string(phase) == stopAt_) throw StopTitle{};
  }
  // The extra last slot is the end of the whole title, which closes "banner".
  std::array<Clock::time_point, kTitlePhases.size() + 1> begun{};

 private:
  std::string stopAt_;
};

}  // namespace

// `stopAt` must not come before the phase that follows `timed`, or one of the two times is never
// set and the difference means nothing. An unknown `timed` gives -1.
double timeTitlePhase(Context& ctx, const char* timed, const char* stopAt, bool enterFirst) {
  PhaseClock clock(stopAt);
  GameObserver* const before = ctx.observer;
  ctx.watchWith(&clock);
  if (enterFirst) ctx.keys.press(KeyEntry{'\r', 0});
  try {
    runTitle(ctx);
    clock.begun.back() = Clock::now();
  } catch (const StopTitle&) {
  }
  // The clock is local to this call, so the context must not keep pointing at it.
  ctx.watchWith(before);
  for (size_t i = 0; i < kTitlePhases.size(); ++i) {
    if (std::string(timed) == kTitlePhases[i])
      return secondsBetween(clock.begun[i], clock.begun[i + 1]);
  }
  return -1;
}

RunnerResult runReplay(const std::string& arguments) {
  std::vector<std::string> words{"voidskimmer-replay"};
  // Arguments are split at white space alone; quotes do not hold a word together.
  std::istringstream in(arguments);
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<char*> argv;
  // These pointers reach into the strings of `words`, which must not grow or change from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // What the runner prints goes to a scratch file, read back for the tick.
  const std::string printed = "runner-output.txt";
  // Text still buffered must leave before the descriptor is switched, or it would land in the
  // scratch file.
  std::fflush(stdout);
  const int savedOut = ::dup(STDOUT_FILENO);
  const int file = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  RunnerResult r;
  r.status = replayMain(static_cast<int>(words.size()), argv.data());
  // Pushes the runner's last output into the file while standard output still leads there.
  std::fflush(stdout);
  ::dup2(savedOut, STDOUT_FILENO);
  ::close(savedOut);

  std::ifstream back(printed);
  std::string line;
  std::getline(back, line);
  long long tick = -1;
  // Only the first line is looked at; if it does not match, ticks stays -1.
  if (std::sscanf(line.c_str(), "ended at tick %lld", &tick) == 1) r.ticks = tick;
  return r;
}

}  // namespace vs::bench
