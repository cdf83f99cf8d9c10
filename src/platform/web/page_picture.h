// The game's screen on the page's canvas: the picture at its own size, with
// a notice and the band of a run watched drawn over it (over the picture
// shown, never into the game's frame buffer), which page.js scales into the
// canvas.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/display_state.h"
#include "platform/shared/watch_overlay.h"

namespace vs {

// `picture` is the buffer the picture is made in, kept from one call to
// the next.
void presentOnPage(const DisplayState& display, const std::string& notice,
                   const std::optional<WatchStatus>& watched, std::vector<uint32_t>& picture);

}  // namespace vs
