// The picture tool: drawing the title picture and converting PNG files.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sequence_fixture.h"
#include "support/child_process.h"

namespace vs::seqtest {
namespace {

// Each test gets a new fixture, whose scratch folder is also the working folder of the test body.
// A bare name such as "out.vsk" therefore means the same file to the test and to the child process
// started in dir.path().
class PictureToolTest : public ::testing::Test {
 protected:
  // Runs the tool in the working folder; returns its exit status and keeps
  // what it wrote to its error output.
  int tool(const std::string& arguments) {
    std::vector<std::string> argv{VS_PICTURE_TOOL};
    // Words are split at white space with no quoting, so one argument cannot contain a space.
    std::istringstream words(arguments);
    for (std::string word; words >> word;) argv.push_back(word);
    const testing::Exit e = testing::runChild(argv, dir.path(), std::chrono::minutes(1));
    messages = e.err;
    // -1 marks a child that did not exit by itself, which keeps it apart from the statuses 0 and 2
    // the tests expect.
    return e.exited ? e.status : -1;
  }
  // A file that cannot be opened gives an empty vector, not an error, so callers check the size
  // before they index.
  static std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::vector<uint8_t> pixelsOf(const std::string& path) {
    std::vector<uint8_t> file = bytesOf(path);
    // The fatal ASSERT macros need a function returning void, so a wrong size is only recorded
    // here and the test runs on. The guard below then keeps begin() + 7 within the file.
    EXPECT_EQ(file.size(), 64007u);
    if (file.size() < 7) return {};
    return {file.begin() + 7, file.end()};
  }
  // The stride of 0 means rows without padding, so rgb must hold width * height * 3 bytes. A
  // failed ASSERT leaves only this helper, not the calling test.
  static void writeRgb(const std::string& path, int width, int height,
                       const std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
  }

  WorkingDirectory dir;
  std::string messages;
};

TEST_F(PictureToolTest, DrawWritesAFullPictureFile) {
  ASSERT_EQ(tool("draw title.vsk"), 0);
  const std::vector<uint8_t> file = bytesOf("title.vsk");
  ASSERT_EQ(file.size(), 64007u);
  // After the 0xFD mark come three 16-bit numbers, low byte first: segment 0xA000, offset 0 and
  // length 0xFA00. That length is 64000, the 320 * 200 pixels that follow these 7 bytes.
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 7),
            (std::vector<uint8_t>{0xFD, 0x00, 0xA0, 0x00, 0x00, 0x00, 0xFA}));
}

TEST_F(PictureToolTest, PictureOfAnotherSizeIsRefused) {
  // Each size is off by one in a single dimension, so a tool that checked only width or only
  // height would let one of them through.
  for (const auto& [width, height] : {std::pair{321, 200}, std::pair{320, 199}}) {
    writeRgb("wrong.png", width, height, std::vector<uint8_t>(width * height * 3, 50));
    EXPECT_EQ(tool("convert wrong.png out.vsk"), 2) << width << "x" << height;
    EXPECT_NE(messages.find("must be exactly 320x200"), std::string::npos) << messages;
    EXPECT_FALSE(std::filesystem::exists("out.vsk"));
  }
}

TEST_F(PictureToolTest, TrueColourPixelsTakeTheNearestTitleColour) {
  const Palette palette = titlePalette();
  // (8-bit colour, expected index): black, the ramp's yellow and red, a fire
  // red, and two colours that only come near an entry.
  struct Case {
    uint8_t r, g, b;
    int index;
  };
  // Palette components run from 0 to 63, so an 8-bit value v is compared as v * 63 / 255. Red 162
  // becomes 40.02, next to entry 103 (40, 0, 0), and green 4 becomes 0.99, next to entry 1 (63, 1,
  // 0). The last two expectations come from nearestEntry itself, so they check that the tool
  // agrees with it.
  const std::vector<Case> cases = {
      {0, 0, 0, 0},
      {255, 255, 0, 63},
      {255, 4, 0, 1},
      {162, 0, 0, 103},
      {128, 128, 128, nearestEntry(palette, 128 * 63 / 255.0, 128 * 63 / 255.0, 128 * 63 / 255.0)},
      {0, 30, 115, nearestEntry(palette, 0, 30 * 63 / 255.0, 115 * 63 / 255.0)},
  };
  // The cases fill the first six pixels of the top row; the rest stays black and must come out as
  // index 0.
  std::vector<uint8_t> rgb(kPicturePixels * 3, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    rgb[3 * i] = cases[i].r, rgb[3 * i + 1] = cases[i].g, rgb[3 * i + 2] = cases[i].b;
  }
  writeRgb("colours.png", kPictureWidth, kPictureHeight, rgb);
  ASSERT_EQ(tool("convert colours.png out.vsk"), 0);
  const std::vector<uint8_t> pixels = pixelsOf("out.vsk");
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kPicturePixels));
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(pixels[i], cases[i].index) << i;
  EXPECT_EQ(pixels[kPicturePixels - 1], 0);
}

TEST_F(PictureToolTest, PalettedPixelsKeepTheirIndices) {
  std::vector<png_byte> indices(kPicturePixels);
  // Steps of 7 pass through all 256 indices, because 7 is odd, and i / 320 shifts each row by one
  // more. Pixel 1 gets 7 and pixel 320 gets 2241 % 256 = 193.
  for (int i = 0; i < kPicturePixels; ++i)
    indices[i] = static_cast<png_byte>((i * 7 + i / 320) % 256);
  std::vector<png_byte> colourMap(256 * 3);
  // These colours differ from the title palette on purpose: entry 1 is (252, 251, 250) here but
  // (63, 1, 0) of 63 there. Matching by colour would change the indices, so only a plain copy
  // passes.
  for (int i = 0; i < 256 * 3; ++i) colourMap[i] = static_cast<png_byte>(255 - i % 256);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kPictureWidth;
  image.height = kPictureHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  ASSERT_TRUE(
      png_image_write_to_file(&image, "indexed.png", 0, indices.data(), 0, colourMap.data()));

  ASSERT_EQ(tool("convert indexed.png out.vsk"), 0);
  const std::vector<uint8_t> pixels = pixelsOf("out.vsk");
  // With both ends given, std::equal also compares the lengths, so a short result fails instead of
  // being read past its end.
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), indices.begin(), indices.end()));
}

// The preview shows each pixel in the colour the window gives its title
// palette entry, at twice the size.
TEST_F(PictureToolTest, PreviewShowsThePictureInTheWindowsColours) {
  ASSERT_EQ(tool("draw title.vsk"), 0);
  ASSERT_EQ(tool("preview title.vsk preview.png"), 0);
  const std::vector<uint8_t> pixels = pixelsOf("title.vsk");
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kPicturePixels));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, "preview.png"));
  ASSERT_EQ(image.width, 2u * kPictureWidth);
  ASSERT_EQ(image.height, 2u * kPictureHeight);
  // The format has to be set between the two read calls: PNG_IMAGE_SIZE depends on it, and the
  // finishing call converts to it.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));

  const Palette palette = titlePalette();
  for (size_t y = 0; y < image.height; ++y) {
    for (size_t x = 0; x < image.width; ++x) {
      // Halving both coordinates maps each 2x2 block to one picture pixel: preview column 5, row 3
      // comes from column 2, row 1, which is index 322.
      const Rgb6 c = palette[pixels[y / 2 * kPictureWidth + x / 2]];
      const png_byte* p = &rgb[(y * image.width + x) * 3];
      ASSERT_EQ(p[0], widenComponent(c.r)) << x << "," << y;
      ASSERT_EQ(p[1], widenComponent(c.g)) << x << "," << y;
      ASSERT_EQ(p[2], widenComponent(c.b)) << x << "," << y;
    }
  }
}

TEST_F(PictureToolTest, MissingOrDamagedInputFailsWithoutWriting) {
  EXPECT_NE(tool("convert absent.png out.vsk"), 0);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // tool starts.
  std::ofstream("damaged.png") << "not a picture";
  EXPECT_EQ(tool("convert damaged.png out.vsk"), 2);
  EXPECT_EQ(tool("resize out.vsk"), 2);  // no such command
  // One check at the end covers all three commands, since none of them may leave the file behind.
  EXPECT_FALSE(std::filesystem::exists("out.vsk"));
}

}  // namespace
}  // namespace vs::seqtest
