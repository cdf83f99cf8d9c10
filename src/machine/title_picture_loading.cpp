// Loading the title picture (its file's layout: machine/picture_format.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "machine/errors.h"
#include "machine/picture_format.h"
#include "machine/services.h"

namespace vs {

namespace {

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
    std::array<uint8_t, picture_file::kHeaderBytes> bytes{};
    if (!readExactly(fd, bytes.data(), bytes.size())) raiseError(kErrorRead);
    const picture_file::Header header = picture_file::readHeader(bytes);
    offset = header.offset;
    const unsigned length = header.length;
    if (header.segment != picture_file::kFrameSegment) raiseError(kErrorRead);
    data.resize(length);
    if (!readExactly(fd, data.data(), length)) raiseError(kErrorRead);
  }
  if (m.display.mode != 13) raiseError(kErrorIllegalCall);
  for (size_t i = 0; i < data.size(); ++i) {
    const size_t at = offset + i;
    if (at < picture_file::kFrameBytes)
      m.display.frameBuffer[at] = data[i];  // beyond it: off-screen memory
  }
}

}  // namespace vs
