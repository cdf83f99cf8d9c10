// A game played on the headless platform and recorded as the window records
// one: its run file's text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vs::testing {

// Plays the key script `keys` from its start tick or clock (noon without
// one) in `folder`, which holds the title picture (the working folder when
// empty); with `stopAt`, as if the window was closed there.
std::string recordRun(const std::string& keys, const std::filesystem::path& folder,
                      std::optional<int64_t> stopAt = std::nullopt);

// Runs of up to 720 games that each clear the level: the cleared level's
// keys with one key pressed while the doors close, which nothing looks at,
// so that each is a game of its own with the same score and length.
std::vector<std::string> variousClearedRuns(const std::filesystem::path& folder, int count);

}  // namespace vs::testing
