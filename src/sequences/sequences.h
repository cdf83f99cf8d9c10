// The animated screens around play: the title, the doors and the closing
// screen.
#pragma once

#include <string_view>

#include "frame/context.h"

namespace vs {

// The picture the title shows, by default read from the working folder.
inline constexpr const char* kTitlePictureFile = "vskim.vsk";
void runTitle(Context& ctx);
// "open" before play; any other mode closes the doors, then shows the closing
// screen, which ends the program.
void runDoors(Context& ctx, std::string_view mode);
[[noreturn]] void showGameOver(Context& ctx);

}  // namespace vs
