// Loading the title picture: a 7-byte header (marker, segment, offset,
// length, little-endian) and the bytes for the 320x200 frame buffer.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "display/errors.h"
#include "display/services.h"

namespace vs {

namespace {

constexpr unsigned kFrameSegment = 0xA000;
constexpr size_t kPictureBytes = 320 * 200;

struct File {
  std::FILE* f;
  ~File() { std::fclose(f); }
};

}  // namespace

void loadPicture(Machine& m, std::string_view fileName) {
  const std::string name(fileName);
  std::FILE* raw = std::fopen(name.c_str(), "rb");
  if (raw == nullptr) raiseError(errno == ENOENT ? kErrorFileNotFound : kErrorRead);
  std::vector<unsigned char> data;
  size_t offset = 0;
  {
    File file{raw};
    unsigned char header[7];
    if (std::fread(header, 1, sizeof header, raw) != sizeof header) raiseError(kErrorRead);
    const unsigned segment = header[1] | header[2] << 8;
    offset = header[3] | header[4] << 8;
    const unsigned length = header[5] | header[6] << 8;
    if (segment != kFrameSegment) raiseError(kErrorRead);
    data.resize(length);
    if (std::fread(data.data(), 1, length, raw) != length) raiseError(kErrorRead);
  }
  if (m.display.mode != 13) raiseError(kErrorIllegalCall);
  for (size_t i = 0; i < data.size(); ++i) {
    const size_t at = offset + i;
    if (at < kPictureBytes) m.display.frameBuffer[at] = data[i];  // beyond it: off-screen memory
  }
}

}  // namespace vs
