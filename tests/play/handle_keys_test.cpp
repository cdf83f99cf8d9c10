#include <string>
#include <vector>

#include "machine/numbers.h"
#include "play_fixture.h"

namespace vs::playtest {
namespace {

const std::string kEsc{"\x1b"}, kScanCodeEsc{'\0', '\x1b'};
const std::string kRight{'\0', 'M'}, kLeft{'\0', 'K'}, kUp{'\0', 'H'}, kDown{'\0', 'P'};

class HandleKeys : public PlayFixture {
 protected:
  // Presses `key`, which is not Esc.
  void press(const std::string& key) {
    w.keyPressed = key;
    ASSERT_EQ(handleKeys(ctx), PlayOutcome::goOn) << "only Esc ends play";
  }
};

TEST_F(HandleKeys, TurnKeysStepTheTurnRateAndClampAt17) {
  std::vector<float> rates;
  for (const std::string& key : {kRight, kRight, kRight, kLeft, kLeft, kLeft, kLeft, kLeft}) {
    press(key);
    rates.push_back(w.turnRate);
  }
  EXPECT_EQ(rates, (std::vector<float>{8, 16, 17, 9, 1, -7, -15, -17}));
  // A capital letter acts like the arrow with that scan code.
  w.turnRate = 0;
  press("M");
  EXPECT_EQ(w.turnRate, 8);
  press("K");
  EXPECT_EQ(w.turnRate, 0);
}

TEST_F(HandleKeys, OtherKeysChangeNothing) {
  w.turnRate = 4;
  w.shipVelX = 1;
  w.shipVelY = -1;
  for (const std::string& key :
       {std::string{}, std::string("m"), std::string("k"), std::string("h"), std::string("p"),
        std::string("a"), std::string{'\0', 'G'}, std::string("\r"), std::string("  ")}) {
    press(key);
    EXPECT_EQ(w.turnRate, 4) << static_cast<int>(key.empty() ? -1 : key.back());
    EXPECT_EQ(w.shipVelX, 1);
    EXPECT_EQ(w.shipVelY, -1);
    EXPECT_EQ(w.shotsInFlight, 0);
  }
}

// One thrust adds a fortieth of the rounded 90-unit offset along the
// heading: "H" toward the nose (the position moves by minus the velocity),
// "P" toward the tail.
TEST_F(HandleKeys, ThrustAtTheFourHeadingsAndBetween) {
  struct Case {
    int16_t angle;
    const std::string* key;
    float velX, velY;
  };
  const Case cases[] = {
      {0, &kUp, 0, 2.25f},
      {0, &kDown, 0, -2.25f},
      {90, &kUp, -2.25f, 0},
      {90, &kDown, 2.25f, 0},
      {180, &kUp, 0, -2.25f},
      {180, &kDown, 0, 2.25f},
      {270, &kUp, 2.25f, 0},
      {270, &kDown, -2.25f, 0},
      {360, &kUp, 0, 2.25f},
      // At 45 degrees the offsets 63.6 and -63.6 round to 64 and -64.
      {45, &kUp, -1.6f, 1.6f},
  };
  for (const Case& c : cases) {
    w.shipAngle = c.angle;
    w.shipVelX = 0;
    w.shipVelY = 0;
    w.turnRate = 9;
    press(*c.key);
    EXPECT_EQ(w.shipVelX, c.velX) << c.angle;
    EXPECT_EQ(w.shipVelY, c.velY) << c.angle;
    EXPECT_EQ(w.turnRate, 3) << "thrust divides the turn rate by 3";
  }
  // Thrust adds to the velocity already there, and "H" alone works too.
  w.shipAngle = 0;
  w.shipVelX = 0;
  w.shipVelY = 14;
  press("H");
  EXPECT_EQ(w.shipVelY, 16.25f);
}

TEST_F(HandleKeys, SpaceFillsTheLowestFreeSlotFromTheShip) {
  w.shipX = 321;
  w.shipY = 222;
  w.shipAngle = 45;
  w.shipVelX = -6;
  w.shipVelY = 3;
  press(" ");
  EXPECT_EQ(w.lastShot, 1);
  EXPECT_EQ(w.shotsInFlight, 1);
  EXPECT_EQ(w.shotActive[1], "true");
  EXPECT_EQ(w.shotAngle[1], 315);
  EXPECT_EQ(w.shotOriginX[1], 321);
  EXPECT_EQ(w.shotOriginY[1], 222);
  EXPECT_EQ(w.shotRange[1], 35);
  EXPECT_EQ(w.shotSpeed[1], 7);  // 6 + 3 / 3
  EXPECT_EQ(w.fireSound, "true");

  // With 1 and 3 live and 2 free, the next shot takes slot 2.
  w.shotActive[2] = "false";
  w.shotActive[3] = "true";
  w.shotsInFlight = 2;
  w.shotRange[1] = 71;
  press(" ");
  EXPECT_EQ(w.lastShot, 2);
  EXPECT_EQ(w.shotActive[2], "true");
  EXPECT_EQ(w.shotsInFlight, 3);
}

TEST_F(HandleKeys, ShotSpeedRoundsHalvesToEven) {
  struct Case {
    float velX, velY;
    int16_t speed;
  };
  const Case cases[] = {{0, 0, 0},     {2.5f, 0, 2}, {-3.5f, 0, 4}, {0, 1.5f, 0},
                        {0, -4.5f, 2}, {1, 1.5f, 2}, {-6, 3, 7}};
  for (const Case& c : cases) {
    for (int k = 1; k <= 10; ++k) w.shotActive[k] = "false";
    w.shotsInFlight = 0;
    w.lastShot = 0;
    w.shipVelX = c.velX;
    w.shipVelY = c.velY;
    press(" ");
    ASSERT_EQ(w.lastShot, 1);
    EXPECT_EQ(w.shotSpeed[1], c.speed) << c.velX << ", " << c.velY;
  }
}

// A shot leaves only while the latest one has flown more than 70 units and
// fewer than 10 are in flight.
TEST_F(HandleKeys, FireGate) {
  struct Case {
    int16_t lastRange;
    int16_t inFlight;
    bool fires;
  };
  const Case cases[] = {
      {35, 1, false}, {70, 1, false}, {71, 1, true}, {80, 9, true}, {300, 10, false}};
  for (const Case& c : cases) {
    for (int k = 1; k <= 10; ++k) w.shotActive[k] = k <= c.inFlight ? "true" : "false";
    w.shotsInFlight = c.inFlight;
    w.lastShot = 1;
    w.shotRange[1] = c.lastRange;
    w.fireSound = "false";
    press(" ");
    EXPECT_EQ(w.shotsInFlight, c.inFlight + (c.fires ? 1 : 0)) << c.lastRange << "/" << c.inFlight;
    EXPECT_EQ(w.fireSound, c.fires ? "true" : "false");
  }
}

TEST_F(HandleKeys, FirstShotIsGatedBySlotZero) {
  w.shotRange[0] = 70;
  press(" ");
  EXPECT_EQ(w.shotsInFlight, 0);
  w.shotRange[0] = 1000;
  press(" ");
  EXPECT_EQ(w.shotsInFlight, 1);
}

TEST_F(HandleKeys, EscapeHandsTheClosingScreenOverAtOnce) {
  w.turnRate = 5;
  w.keyPressed = kEsc;
  EXPECT_EQ(handleKeys(ctx), PlayOutcome::gameOver);
  EXPECT_EQ(w.turnRate, 5);
  // Esc is the whole key, not its last character.
  press(kScanCodeEsc);
}

}  // namespace
}  // namespace vs::playtest
