// The PNG encoder of the builds without libpng: what it writes, libpng reads
// back as the same pixels and palette, whatever the runs in the rows.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "runner/png_encoder.h"

namespace vs {
namespace {

// Loads the file through libpng's simplified API as one index byte a pixel plus an RGB palette.
// The checks are EXPECT, so a failed read marks the test as failed and still hands an image back
// for the comparisons in the caller.
IndexedImage readWithLibpng(const std::string& path) {
  IndexedImage out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLORMAP, PNG_FORMAT_FLAG_COLORMAP);
  // Set before the two size macros, which work from this format: three bytes for each palette
  // entry, so 256 entries need 768 bytes.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  std::vector<uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(image));
  EXPECT_NE(png_image_finish_read(&image, nullptr, out.pixels.data(), 0, colours.data()), 0)
      << image.message;
  // The encoder has to store the full palette even where the pixels use a single colour.
  EXPECT_EQ(image.colormap_entries, 256u);
  std::copy_n(colours.begin(), std::min(colours.size(), out.palette.size()), out.palette.begin());
  return out;
}

IndexedImage imageOf(int width, int height, const std::function<uint8_t(int, int)>& pixel) {
  IndexedImage im;
  im.width = width;
  im.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) im.pixels.push_back(pixel(x, y));
  // The value wraps at a byte: 36 gives 255 and 37 gives 6. As 7 is odd, 256 neighbouring bytes
  // all differ, so a shifted or swapped entry shows up.
  for (size_t i = 0; i < im.palette.size(); ++i) im.palette[i] = static_cast<uint8_t>(i * 7 + 3);
  return im;
}

TEST(PngEncoder, LibpngReadsBackEveryKindOfRun) {
  // A fixed seed keeps the noise image the same from run to run.
  std::mt19937 random(20240611);
  struct Case {
    const char* name;
    IndexedImage image;
  };
  const Case cases[] = {
      {"one pixel", imageOf(1, 1, [](int, int) { return uint8_t{200}; })},
      {"one colour, runs across rows", imageOf(640, 480, [](int, int) { return uint8_t{0}; })},
      // Runs of every length from 1 to 600 around the longest match, 258.
      {"runs of every length", imageOf(601, 40,
                                       [](int x, int y) {
                                         // Row y opens with y * 15 ones, from none in row 0 to 585
                                         // in row 39. The rest of the row is 2 throughout on even
                                         // rows and alternates 2 and 3 on odd ones.
                                         return static_cast<uint8_t>(
                                             x < y * 15 ? 1 : 2 + (x & 1) * (y & 1));
                                       })},
      {"noise", imageOf(320, 200, [&](int, int) { return static_cast<uint8_t>(random()); })},
      {"bands of the text screen",
       imageOf(
           640, 400,
           [](int x, int y) { return static_cast<uint8_t>((y / 16 + x / 8) % 3 == 0 ? 7 : 0); })},
  };
  const std::string path = ::testing::TempDir() + "encoded.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // ASSERT, because the cases share one path: after a failed write the file could still hold the
    // previous case.
    ASSERT_TRUE(writeEncodedPng(path, c.image, error)) << error;
    const IndexedImage back = readWithLibpng(path);
    EXPECT_EQ(back.width, c.image.width);
    EXPECT_EQ(back.height, c.image.height);
    EXPECT_EQ(back.pixels, c.image.pixels);
    EXPECT_EQ(back.palette, c.image.palette);
  }
  std::filesystem::remove(path);
}

TEST(PngEncoder, ChecksumsMatchTheirDefinitions) {
  const std::string text = "123456789";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // The standard check values of both checksums for the digits 1 to 9.
  EXPECT_EQ(crc32Of(bytes), 0xCBF43926u);
  EXPECT_EQ(adler32Of(bytes), 0x091E01DEu);
  // Adler's sums reduced in time over a long input: 100,000 bytes of 0xFF.
  const std::vector<uint8_t> ff(100000, 0xFF);
  // The plain form, reduced after each byte. Sums left unreduced over this input would overflow 32
  // bits, so an encoder that puts off the modulo must still do it often enough to agree.
  uint32_t a = 1, b = 0;
  for (uint8_t v : ff) a = (a + v) % 65521, b = (b + a) % 65521;
  EXPECT_EQ(adler32Of(ff), (b << 16) | a);
}

TEST(PngEncoder, UnwritablePathIsRefused) {
  std::string error;
  EXPECT_FALSE(writeEncodedPng("/nonexistent-folder/x.png",
                               imageOf(2, 2, [](int, int) { return uint8_t{0}; }), error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace vs
