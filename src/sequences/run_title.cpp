// The title sequence: the picture under its red-to-yellow ramp, the burning
// credit line, the upward scroll, then the grey panels of the play area with
// their seam and the level banner.
#include <string_view>

#include "machine/graphics.h"
#include "machine/numbers.h"
#include "machine/services.h"
#include "machine/text.h"
#include "sequences/fire_effects.h"
#include "sequences/sequences.h"

namespace vs {

namespace {

constexpr std::string_view kCreditLine = "Skim the void, pilot";
static_assert(kCreditLine.size() == 20, "the credit line fills 20 text cells");

constexpr std::string_view kEnterKey = "\r";

void beginPhase(Context& ctx, const char* phase) {
  if (ctx.observer) ctx.observer->titlePhaseBegins(ctx, phase);
}

// Burns the flame area (rows 150..177, columns 75..240) pass after pass, each
// row cooled from the one below, until 2001 rows are done or Enter is read.
void burnFlame(Context& ctx) {
  DisplayState& d = ctx.display;
  float rowLimit = 167.0f;
  int16_t rows = 0;
  for (;;) {
    const int last = toInt16(rowLimit);
    for (int y = 150; y <= last; ++y) {
      rowLimit = toSingle(static_cast<Real>(rowLimit) + static_cast<Real>(0.005f));
      for (int x = 75; x <= 240; ++x) {
        const Real sampledX = x + static_cast<Real>(randomUnit(ctx)) * 2 - 1;
        const int a = getPixel(d, static_cast<double>(sampledX), y);
        const int b = getPixel(d, x, y + 1);
        const Real cooled =
            static_cast<Real>(a + b) / 2.0L - static_cast<Real>(randomUnit(ctx)) * 2;
        int v = toInt16(cooled);
        if (v < 64) v = 64;
        pokeFrameBuffer(d, x + 320 * y, v);
      }
      ++rows;
      ctx.world.keyPressed = pollKey(ctx);
      if (rows > 2000 || ctx.world.keyPressed == kEnterKey) return;
    }
    waitForNextTick(ctx);  // one pass per clock tick: the flame is seen burning
  }
}

// 25 line ends on the last text row scroll pixel rows 0..191 out of sight.
void scrollUp(Context& ctx) {
  for (int i = 0; i < 25; ++i) {
    // Kept in extended precision: stored as a single, the sum would round back
    // to the reading itself for most of the day and the scroll would not wait.
    const Real deadline = static_cast<Real>(clockSeconds(ctx)) + 0.001f;
    locateText(ctx.display, 25, 1);
    printText(ctx.display, "", true);
    waitForClock(ctx, deadline);
  }
}

// Grows the grey rectangle from the centre of the screen, in pixels, until it
// covers the play area.
void growGreyBox(Context& ctx) {
  float top = 245.0f, bottom = 245.0f;
  int16_t left = 325, right = 325;
  for (;;) {
    top = toSingle(static_cast<Real>(top) - 2.13f);
    bottom = toSingle(static_cast<Real>(bottom) + 2.13f);
    left = sub16(left, 3);
    right = add16(right, 3);
    if (right > 636) return;
    fillBox(ctx.display, left, top, right, bottom, 8);
    waitSeconds(ctx, 1.0 / 70);
  }
}

}  // namespace

void runTitle(Context& ctx) {
  DisplayState& d = ctx.display;
  ctx.errorScreenArmed = true;

  beginPhase(ctx, "picture");
  setScreenMode(d, 13);
  for (int i = 1; i <= 63; ++i) setPaletteEntry(d, i, 256 * i + 63);
  loadPicture(ctx, ctx.titlePicture.empty() ? kTitlePictureFile : ctx.titlePicture);
  setFireRamp(d);
  setTextColour(d, 126);
  locateText(d, 22, 11);
  printText(d, kCreditLine, true);

  beginPhase(ctx, "sparkle");
  recolourLitPixels(ctx, 75, 165, 240, 177);

  beginPhase(ctx, "flame");
  burnFlame(ctx);

  beginPhase(ctx, "scroll");
  scrollUp(ctx);
  setScreenMode(d, 12);
  sleepSeconds(ctx, 2);

  beginPhase(ctx, "greyBox");
  growGreyBox(ctx);
  setLogicalWindow(d, 100, 100, 740, 580);

  beginPhase(ctx, "banner");
  drawLine(d, 420, 125, 420, 565, 7);
  drawBox(d, 375, 322, 465, 340, 9);
  paintRegionRelative(d, -5, -5, 0, 9);
  setTextColour(d, 9);
  locateText(d, 15, 36);
  printText(d, "LEVEL  ONE", true);
}

}  // namespace vs
