#include "runs/title_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "machine/picture_format.h"
#include "runs/quoting.h"
#include "runs/screen_checksum.h"
#include "sequences/sequences.h"

namespace vs {

namespace fs = std::filesystem;

namespace {

// The folder of the running executable, or "" where the system does not say.
fs::path executableFolder() {
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return fs::path(std::string(buffer.data(), static_cast<size_t>(n))).parent_path();
}

}  // namespace

TitlePictureLookup findTitlePicture() {
  TitlePictureLookup lookup;
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  std::vector<fs::path> folders{ec ? fs::path(".") : here};
  if (const fs::path exe = executableFolder(); !exe.empty()) {
    folders.push_back(exe);
    folders.push_back((exe / ".." / "share" / "voidskimmer").lexically_normal());
  }
  for (size_t i = 0; i < folders.size(); ++i) {
    if (std::find(folders.begin(), folders.begin() + static_cast<long>(i), folders[i]) !=
        folders.begin() + static_cast<long>(i)) {
      continue;  // the executable started in its own folder
    }
    lookup.places.push_back(folders[i].string());
    if (!lookup.path.empty()) continue;
    // In the working folder the name alone, as the game has always read it:
    // whatever is there under that name (a link to nothing too) is the
    // game's to read or refuse.
    const fs::path candidate =
        i == 0 ? fs::path(kTitlePictureFile) : folders[i] / kTitlePictureFile;
    struct stat info {};
    const int found = i == 0 ? ::lstat(candidate.c_str(), &info) : ::stat(candidate.c_str(), &info);
    if (found == 0 || (i == 0 && errno != ENOENT)) {
      lookup.path = candidate.string();
      break;
    }
  }
  return lookup;
}

std::string placesLookedIn(const TitlePictureLookup& lookup) {
  std::string text = "looked in ";
  for (size_t i = 0; i < lookup.places.size(); ++i) {
    if (i > 0) text += i + 1 == lookup.places.size() ? " and " : ", ";
    text += quotePath(lookup.places[i]);
  }
  return text;
}

std::string titlePictureChecksum(const std::string& path) {
  // As the game opens it: without blocking, a regular file only.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "none";
  struct stat info {};
  ScreenHash hash;
  bool readable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // The header and the most bytes a header can ask for.
  std::array<unsigned char, 8192> buffer{};
  size_t left = picture_file::kHeaderBytes + 0xFFFF;
  while (readable && left > 0) {
    const ssize_t n = ::read(fd, buffer.data(), std::min(left, buffer.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readable = false;
    if (n <= 0) break;
    hash.add(buffer.data(), static_cast<size_t>(n));
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
  if (!readable) return "none";
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash.value());
  return text;
}

}  // namespace vs
