#include "runner/screen_dump.h"

#if !VS_OWN_PNG_ENCODER
#include <png.h>
#endif

#include <cstdio>

#include "display/code_page.h"
#include "display/text.h"
#include "runner/png_encoder.h"

namespace vs {

void renderIndexed(const DisplayState& d, IndexedImage& out) {
  for (int i = 0; i < 256; ++i) {
    out.palette[static_cast<size_t>(3 * i)] = widenComponent(d.palette[static_cast<size_t>(i)].r);
    out.palette[static_cast<size_t>(3 * i + 1)] =
        widenComponent(d.palette[static_cast<size_t>(i)].g);
    out.palette[static_cast<size_t>(3 * i + 2)] =
        widenComponent(d.palette[static_cast<size_t>(i)].b);
  }
  if (d.mode != 0) {
    out.width = d.width;
    out.height = d.height;
    out.pixels.assign(d.frameBuffer.begin(), d.frameBuffer.begin() + d.width * d.height);
    return;
  }
  out.width = kTextPictureWidth;
  out.height = kTextPictureHeight;
  out.pixels.resize(static_cast<size_t>(kTextPictureWidth) * kTextPictureHeight);
  for (int y = 0; y < kTextPictureHeight; ++y) {
    renderTextGridRow(d, y, out.pixels.data() + static_cast<size_t>(y) * kTextPictureWidth);
  }
}

bool writeIndexedPng(const std::string& path, const IndexedImage& image, std::string& error) {
#if VS_OWN_PNG_ENCODER
  return writeEncodedPng(path, image, error);
#else
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    error = "cannot encode " + path;
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = {image.palette[static_cast<size_t>(3 * i)],
                  image.palette[static_cast<size_t>(3 * i + 1)],
                  image.palette[static_cast<size_t>(3 * i + 2)]};
  }
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png,
                  image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const bool ok = std::fclose(f) == 0;
  if (!ok) error = "cannot write " + path;
  return ok;
#endif
}

std::string textScreen(const DisplayState& d) {
  std::string out;
  for (int row = 0; row < kTextModeRows; ++row) {
    std::string line;
    for (int col = 0; col < kTextModeColumns; ++col) {
      line += static_cast<char>(d.textGrid[static_cast<size_t>(row * kTextModeColumns + col)].ch);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
    out += cp437ToUtf8(line);
    out += '\n';
  }
  return out;
}

}  // namespace vs
