// Screenshots: the picture as the window shows it, at 4:3 and scaled sharp
// (without any notice over it), written as PNG files named by the moment.
#pragma once

#include <ctime>
#include <string>

#include "machine/display_state.h"
#include "platform/shared/screen_pixels.h"

namespace vs {

// The folder screenshots go to: Voidskimmer/ in $XDG_PICTURES_DIR, else in
// ~/Pictures. Empty when neither can be told.
std::string screenshotFolder();

// The size of a screenshot of a picture shown `shown` big: that size, or
// 1280x960 when smaller.
PictureSize screenshotSize(PictureSize shown);

// Writes the screen at `size` as a PNG file into `folder` (made if missing),
// named by the local time `when`; returns its path, or an empty string with
// the cause in `failure`.
std::string saveScreenshot(const DisplayState& d, PictureSize size, const std::string& folder,
                           std::time_t when, std::string& failure);

}  // namespace vs
