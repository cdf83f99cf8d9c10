/*
 * Reads PNG files through libpng's simplified API, in two steps: begin reads the header, then
 * finish fills a buffer sized from it. An unreadable file gives an empty result, not an exception.
 */
#include "support/png_reading.h"

#include <png.h>

namespace vs::testing {

IndexedPicture readIndexedPng(const std::filesystem::path& path) {
  IndexedPicture pic;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
  // A colour-map format makes libpng write one index byte per pixel. The map itself needs a
  // buffer, but is thrown away afterwards.
  image.format = PNG_FORMAT_FLAG_COLORMAP | PNG_FORMAT_RGB;
  std::vector<uint8_t> colourMap(256 * 3);
  pic.width = static_cast<int>(image.width);
  pic.height = static_cast<int>(image.height);
  pic.pixels.resize(static_cast<size_t>(pic.width * pic.height));
  if (!png_image_finish_read(&image, nullptr, pic.pixels.data(), 0, colourMap.data())) pic = {};
  return pic;
}

std::optional<RgbImage> readPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  RgbImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // PNG_IMAGE_SIZE depends on the format, so that must be set first.
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) return std::nullopt;
  return out;
}

}  // namespace vs::testing
