// A game played on the headless platform from its start tick and keys, and
// recorded as the window records one: the run file's text. The page keeps
// its games so (its keys as it handed them over), and the tests make the
// runs they need so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vs {

// Plays `keys` from the start of tick of day `startTickOfDay` with the
// title picture at `picture` (one that cannot be read is none); with `stopAt`, the game is left
// as its time enters that tick, as a closed window leaves it. Keys after the
// game's end are not part of the run.
std::string recordRunOfKeys(int64_t startTickOfDay, std::vector<HeadlessPlatform::ScriptedKey> keys,
                            const std::string& picture, std::optional<int64_t> stopAt);

}  // namespace vs
