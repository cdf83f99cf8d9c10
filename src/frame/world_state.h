// The one record of every game variable. Slots count from 1; element 0 exists
// and plays no part, except shotRange[0].
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vs {

template <typename T>
using RockSlots = std::array<T, 16>;
template <typename T>
using ShotSlots = std::array<T, 11>;
template <typename T>
using StarSlots = std::array<T, 71>;
using DirectionTable = std::array<float, 1001>;

// Every field of the world, each named once, in order: the record below and
// the runner's trace are made from this list, so no field can be left out of
// either. FIELD(type, name) is traced; CONSTANT(type, name) is not, being set
// once and the same in every run (the outlines and the direction tables).
#define VS_WORLD_FIELDS(FIELD, CONSTANT)                               \
  /* Ship. */                                                          \
  FIELD(int16_t, shipX)                                                \
  FIELD(int16_t, shipY)                                                \
  FIELD(float, shipVelX)                                               \
  FIELD(float, shipVelY)                                               \
  FIELD(int16_t, shipAngle)                                            \
  FIELD(float, turnRate)                                               \
  FIELD(int16_t, energy)                                               \
  FIELD(std::string, shipStatus) /* "d\x94" "d" once destroyed */      \
  CONSTANT(std::string, shipShape)                                     \
  /* Rocks. */                                                         \
  FIELD(int16_t, rockCount)                                            \
  FIELD(RockSlots<std::string>, rockState) /* "s4", "s3" or "false" */ \
  FIELD(RockSlots<int16_t>, rockX)                                     \
  FIELD(RockSlots<int16_t>, rockY)                                     \
  FIELD(RockSlots<int16_t>, rockVelX)                                  \
  FIELD(RockSlots<int16_t>, rockVelY)                                  \
  FIELD(RockSlots<int16_t>, rockSpin)                                  \
  FIELD(RockSlots<int16_t>, rockPrevX)                                 \
  FIELD(RockSlots<int16_t>, rockPrevY)                                 \
  CONSTANT(std::string, rockShape)                                     \
  /* Shots. */                                                         \
  FIELD(ShotSlots<std::string>, shotActive) /* "true" or "false" */    \
  FIELD(int16_t, shotsInFlight)                                        \
  FIELD(int16_t, lastShot)                                             \
  FIELD(ShotSlots<int16_t>, shotRange)                                 \
  FIELD(ShotSlots<int16_t>, shotAngle)                                 \
  FIELD(ShotSlots<int16_t>, shotOriginX)                               \
  FIELD(ShotSlots<int16_t>, shotOriginY)                               \
  FIELD(ShotSlots<int16_t>, shotSpeed)                                 \
  FIELD(ShotSlots<int16_t>, shotX)                                     \
  FIELD(ShotSlots<int16_t>, shotY)                                     \
  /* Explosion and sound cues. */                                      \
  FIELD(std::string, explosionActive)                                  \
  FIELD(int16_t, explosionRadius)                                      \
  FIELD(int16_t, explosionX)                                           \
  FIELD(int16_t, explosionY)                                           \
  FIELD(std::string, fireSound)                                        \
  FIELD(std::string, hitSound)                                         \
  FIELD(std::string, soundSwitch)                                      \
  /* Level and score. */                                               \
  FIELD(int16_t, rocksDestroyed)                                       \
  FIELD(int16_t, score)                                                \
  FIELD(int16_t, bonus)                                                \
  FIELD(int16_t, endCountdown)                                         \
  /* Stars. */                                                         \
  FIELD(StarSlots<int16_t>, starX)                                     \
  FIELD(StarSlots<int16_t>, starY)                                     \
  FIELD(StarSlots<int16_t>, starSpeed)                                 \
  FIELD(StarSlots<int16_t>, starColour)                                \
  /* Direction tables and input. */                                    \
  CONSTANT(DirectionTable, cosTable)                                   \
  CONSTANT(DirectionTable, sinTable)                                   \
  FIELD(std::string, keyPressed)                                       \
  FIELD(std::string, startKey)                                         \
  FIELD(int16_t, errorCode)

// Every field starts at zero or empty.
struct WorldState {
#define VS_WORLD_MEMBER(type, name) type name{};
  VS_WORLD_FIELDS(VS_WORLD_MEMBER, VS_WORLD_MEMBER)
#undef VS_WORLD_MEMBER
};

// The destroyed ship's status text: d, the code-page-437 o with diaeresis, d.
inline const std::string kShipDestroyed =
    "d\x94"
    "d";

}  // namespace vs
