// The fire colours shared by the title and the closing screen: the fire ramp
// of the 256-colour palette and the random recolouring of lit pixels.
#pragma once

#include "frame/context.h"

namespace vs {

// Entries 64..126 become (j, max(0, j - 40), 0) for j = 1..63, written one by
// one to the colour registers.
void setFireRamp(DisplayState& d);

// Every pixel of the rectangle (x1, y1)-(x2, y2) whose colour is above 0 gets
// colour nearest(randomUnit * 20 + 105), row by row, left to right. Unlit
// pixels draw no random number.
void recolourLitPixels(Context& ctx, int x1, int y1, int x2, int y2);

}  // namespace vs
