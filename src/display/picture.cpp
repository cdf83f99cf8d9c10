// Loading the title picture: a 7-byte header (marker, segment, offset,
// length, little-endian) and the bytes for the 320x200 frame buffer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "display/errors.h"
#include "display/services.h"

namespace vs {

namespace {

constexpr unsigned kFrameSegment = 0xA000;
constexpr size_t kPictureBytes = 320 * 200;

struct FileDescriptor {
  int fd;
  ~FileDescriptor() { ::close(fd); }
};

// Reads exactly `size` bytes; false when the file ends first or fails.
bool readExactly(int fd, unsigned char* out, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void loadPicture(Machine& m, std::string_view fileName) {
  const std::string name(fileName);
  // Opened without blocking, so that a pipe or device in its place cannot
  // hang the game; only a regular file is read.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) raiseError(errno == ENOENT ? kErrorFileNotFound : kErrorRead);
  std::vector<unsigned char> data;
  size_t offset = 0;
  {
    FileDescriptor file{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) raiseError(kErrorRead);
    std::array<unsigned char, 7> header{};
    if (!readExactly(fd, header.data(), header.size())) raiseError(kErrorRead);
    const unsigned segment = header[1] | header[2] << 8;
    offset = header[3] | header[4] << 8;
    const unsigned length = header[5] | header[6] << 8;
    if (segment != kFrameSegment) raiseError(kErrorRead);
    data.resize(length);
    if (!readExactly(fd, data.data(), length)) raiseError(kErrorRead);
  }
  if (m.display.mode != 13) raiseError(kErrorIllegalCall);
  for (size_t i = 0; i < data.size(); ++i) {
    const size_t at = offset + i;
    if (at < kPictureBytes) m.display.frameBuffer[at] = data[i];  // beyond it: off-screen memory
  }
}

}  // namespace vs
