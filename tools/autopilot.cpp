// voidskimmer-autopilot: plays the game on the headless platform with a simple
// aim-and-fire pilot and prints the keys it pressed as a key script for
// voidskimmer-replay, its clock header first. Used to make replay fixtures.
//
//   voidskimmer-autopilot HH:MM:SS.hh [EVADE-DISTANCE]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "machine/keyboard.h"
#include "platform/headless/headless_platform.h"
#include "runs/key_script.h"

namespace {

using vs::HeadlessPlatform;
using vs::KeyEntry;

// Used both for the key given to the platform and for the line printed in the script, which must
// agree for a replay to match.
constexpr int64_t kBannerKeyTick = 200;

// Brings an angle into 0 up to but not including 360: -90 becomes 270 and 360 becomes 0.
double wrapDegrees(double a) {
  while (a < 0) a += 360;
  while (a >= 360) a -= 360;
  return a;
}

// Looks at the world as each frame ends and chooses at most one key for it. The key is queued on
// the platform for the next tick and noted for the script, so the game's own run loop drives the
// pilot.
class Pilot : public vs::GameObserver {
 public:
  Pilot(HeadlessPlatform& p, double evadeDistance) : platform_(p), evadeDistance_(evadeDistance) {}

  void frameEnds(const vs::Context& ctx, int16_t, int16_t) override {
    const vs::WorldState& w = ctx.world;
    ++frames_;
    if (w.shipStatus == vs::kShipDestroyed || w.endCountdown > 0) return;
    // Nearest live rock, aimed with a lead for the shot's flight.
    int best = 0;
    double bestDistance = 1e9;
    // Rocks count from 1, which leaves 0 free to mean that none was found. Between equal distances
    // the lower index wins.
    for (int i = 1; i <= w.rockCount; ++i) {
      if (w.rockState[static_cast<size_t>(i)] == "false") continue;
      const double d = std::hypot(w.rockX[static_cast<size_t>(i)] - w.shipX,
                                  w.rockY[static_cast<size_t>(i)] - w.shipY);
      if (d < bestDistance) bestDistance = d, best = i;
    }
    if (best == 0) return;
    const auto b = static_cast<size_t>(best);
    // A rock 120 away gives a flight of 10; moving at 2 across, it is aimed at 20 further along.
    const double flight = bestDistance / 12.0;
    const double tx = w.rockX[b] + w.rockVelX[b] * flight - w.shipX;
    const double ty = w.rockY[b] + w.rockVelY[b] * flight - w.shipY;
    // Headings are 0 towards negative y and grow towards positive x: an offset of (0, -10) gives 0
    // and (10, 0) gives 90.
    const double want = wrapDegrees(std::atan2(tx, -ty) * 180.0 / M_PI);
    // Heading after this frame's turn.
    const double next = wrapDegrees(w.shipAngle + w.turnRate);
    double error = want - next;
    // Takes the shorter way round: want 350 and next 10 differ by 340, which becomes -20.
    if (error > 180) error -= 360;
    if (error < -180) error += 360;
    const double speed = std::fabs(w.shipVelX) + std::fabs(w.shipVelY);
    KeyEntry key{0, 0};
    // Negative when the rock's own motion points towards the ship; the ship's motion is not
    // counted. The added 1 avoids a division by zero at no distance.
    const double closing = (tx * w.rockVelX[b] + ty * w.rockVelY[b]) / (bestDistance + 1);
    if (bestDistance < evadeDistance_ && closing < 0 && std::fabs(error) < 60 && speed < 6) {
      key = {0, vs::scan::kDown};  // back away from the rock ahead
    } else if (w.turnRate > 0.5 && error < 8) {
      // A turn is countered before it reaches the aim: turnRate 3 with error 5 presses Left, while
      // error 20 matches no turning branch and lets the turn go on.
      key = {0, vs::scan::kLeft};
    } else if (w.turnRate < -0.5 && error > -8) {
      key = {0, vs::scan::kRight};
    } else if (std::fabs(w.turnRate) < 0.5 && error > 6) {
      key = {0, vs::scan::kRight};
    } else if (std::fabs(w.turnRate) < 0.5 && error < -6) {
      key = {0, vs::scan::kLeft};
    } else if (std::fabs(error) <= 6 && bestDistance < 280 && w.shotsInFlight < 10 &&
               w.shotRange[static_cast<size_t>(w.lastShot)] > 70) {
      // Errors this small with a turnRate beyond 0.5 either way are caught by the counter-turn
      // branches above, so shots leave only when the nose is nearly steady.
      key = {' ', 0};
    } else if (speed > 1.5 && std::fabs(w.turnRate) < 0.5) {
      // Brake: thrust against the drift when the nose points along it.
      const double drift = wrapDegrees(std::atan2(-w.shipVelX, w.shipVelY) * 180.0 / M_PI);
      double d = drift - w.shipAngle;
      if (d > 180) d -= 360;
      if (d < -180) d += 360;
      if (std::fabs(d) < 30) key = {0, vs::scan::kDown};
    }
    // Code and scan both 0 mean that no branch chose a key.
    if (key.code != 0 || key.scan != 0) press(platform_.tick() + 1, key);
  }

  // Feeds the game and the record together, so the printed script holds exactly the keys the pilot
  // gave.
  void press(int64_t tick, KeyEntry key) {
    platform_.appendKey({tick, key});
    pressed_.push_back({tick, key});
  }
  const std::vector<HeadlessPlatform::ScriptedKey>& pressed() const { return pressed_; }
  long frames() const { return frames_; }

 private:
  HeadlessPlatform& platform_;
  double evadeDistance_;
  std::vector<HeadlessPlatform::ScriptedKey> pressed_;
  long frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int64_t> start = argc >= 2 ? vs::tickOfClockText(argv[1]) : std::nullopt;
  if (!start || argc > 3) {
    std::fprintf(stderr, "usage: voidskimmer-autopilot HH:MM:SS.hh [EVADE-DISTANCE]\n");
    return 2;
  }
  // Text that is no number reads as 0, which turns evading off, as no distance is below 0.
  const double evadeDistance = argc > 2 ? std::atof(argv[2]) : 120.0;
  HeadlessPlatform platform(*start);
  Pilot pilot(platform, evadeDistance);
  platform.setKeys({{kBannerKeyTick, {13, 0}}});
  // Bounds a game that the pilot neither wins nor loses.
  platform.setMaxTicks(20000);
  int status;
  int64_t endTick;
  {
    // The platform and the pilot are declared outside this block because the context uses both;
    // the end tick is copied out for the script's last line.
    vs::Context ctx(platform, &pilot);
    status = vs::runProgram(ctx);
    endTick = platform.tick();
    std::fprintf(stderr,
                 "autopilot: status %d (%s) at tick %lld, score %d, energy %d, frames %ld\n",
                 status, vs::endReasonText(ctx.endReason), static_cast<long long>(endTick),
                 ctx.world.score, ctx.world.energy, pilot.frames());
    // A script is printed only for a game that passes all four tests. Otherwise standard output
    // stays empty, and the line on standard error tells how the game ended.
    if (status != 3 || ctx.world.shipStatus == vs::kShipDestroyed ||
        ctx.world.rocksDestroyed != 0 || ctx.world.endCountdown == 0) {
      return 1;
    }
  }
  std::printf("# clock %s\n", argv[1]);
  std::printf("# A level cleared by fifteen hits (made by: voidskimmer-autopilot %s %g)\n", argv[1],
              evadeDistance);
  std::printf("%lld Enter\n", static_cast<long long>(kBannerKeyTick));
  for (const auto& k : pilot.pressed())
    std::printf("%lld %s\n", static_cast<long long>(k.tick), keyName(k.key).c_str());
  // Placed after the tick at which this game ended: an end at 5000 writes the Enter at 5010.
  std::printf("%lld Enter\n", static_cast<long long>(endTick + 10));
  return 0;
}
