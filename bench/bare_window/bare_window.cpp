// A bare window, which the benchmarks hold the game's window against: SDL's
// video started as the game starts it, a window of the given size drawn on
// the processor, one black picture presented. Then, without RECTS, nothing
// until SIGTERM: what the game's launch takes beyond this one's is the
// game's own. With RECTS (voidskimmer-play-rects' lines, one a frame), the
// rectangles of each frame are filled and presented at the game's rate (a
// clock tick), round and round until SIGTERM, through the SDL calls the
// window makes in play (its events looked at, its wait for them between
// frames): what the game's play costs beyond this one's is the game's own.
//
//   voidskimmer-bare-window WIDTH HEIGHT [RECTS]
#include <SDL.h>
#include <signal.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
// One clock tick of the game's timer: 65536 cycles of 1.193182 MHz.
constexpr auto kFrame = std::chrono::nanoseconds(65536LL * 1'000'000'000 / 1'193'182);

std::vector<std::vector<SDL_Rect>> readFrames(const char* path) {
  std::vector<std::vector<SDL_Rect>> frames;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line) && frames.size() < 100000;) {
    std::istringstream numbers(line);
    std::vector<SDL_Rect> rects;
    for (SDL_Rect r; numbers >> r.x >> r.y >> r.w >> r.h && rects.size() < 10000;)
      rects.push_back(r);
    frames.push_back(std::move(rects));
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  if (width <= 0 || height <= 0) return 2;
  const std::vector<std::vector<SDL_Rect>> frames =
      argc == 4 ? readFrames(argv[3]) : std::vector<std::vector<SDL_Rect>>{};
  if (argc == 4 && frames.empty()) return 2;
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigprocmask(SIG_BLOCK, &stop, nullptr);  // before SDL starts any thread

  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("Bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  int received = 0;
  if (frames.empty()) {
    sigwait(&stop, &received);
    SDL_Quit();
    return 0;
  }
  const timespec now{0, 0};
  auto due = Steady::now();
  for (size_t frame = 0;; frame = (frame + 1) % frames.size()) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    }
    surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return 1;
    const Uint32 colour = SDL_MapRGB(surface->format, static_cast<Uint8>(frame * 7), 64, 128);
    const std::vector<SDL_Rect>& rects = frames[frame];
    for (const SDL_Rect& r : rects) SDL_FillRect(surface, &r, colour);
    if (!rects.empty())
      SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    due += kFrame;
    for (;;) {
      if (sigtimedwait(&stop, nullptr, &now) > 0) {
        SDL_Quit();
        return 0;
      }
      const auto left = due - Steady::now();
      if (left <= Steady::duration::zero()) break;
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(ms, INT_MAX)));
    }
  }
}
