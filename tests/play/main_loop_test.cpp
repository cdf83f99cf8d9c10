/*
 * Runs the main loop on a headless platform and checks a frame from outside: its timing, key
 * reading, erasing, drawing order and ways of ending. A test prepares the world, may schedule keys
 * by clock tick, gives the context an observer and calls runMainLoop. The observer is called as
 * each frame ends, where it records state and lets the test read or plant pixels. FrameWatch
 * leaves the loop by throwing at its limit, while the Esc and countdown tests leave through
 * ProgramExit.
 */
#include <functional>
#include <string>
#include <vector>

#include "frame/game_observer.h"
#include "game/game.h"
#include "machine/errors.h"
#include "play_fixture.h"

namespace vs::playtest {
namespace {

// Its own type, so that EXPECT_THROW does not take another exception for the planned stop.
struct StopLoop {};

// Watches the end of each frame and stops the loop after a number of them.
class FrameWatch : public GameObserver {
 public:
  FrameWatch(HeadlessPlatform& p, int limit) : platform_(p), limit_(limit) {}
  void frameEnds(const Context& ctx, int16_t shipPrevX, int16_t shipPrevY) override {
    // Counted first, so the callback sees 1 for the first frame.
    ++frames;
    ticks.push_back(platform_.tick());
    angles.push_back(ctx.world.shipAngle);
    prev.push_back({shipPrevX, shipPrevY});
    // This frame's records are already stored, so the callback may read prev.back(). The limit
    // comes last so that the final frame is recorded and seen too.
    if (onFrame) onFrame(frames);
    if (frames >= limit_) throw StopLoop{};
  }
  int frames = 0;
  std::vector<int64_t> ticks;
  std::vector<int16_t> angles;
  std::vector<std::pair<int16_t, int16_t>> prev;
  std::function<void(int)> onFrame;

 private:
  HeadlessPlatform& platform_;
  int limit_;
};

class MainLoop : public PlayFixture {
 protected:
  // No star or rock can disturb the pixel checks; a test that needs one puts it back.
  MainLoop() {
    parkStars();
    removeRocks();
  }
  void run(FrameWatch& watch) {
    // The context gets the caller's watch by address, so the watch must outlive the loop.
    ctx.watchWith(&watch);
    EXPECT_THROW(runMainLoop(ctx), StopLoop);
  }
  // Pixels other than 0 within `half` logical units of a point.
  int litAround(int x, int y, int half) const {
    int lit = 0;
    // Samples (2 * half + 1) squared logical points, 625 for a half of 12. Points sharing a pixel
    // each count, so callers compare with 0 or a loose minimum.
    for (int dy = -half; dy <= half; ++dy)
      for (int dx = -half; dx <= half; ++dx) lit += colourAt(x + dx, y + dy) != 0;
    return lit;
  }
};

TEST_F(MainLoop, OneFramePerClockTick) {
  FrameWatch watch(platform, 12);
  run(watch);
  ASSERT_EQ(watch.ticks.size(), 12u);
  for (size_t k = 0; k < watch.ticks.size(); ++k) EXPECT_EQ(watch.ticks[k], watch.ticks[0] + k);
}

// One key is read per frame; the rest wait for later frames.
TEST_F(MainLoop, KeysAreReadOneAFrame) {
  const KeyEntry right{0, 'M'};
  platform.setKeys({{3, right}, {3, right}});
  FrameWatch watch(platform, 7);
  run(watch);
  // The first key makes the turn rate 8 and the second, a frame later, 16: the angle goes 0, 8,
  // 24, then 16 more each frame. Both keys in one frame would have turned the ship by 16 at once.
  EXPECT_EQ(watch.angles, (std::vector<int16_t>{0, 0, 0, 8, 24, 40, 56}));
}

TEST_F(MainLoop, ShipEraseSquareFollowsWhereTheShipWasDrawn) {
  w.shipVelX = -15;
  FrameWatch watch(platform, 2);
  setPixel(ctx.display, 385, 465, 5);  // inside the square around (400, 450)
  setPixel(ctx.display, 380, 470, 5);  // outside it
  std::vector<int> marker, control, shipLit;
  watch.onFrame = [&](int frame) {
    marker.push_back(colourAt(385, 465));
    control.push_back(colourAt(380, 470));
    shipLit.push_back(litAround(frame == 1 ? 400 : 415, 450, 12));
  };
  run(watch);
  // Frame one has no earlier drawing to erase. Frame two clears around (400, 450), where frame one
  // drew; a square around 415 would miss the marker 30 units away.
  EXPECT_EQ(marker, (std::vector<int>{5, 0}));
  EXPECT_EQ(control, (std::vector<int>{5, 5}));
  EXPECT_GT(shipLit[0], 20);
  EXPECT_GT(shipLit[1], 20);
  using P = std::pair<int16_t, int16_t>;
  // The ship moves by minus the velocity after it is drawn: drawn at 400 and moved to 415, then
  // drawn at 415 and moved to 430.
  EXPECT_EQ(watch.prev, (std::vector<P>{{400, 450}, {415, 450}}));
  EXPECT_EQ(w.shipX, 430);
}

TEST_F(MainLoop, DestroyedShipDriftsUndrawnAndIgnoresKeys) {
  w.shipStatus = kShipDestroyed;
  w.shipVelX = -3;
  w.bonus = 700;
  // If keys were handled, Esc would end play with ProgramExit and space would fire.
  platform.setKeys({{1, KeyEntry{27, 0}}, {2, KeyEntry{' ', 0}}});
  FrameWatch watch(platform, 4);
  std::vector<int> lit;
  watch.onFrame = [&](int) { lit.push_back(litAround(watch.prev.back().first, 450, 14)); };
  run(watch);
  EXPECT_EQ(lit, (std::vector<int>{0, 0, 0, 0})) << "the ship is not drawn";
  EXPECT_EQ(w.bonus, 700) << "no status line";
  EXPECT_EQ(w.shotsInFlight, 0) << "no keys";
  EXPECT_EQ(w.shipX, 412) << "it keeps drifting";
  EXPECT_EQ(w.keyPressed, "") << "keys are still read";
}

TEST_F(MainLoop, RocksAreErasedWhereLastDrawnAndDrawnWhereTheyAre) {
  w.rockCount = 2;
  w.rockState[1] = "s4";
  w.rockX[1] = 300;
  w.rockY[1] = 300;
  w.rockVelX[1] = 5;
  w.rockVelY[1] = 0;
  // Slot 2 lies within rockCount, so its state alone must keep it off the screen.
  w.rockState[2] = "false";
  w.rockX[2] = 500;
  w.rockY[2] = 300;
  w.shipX = 150;
  w.shipY = 540;
  FrameWatch watch(platform, 2);
  std::vector<int> marker, control, emptySlot;
  // The pixels are planted after frame one has drawn, so any change to them is the work of frame
  // two.
  watch.onFrame = [&](int frame) {
    if (frame == 1) {
      EXPECT_GT(litAround(300, 300, 28), 40) << "drawn where it stood";
      setPixel(ctx.display, 271, 329, 5);  // inside the square around (300, 300)
      setPixel(ctx.display, 265, 335, 5);  // outside it
      setPixel(ctx.display, 500, 300, 5);  // on the empty slot
    } else {
      marker.push_back(colourAt(271, 329));
      control.push_back(colourAt(265, 335));
      emptySlot.push_back(colourAt(500, 300));
    }
    EXPECT_EQ(w.rockPrevX[1], w.rockX[1] - 5);
    EXPECT_EQ(w.rockPrevX[2], 500) << "copied for an empty slot too";
  };
  run(watch);
  EXPECT_EQ(marker, (std::vector<int>{0}));
  EXPECT_EQ(control, (std::vector<int>{5}));
  EXPECT_EQ(emptySlot, (std::vector<int>{5})) << "an empty slot is neither erased nor drawn";
}

// Later drawing wins: stars come before the ship's erase square, and shots
// after the explosion's square.
TEST_F(MainLoop, DrawingOrderOfAFrame) {
  w.starX[1] = 385;  // inside the ship's square, clear of its outline
  w.starY[1] = 465;
  w.starColour[1] = 7;
  w.explosionActive = "true";
  w.explosionRadius = -8;
  w.explosionX = 300;
  w.explosionY = 300;
  w.shotActive[1] = "true";
  w.shotsInFlight = 1;
  w.shotAngle[1] = 360;  // to the right
  w.shotOriginX[1] = 250;
  w.shotOriginY[1] = 300;
  w.shotRange[1] = 35;
  FrameWatch watch(platform, 2);
  std::vector<int> star, shot;
  watch.onFrame = [&](int) {
    star.push_back(colourAt(385, 465));
    shot.push_back(colourAt(w.shotX[1], 300));
  };
  run(watch);
  // The star is drawn in both frames, but in the second the ship's erase square then covers it.
  EXPECT_EQ(star, (std::vector<int>{7, 0})) << "no erase square in the first frame";
  EXPECT_EQ(shot, (std::vector<int>{14, 14})) << "shots are drawn over the explosion square";
}

TEST_F(MainLoop, EscapeEndsPlayFromInsideTheFrame) {
  // Esc is handled within the third frame, so only two frames reach their end. Enter is for the
  // closing screen.
  platform.setKeys({{2, KeyEntry{27, 0}}, {4, KeyEntry{'\r', 0}}});
  FrameWatch watch(platform, 100);
  ctx.watchWith(&watch);
  EXPECT_THROW(runMainLoop(ctx), ProgramExit);
  EXPECT_EQ(watch.frames, 2);
}

// The ship's place at the end of each frame and of each frame of the doors.
class FramesAndDoors : public GameObserver {
 public:
  // Throws nothing: here the loop has to end by itself.
  void frameEnds(const Context& ctx, int16_t, int16_t) override {
    frameShipX.push_back(ctx.world.shipX);
  }
  void doorsFrameEnds(const Context& ctx, const char* mode, int16_t, int16_t) override {
    doorModes.emplace_back(mode);
    doorShipX.push_back(ctx.world.shipX);
  }
  std::vector<int16_t> frameShipX, doorShipX;
  std::vector<std::string> doorModes;
};

TEST_F(MainLoop, CountdownsEndClosesTheDoorsBeforeTheShipMoves) {
  platform.setKeys({{200, KeyEntry{'\r', 0}}});  // for the closing screen
  w.endCountdown = 6;
  w.shipVelX = 2;
  FramesAndDoors watch;
  ctx.watchWith(&watch);
  // Caught by hand so that the exit's reason can be checked.
  try {
    runMainLoop(ctx);
    ADD_FAILURE() << "the main loop returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.reason, EndReason::kGameOver);
  }
  // 6 -> 5 ends a frame; 5 -> 4 closes the doors within the next one.
  EXPECT_EQ(watch.frameShipX, (std::vector<int16_t>{398}));
  EXPECT_EQ(watch.doorModes, std::vector<std::string>(80, "close"));
  ASSERT_FALSE(watch.doorShipX.empty());
  // Frame one ends at 400 - 2 = 398 and the first doors frame at 396. Moving the ship in the frame
  // as well would give 394.
  EXPECT_EQ(watch.doorShipX.front(), 396) << "one step of the doors' drift, none of the frame's";
}

}  // namespace
}  // namespace vs::playtest
