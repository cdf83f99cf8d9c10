// Shared helpers of the sequence tests: a fresh run, a working directory of
// its own with a title picture in it, and the random generator followed on a
// machine of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/services.h"
#include "frame/procedures.h"
#include "platform/headless/headless_platform.h"
#include "title_art.h"

namespace vs::seqtest {

// A temporary directory that is the working directory while it lives.
class WorkingDirectory {
 public:
  WorkingDirectory() {
    const auto base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "vskim-seq-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~WorkingDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, previous_;
};

inline void writeTitlePicture(const PicturePixels& pixels, const std::string& name = "vskim.vsk") {
  const std::vector<uint8_t> bytes = encodePictureFile(pixels);
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The random generator run on a machine of its own, to follow the draws the
// game makes.
class ScratchGenerator {
 public:
  explicit ScratchGenerator(uint32_t seed) : machine_(platform_) { machine_.randomSeed = seed; }
  float next() { return randomUnit(machine_); }
  uint32_t seed() const { return machine_.randomSeed; }
  // Draws needed to go from the current seed to `target`, or -1 if more than
  // `limit` are needed.
  int64_t drawsUntil(uint32_t target, int64_t limit) {
    for (int64_t n = 0; n <= limit; ++n) {
      if (machine_.randomSeed == target) return n;
      next();
    }
    return -1;
  }

 private:
  HeadlessPlatform platform_;
  Machine machine_;
};

// The colour the fire effects give a lit pixel for one random draw.
inline int fireColourOf(float draw) {
  return static_cast<int>(std::nearbyint(draw * 20.0L + 105));
}

// A copy of the frame buffer of the current mode.
inline std::vector<uint8_t> frameCopy(const DisplayState& d) {
  return {d.frameBuffer.begin(), d.frameBuffer.begin() + d.width * d.height};
}

}  // namespace vs::seqtest
