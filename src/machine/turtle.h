// The turtle command language in which the ship and rock outlines are written.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/display_state.h"

namespace vs {

// Interprets `text` from the pixel cursor. Raises error 5 at the first command
// it cannot accept, after the earlier ones took effect. Allocates nothing.
void drawTurtle(DisplayState& d, std::string_view text);

// Draws an outline turned by `angle`: the text "ta-" + numberText(angle) +
// shape, built without allocating.
void drawTurnedShape(DisplayState& d, int16_t angle, std::string_view shape);

}  // namespace vs
