/*
 * Saves a recorded run as a new file that appears under its final name only when complete. saveRun
 * writes the text to a temporary file, syncs and closes it, then links it to the first free name
 * made from the start time. runsFolder picks the usual folder, and its empty result is what
 * saveRun reports as a missing HOME.
 */
#include "runner/run_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vs {

namespace fs = std::filesystem;

fs::path runsFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative or empty XDG_DATA_HOME is passed over in favour of HOME.
  if (data != nullptr && data[0] == '/') return fs::path(data) / "voidskimmer" / "runs";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return fs::path(home) / ".local" / "share" / "voidskimmer" / "runs";
}

namespace {

// A write may take only part of the text: if 5000 of 8000 bytes go out, the next call asks for the
// remaining 3000.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

fs::path saveRun(const RunFile& run, const fs::path& folder, std::time_t started,
                 std::string& error) {
  if (folder.empty()) {
    error = "no folder for recorded runs (HOME is not set)";
    return {};
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make " + folder.string() + ": " + ec.message();
    return {};
  }
  std::tm local{};
  localtime_r(&started, &local);
  char stem[32];
  std::strftime(stem, sizeof stem, "%Y-%m-%d_%H%M%S", &local);

  // It has to be in the same folder, since a hard link cannot cross file systems. The process id
  // keeps two running programs from sharing it.
  const fs::path temporary = folder / (".writing-" + std::to_string(::getpid()));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write in " + folder.string() + ": " + std::strerror(errno);
    return {};
  }
  const bool written = writeAll(fd, formatRunFile(run)) && ::fsync(fd) == 0;
  // Kept now because close() may change errno.
  const int writeErrno = errno;
  if (::close(fd) != 0 || !written) {
    error =
        "cannot write in " + folder.string() + ": " + std::strerror(written ? errno : writeErrno);
    fs::remove(temporary, ec);
    return {};
  }
  // link() refuses an existing name, so no earlier run is ever replaced.
  for (int n = 1; n < 1000; ++n) {
    // The second run started in the same second gets "-2" after the stem, and the last one tried
    // is "-999".
    const fs::path name =
        folder / (std::string(stem) + (n == 1 ? "" : "-" + std::to_string(n)) + ".run");
    if (::link(temporary.c_str(), name.c_str()) == 0) {
      fs::remove(temporary, ec);
      return name;
    }
    if (errno != EEXIST) {
      error = "cannot write " + name.string() + ": " + std::strerror(errno);
      fs::remove(temporary, ec);
      return {};
    }
  }
  error = "too many runs named " + std::string(stem) + " in " + folder.string();
  fs::remove(temporary, ec);
  return {};
}

}  // namespace vs
