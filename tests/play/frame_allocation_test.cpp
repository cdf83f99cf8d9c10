// Frames of play allocate nothing: every string the frame writes fits the
// string's own buffer and nothing is built by concatenation.
#include <cstdlib>
#include <new>

#include "frame/game_observer.h"
#include "game/game.h"
#include "play_fixture.h"

namespace {
bool gCounting = false;
long gAllocations = 0;
}  // namespace

// Every plain form of new and delete goes through malloc and free, so that
// they pair up whichever form allocated.
namespace {
void* countedAllocation(std::size_t n) noexcept {
  if (gCounting) ++gAllocations;
  return std::malloc(n == 0 ? 1 : n);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = countedAllocation(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = countedAllocation(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return countedAllocation(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return countedAllocation(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace vs::playtest {
namespace {

struct StopLoop {};

// Counts from the end of the first frame to the end of the last one.
class CountFrames : public GameObserver {
 public:
  explicit CountFrames(int limit) : limit_(limit) {}
  void frameEnds(const Context&, int16_t, int16_t) override {
    gCounting = false;
    if (++frames_ >= limit_) throw StopLoop{};
    gCounting = true;
  }
  int frames() const { return frames_; }

 private:
  int limit_;
  int frames_ = 0;
};

using FrameAllocation = PlayFixture;

TEST_F(FrameAllocation, FramesOfPlayAllocateNothing) {
  // A rock straight ahead of the ship, shots at it, turns and thrust.
  w.rockX[1] = 400;
  w.rockY[1] = 300;
  w.rockVelX[1] = 0;
  w.rockVelY[1] = 0;
  const KeyEntry space{' ', 0}, right{0, 'M'}, up{0, 'H'};
  platform.setKeys({{1, space},
                    {8, space},
                    {16, space},
                    {17, space},
                    {24, space},
                    {30, right},
                    {31, up},
                    {40, space}});
  CountFrames counter(60);
  ctx.watchWith(&counter);
  gAllocations = 0;
  EXPECT_THROW(runMainLoop(ctx), StopLoop);
  gCounting = false;
  EXPECT_EQ(counter.frames(), 60);
  EXPECT_GT(w.score, 0) << "the frames went through a hit";
  EXPECT_GT(w.rockCount, 5) << "and a split";
  EXPECT_EQ(gAllocations, 0);
}

}  // namespace
}  // namespace vs::playtest
