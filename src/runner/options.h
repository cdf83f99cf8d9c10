// The runner's command line, and the checks of its paths made before any
// file is opened for writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vs {

struct ReplayOptions {
  std::optional<int64_t> startTick;  // --clock, as the tick of day holding it
  std::string keysFile, dumpDir, traceFile;
  std::optional<int64_t> maxTicks;
  int64_t dumpFrom = 0, dumpEvery = 1;
  bool help = false;
};

// Reads the command line. On a bad argument returns nothing, with `error`
// saying which and why.
std::optional<ReplayOptions> parseReplayArguments(int argc, const char* const* argv,
                                                  std::string& error);

// Checks that the trace and the dump folder can be written where they are
// asked for: the trace is neither a folder, nor the key script, nor the
// title picture, and its folder is there (or is the dump folder, which is
// made first). Returns "" or why not.
std::string checkOutputPaths(const ReplayOptions& options, const std::string& picturePath);

}  // namespace vs
