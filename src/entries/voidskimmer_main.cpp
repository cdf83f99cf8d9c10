// The game in its window.
#include <cstdio>
#include <memory>
#include <string>

#include "frame/context.h"
#include "frame/procedures.h"
#include "platform/sdl/sdl_platform.h"

int main() {
  std::string failure, warning;
  std::unique_ptr<vs::SdlPlatform> platform = vs::SdlPlatform::create(failure, warning);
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
