// Explosion rings and the sound cues of firing and hits.
#include "machine/graphics.h"
#include "machine/services.h"
#include "play/play.h"

namespace vs {

namespace {

constexpr float kCueTicks = 0.04f;

}  // namespace

void updateEffects(Context& ctx) {
  WorldState& w = ctx.world;
  DisplayState& d = ctx.display;

  // Each flag is cleared only after its tones have been requested. With the switch off the flags
  // stay set, so a pending cue sounds on the first call after the switch is on.
  if (w.soundSwitch == "on") {
    if (w.fireSound == "true") {
      playTone(ctx, 2000, kCueTicks);
      playTone(ctx, 4000, kCueTicks);
      playTone(ctx, 6000, kCueTicks);
      playTone(ctx, 8000, kCueTicks);
      w.fireSound = "false";
    }
    if (w.hitSound == "true") {
      playTone(ctx, 200, kCueTicks);
      w.hitSound = "false";
    }
  }

  if (w.explosionActive != "true") return;
  // Starting from -8, the calls give radii 0, 8 and 16, which are drawn, then 24, which ends the
  // explosion and restores -8.
  w.explosionRadius = static_cast<int16_t>(w.explosionRadius + 8);
  const int x1 = w.explosionX - 25, y1 = w.explosionY - 25;
  const int x2 = w.explosionX + 25, y2 = w.explosionY + 25;
  // The largest ring has radius 16 + 5 = 21, so a half-width of 25 covers it.
  fillBox(d, x1, y1, x2, y2, 0);  // the previous frame's rings
  if (w.explosionRadius > 16) {
    w.explosionActive = "false";
    w.explosionRadius = -8;
    fillBox(d, x1, y1, x2, y2, 0);
    return;
  }
  // Yellow inside, red, dark red outside.
  static constexpr int kRingColours[6] = {14, 14, 4, 4, 11, 11};
  for (int k = 0; k < 6; ++k) {
    drawCircle(d, w.explosionX, w.explosionY, w.explosionRadius + k, kRingColours[k]);
  }
}

}  // namespace vs
