// Shared helpers of the sequence tests: a working folder of their own with a
// title picture in it, the random generator followed on a machine of its
// own, the fire's colours and copies of the frame buffer.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "machine/services.h"
#include "platform/headless/headless_platform.h"
#include "sequences/sequences.h"
#include "support/scratch_folder.h"
#include "support/start_of_play.h"
#include "title_art.h"

namespace vs::seqtest {

// A scratch folder that is the working folder while it lives.
class WorkingDirectory : public testing::ScratchWorkingFolder {
 public:
  WorkingDirectory() : ScratchWorkingFolder("seq") {}
};

inline void writeTitlePicture(const PicturePixels& pixels, const std::string& name = "vskim.vsk") {
  const std::vector<uint8_t> bytes = encodePictureFile(pixels);
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

using testing::ScratchGenerator;

// The colour the fire effects give a lit pixel for one random draw.
inline int fireColourOf(float draw) {
  return static_cast<int>(std::nearbyint(draw * 20.0L + 105));
}

// A copy of the frame buffer of the current mode.
inline std::vector<uint8_t> frameCopy(const DisplayState& d) {
  return {d.frameBuffer.begin(), d.frameBuffer.begin() + d.width * d.height};
}

}  // namespace vs::seqtest
