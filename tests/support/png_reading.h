// PNG files read back: the runner's 8-bit indexed dumps as colour indices,
// screenshots as RGB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vs::testing {

struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  int at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// The colour indices of an 8-bit indexed PNG; empty when it cannot be read.
IndexedPicture readIndexedPng(const std::filesystem::path& path);

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel
  const uint8_t* at(int x, int y) const {
    return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
  }
};

std::optional<RgbImage> readPng(const std::filesystem::path& path);

}  // namespace vs::testing
