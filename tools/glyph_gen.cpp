// Build-time converter: reads the 8x16 and 8x8 PSF console fonts (gzip
// compressed) and writes a C++ source holding the first 256 glyphs of each.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> readGzip(const char* path) {
  gzFile f = gzopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "glyph_gen: cannot open %s\n", path);
    std::exit(1);
  }
  std::vector<unsigned char> data;
  unsigned char buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  gzclose(f);
  return data;
}

// Returns the glyph bytes of a PSF1 or PSF2 font of the given height.
std::vector<unsigned char> glyphs(const char* path, unsigned height) {
  std::vector<unsigned char> d = readGzip(path);
  size_t offset = 0, charSize = 0, count = 0;
  if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
    offset = 4;
    charSize = d[3];
    count = (d[2] & 1) ? 512 : 256;
  } else if (d.size() > 32 && d[0] == 0x72 && d[1] == 0xb5 && d[2] == 0x4a && d[3] == 0x86) {
    auto u32 = [&](size_t at) {
      return static_cast<size_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | d[at + 3] << 24);
    };
    offset = u32(8);
    count = u32(16);
    charSize = u32(20);
  } else {
    std::fprintf(stderr, "glyph_gen: %s is not a PSF font\n", path);
    std::exit(1);
  }
  if (charSize != height || count < 256 || d.size() < offset + 256 * charSize) {
    std::fprintf(stderr, "glyph_gen: %s has no 256 glyphs of 8x%u\n", path, height);
    std::exit(1);
  }
  return {d.begin() + static_cast<long>(offset),
          d.begin() + static_cast<long>(offset + 256 * charSize)};
}

void writeTable(std::ofstream& out, const char* name, const std::vector<unsigned char>& g,
                unsigned height) {
  out << "const uint8_t " << name << "[256][" << height << "] = {\n";
  for (unsigned c = 0; c < 256; ++c) {
    out << "  {";
    for (unsigned r = 0; r < height; ++r)
      out << (r ? "," : "") << static_cast<unsigned>(g[c * height + r]);
    out << "},\n";
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: glyph_gen FONT8x16.psf.gz FONT8x8.psf.gz OUT.cpp\n");
    return 2;
  }
  std::vector<unsigned char> g16 = glyphs(argv[1], 16);
  std::vector<unsigned char> g8 = glyphs(argv[2], 8);
  std::ofstream out(argv[3]);
  out << "// Generated at build time from the console fonts. Do not edit.\n"
         "#include \"machine/text.h\"\n\nnamespace vs {\n\n";
  writeTable(out, "kGlyphs8x16", g16, 16);
  writeTable(out, "kGlyphs8x8", g8, 8);
  out << "\n}  // namespace vs\n";
  return out ? 0 : 1;
}
