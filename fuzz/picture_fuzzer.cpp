// Any bytes as the title picture file: either they load exactly as the header
// says or the load raises error 54; nothing outside the 320x200 frame changes,
// and the file is closed again.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "platform/headless/headless_platform.h"

namespace {

using vs::fuzz::require;

constexpr size_t kFrameBytes = 320 * 200;

// The file the bytes are written to, removed when the fuzzer ends.
struct PictureFile {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("vs-fuzz-picture-" + std::to_string(::getpid()) + ".vsk"))
                         .string();
  ~PictureFile() { std::remove(path.c_str()); }
};

const std::string& picturePath() {
  static const PictureFile file;
  return file.path;
}

void writeFile(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(picturePath().c_str(), "wb");
  require(f != nullptr, "the fuzzer can write its picture file");
  if (size > 0) require(std::fwrite(data, 1, size, f) == size, "the picture file is written whole");
  std::fclose(f);
}

// The lowest free file descriptor: it moves if a load leaves its file open.
int lowestFreeDescriptor() {
  const int fd = ::open("/dev/null", O_RDONLY);
  ::close(fd);
  return fd;
}

// Something other than the screen's clear colour everywhere, so that a store
// of a 0 byte shows too.
const std::vector<uint8_t>& background() {
  static const std::vector<uint8_t> pattern = [] {
    std::vector<uint8_t> b(vs::kMaxWidth * vs::kMaxHeight);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
    return b;
  }();
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeFile(data, size);

  static vs::HeadlessPlatform platform;
  static vs::Machine machine(platform);
  static std::vector<uint8_t> expected;
  vs::DisplayState& d = machine.display;
  vs::setScreenMode(d, 13);
  std::copy(background().begin(), background().end(), d.frameBuffer.begin());

  // What the file must do: a 7-byte header naming the frame buffer's segment,
  // then at least `length` bytes, which land from `offset` on; the part that
  // lies beyond the 320x200 frame is off-screen memory.
  bool loads = size >= 7 && (data[1] | data[2] << 8) == 0xA000;
  const size_t offset = size >= 7 ? static_cast<size_t>(data[3] | data[4] << 8) : 0;
  const size_t length = size >= 7 ? static_cast<size_t>(data[5] | data[6] << 8) : 0;
  if (size < 7 + length) loads = false;
  expected = background();
  if (loads && offset < kFrameBytes) {
    const size_t shown = std::min(length, kFrameBytes - offset);
    std::copy(data + 7, data + 7 + shown, expected.begin() + static_cast<ptrdiff_t>(offset));
  }

  const int freeBefore = lowestFreeDescriptor();
  bool raised = false;
  try {
    vs::loadPicture(machine, picturePath());
  } catch (const vs::GameError& e) {
    require(e.code == vs::kErrorRead, "a picture that does not load raises error 54");
    raised = true;
  }
  require(raised != loads, "a picture loads exactly when its header and length are sound");
  require(lowestFreeDescriptor() == freeBefore, "the picture file is closed after the load");
  require(std::equal(expected.begin(), expected.end(), d.frameBuffer.begin()),
          "the picture lands where its header says and nowhere else");
  return 0;
}
