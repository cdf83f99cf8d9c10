// A game played on the headless platform from a key script and recorded as
// the window records it, for tests that need a run file of a real game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vs::testing {

// Plays `keys` from their clock (noon without one) in `folder`, which holds
// the title picture, and returns the run file's text; with `stopAt`, as if
// the window was closed as that tick began.
std::string recordRun(const std::string& keys, const std::filesystem::path& folder,
                      std::optional<int64_t> stopAt = std::nullopt);

}  // namespace vs::testing
