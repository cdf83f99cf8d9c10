// vskim-picture: makes the title picture file.
//
//   vskim-picture draw OUT.vsk             draws the game's own title art
//   vskim-picture convert IN.png OUT.vsk   converts a 320x200 PNG
//   vskim-picture preview IN.vsk OUT.png   shows a picture file as the window
//                                          shows it in the title's colours,
//                                          at twice the size
//
// A paletted PNG keeps its colour indices as they are; a grey or true-colour
// one has each pixel matched to the nearest colour of the title's palette
// (transparent pixels count as black).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "machine/display_state.h"
#include "machine/picture_format.h"
#include "title_art.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

// A failure carried to main, which prints the message after the tool's name and returns the status
// as the exit code.
struct ToolError {
  int status;
  std::string message;
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes the buffered bytes, so a write that fails only at that point
  // is still reported.
  out.close();
  if (!out) throw ToolError{kExitFailure, "cannot write " + path};
}

// Owns the file and libpng's two structures, so that each return from readPng, early or late,
// releases what had been acquired by then.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  ~PngReader() {
    // libpng ignores a null read structure, so this also works when the file never opened or was
    // not a PNG.
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

// Reads a PNG into colour indices; on failure returns false with `failure`
// set (no exception may cross libpng's error jump).
bool readPng(const std::string& path, vs::PicturePixels& pixels, ToolError& failure) {
  PngReader r;
  r.file = std::fopen(path.c_str(), "rb");
  if (r.file == nullptr) {
    failure = {kExitFailure, "cannot open " + path};
    return false;
  }
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    failure = {kExitBadInput, path + " is not a PNG file"};
    return false;
  }
  // With null handlers libpng uses its own: an error prints a message and jumps to the setjmp
  // point below.
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (r.png != nullptr) r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) {
    failure = {kExitFailure, "out of memory"};
    return false;
  }

  // The palette and both vectors are declared ahead of setjmp, so that a jump back from libpng
  // skips no destructor.
  const vs::Palette palette = vs::titlePalette();
  std::vector<png_byte> data;
  std::vector<png_bytep> rows;
  png_uint_32 width = 0, height = 0;
  int colourType = 0;
  // setjmp returns 0 when first reached; an error in one of the libpng calls below comes back here
  // with a non-zero value.
  if (setjmp(png_jmpbuf(r.png))) {
    failure = {kExitBadInput, path + " is damaged or cannot be read"};
    return false;
  }
  png_init_io(r.png, r.file);
  // The signature test has already consumed these eight bytes. Without this call libpng would look
  // for the signature again at the ninth byte and reject the file.
  png_set_sig_bytes(r.png, 8);
  png_read_info(r.png, r.info);
  width = png_get_image_width(r.png, r.info);
  height = png_get_image_height(r.png, r.info);
  colourType = png_get_color_type(r.png, r.info);
  // The size must be settled here, since the copying loop below runs over the fixed picture size
  // and not over the PNG's own.
  if (width != vs::kPictureWidth || height != vs::kPictureHeight) {
    failure = {kExitBadInput, path + " is " + std::to_string(width) + "x" + std::to_string(height) +
                                  "; the title picture must be exactly 320x200"};
    return false;
  }
  const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  if (indexed) {
    png_set_packing(r.png);  // 1, 2 and 4 bits a pixel become one byte each
  } else {
    // Together these turn every other PNG type into four bytes a pixel, red, green, blue and
    // alpha, which the 4 * x below relies on. Transparency given by a key colour becomes real
    // alpha, and the added 0xFF goes only to images without any.
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
  }
  // This has to follow the transformations, because only then does the row size count the bytes
  // they produce.
  png_read_update_info(r.png, r.info);
  const size_t rowBytes = png_get_rowbytes(r.png, r.info);
  data.resize(rowBytes * height);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = data.data() + y * rowBytes;
  png_read_image(r.png, rows.data());
  png_read_end(r.png, nullptr);

  for (int y = 0; y < vs::kPictureHeight; ++y) {
    for (int x = 0; x < vs::kPictureWidth; ++x) {
      uint8_t& out = pixels[static_cast<size_t>(y) * vs::kPictureWidth + x];
      if (indexed) {
        out = rows[y][x];
        continue;
      }
      const png_byte* p = rows[y] + 4 * x;
      // Scaling by alpha lays the pixel over black: a component of 255 at alpha 128 becomes 128 *
      // 63 / 255, about 31.6 on the palette's 6-bit scale.
      const double alpha = p[3] / 255.0;
      auto sixBit = [alpha](png_byte v) { return v * alpha * 63.0 / 255.0; };
      out = vs::nearestEntry(palette, sixBit(p[0]), sixBit(p[1]), sixBit(p[2]));
    }
  }
  return true;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError{kExitFailure, "cannot open " + path};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writePreview(const std::string& picturePath, const std::string& pngPath) {
  const std::vector<uint8_t> file = readFile(picturePath);
  // The exact size bounds the indexing below, whose last read is the last byte of the file.
  if (file.size() != vs::picture_file::kHeaderBytes + static_cast<size_t>(vs::kPicturePixels)) {
    throw ToolError{kExitBadInput, picturePath + " is not a full 320x200 picture file"};
  }
  const vs::Palette palette = vs::titlePalette();
  constexpr int kZoom = 2;
  const int width = vs::kPictureWidth * kZoom, height = vs::kPictureHeight * kZoom;
  std::vector<png_byte> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer division repeats each source pixel in a 2x2 block: columns 0 and 1 read source
      // column 0, columns 2 and 3 read column 1.
      const vs::Rgb6 c = palette[file[vs::picture_file::kHeaderBytes +
                                      (y / kZoom) * vs::kPictureWidth + x / kZoom]];
      png_byte* out = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      out[0] = vs::widenComponent(c.r);
      out[1] = vs::widenComponent(c.g);
      out[2] = vs::widenComponent(c.b);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The stride of 0 tells libpng that the rows follow each other without padding.
  if (!png_image_write_to_file(&image, pngPath.c_str(), 0, rgb.data(), 0, nullptr)) {
    throw ToolError{kExitFailure, "cannot write " + pngPath + ": " + image.message};
  }
}

int usage() {
  std::cerr << "usage: vskim-picture draw OUT.vsk\n"
               "       vskim-picture convert IN.png OUT.vsk\n"
               "       vskim-picture preview IN.vsk OUT.png\n";
  return kExitBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "draw") {
      auto pixels = std::make_unique<vs::PicturePixels>();
      vs::drawTitleArt(*pixels);
      writeFile(args[1], vs::encodePictureFile(*pixels));
    } else if (args.size() == 3 && args[0] == "convert") {
      auto pixels = std::make_unique<vs::PicturePixels>();
      ToolError failure{0, ""};
      // The throw waits until readPng has returned, when its reader is already released and no
      // libpng call is on the stack.
      if (!readPng(args[1], *pixels, failure)) throw failure;
      writeFile(args[2], vs::encodePictureFile(*pixels));
    } else if (args.size() == 3 && args[0] == "preview") {
      writePreview(args[1], args[2]);
    } else {
      return usage();
    }
  } catch (const ToolError& e) {
    std::cerr << "vskim-picture: " << e.message << "\n";
    return e.status;
  }
  return 0;
}
