#include "platform/shared/shown_screen.h"

#include <cstring>

namespace vs {

bool ShownScreen::differs(const DisplayState& d) const {
  if (!valid_ || d.mode != mode_ || d.palette != palette_) return true;
  if (d.mode == 0) return std::memcmp(d.textGrid.data(), text_.data(), sizeof(d.textGrid)) != 0;
  return std::memcmp(d.frameBuffer.data(), pixels_.data(), pixels_.size()) != 0;
}

void ShownScreen::take(const DisplayState& d) {
  mode_ = d.mode;
  palette_ = d.palette;
  if (d.mode == 0) {
    text_.assign(d.textGrid.begin(), d.textGrid.end());
  } else {
    pixels_.assign(d.frameBuffer.begin(),
                   d.frameBuffer.begin() + static_cast<std::ptrdiff_t>(d.width * d.height));
  }
  valid_ = true;
}

}  // namespace vs
