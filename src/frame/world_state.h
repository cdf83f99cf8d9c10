// The one record of every game variable. Slots count from 1; element 0 exists
// and plays no part, except shotRange[0].
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vs {

struct WorldState {
  // Ship.
  int16_t shipX = 0, shipY = 0;
  float shipVelX = 0, shipVelY = 0;
  int16_t shipAngle = 0;
  float turnRate = 0;
  int16_t energy = 0;
  std::string shipStatus;  // "d\x94" "d" once destroyed
  std::string shipShape;

  // Rocks.
  int16_t rockCount = 0;
  std::array<std::string, 16> rockState{};  // "s4", "s3" or "false"
  std::array<int16_t, 16> rockX{}, rockY{};
  std::array<int16_t, 16> rockVelX{}, rockVelY{};
  std::array<int16_t, 16> rockSpin{};
  std::array<int16_t, 16> rockPrevX{}, rockPrevY{};
  std::string rockShape;

  // Shots.
  std::array<std::string, 11> shotActive{};  // "true" or "false"
  int16_t shotsInFlight = 0;
  int16_t lastShot = 0;
  std::array<int16_t, 11> shotRange{};
  std::array<int16_t, 11> shotAngle{};
  std::array<int16_t, 11> shotOriginX{}, shotOriginY{};
  std::array<int16_t, 11> shotSpeed{};
  std::array<int16_t, 11> shotX{}, shotY{};

  // Explosion and sound cues.
  std::string explosionActive;
  int16_t explosionRadius = 0;
  int16_t explosionX = 0, explosionY = 0;
  std::string fireSound;
  std::string hitSound;
  std::string soundSwitch;

  // Level and score.
  int16_t rocksDestroyed = 0;
  int16_t score = 0;
  int16_t bonus = 0;
  int16_t endCountdown = 0;

  // Stars.
  std::array<int16_t, 71> starX{}, starY{};
  std::array<int16_t, 71> starSpeed{};
  std::array<int16_t, 71> starColour{};

  // Direction tables and input.
  std::array<float, 1001> cosTable{}, sinTable{};
  std::string keyPressed;
  std::string startKey;
  int16_t errorCode = 0;
};

// The destroyed ship's status text: d, the code-page-437 o with diaeresis, d.
inline const std::string kShipDestroyed =
    "d\x94"
    "d";

}  // namespace vs
