// The game in its window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "frame/context.h"
#include "frame/procedures.h"
#include "platform/sdl/sdl_platform.h"

int main() {
  // VOIDSKIMMER_RENDERER chooses the way of drawing the window; by default
  // the graphics card where there is one, the processor elsewhere.
  vs::Drawing drawing = vs::Drawing::automatic;
  if (const char* named = std::getenv("VOIDSKIMMER_RENDERER"); named != nullptr && *named != 0) {
    const std::optional<vs::Drawing> chosen = vs::drawingNamed(named);
    if (!chosen) {
      std::fprintf(stderr, "voidskimmer: VOIDSKIMMER_RENDERER is \"%s\", not software or gpu\n",
                   named);
      return 1;
    }
    drawing = *chosen;
  }
  std::string failure, warning;
  std::unique_ptr<vs::SdlPlatform> platform = vs::SdlPlatform::create(failure, warning, drawing);
  if (platform == nullptr) {
    std::fprintf(stderr, "voidskimmer: %s\n", failure.c_str());
    return 1;
  }
  if (!warning.empty()) std::fprintf(stderr, "voidskimmer: %s\n", warning.c_str());
  int status = 0;
  {
    auto ctx = std::make_unique<vs::Context>(*platform);
    status = vs::runProgram(*ctx);
  }
  platform.reset();  // closes the window and cuts off any tone still sounding
  return status;
}
