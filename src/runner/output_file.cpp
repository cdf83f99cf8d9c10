#include "runner/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runs/quoting.h"

namespace vs {

namespace {

// A name in the folder of `path` that no other file of this or another run
// takes: hidden, and short, so that a long final name still fits.
std::string temporaryNameBeside(const std::string& path) {
  static std::atomic<unsigned long> counter{0};
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return folder + ".vsr-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
}

}  // namespace

bool OutputFile::fail(int errorNumber) {
  if (error_.empty())
    error_ = "cannot write " + quotePath(path_) + ": " + systemErrorText(errorNumber);
  return false;
}

bool OutputFile::open(const std::string& path) {
  abandon();
  path_ = path;
  finalPath_ = path;
  error_.clear();
  // One look at what is there: usually nothing, or an earlier run's file.
  struct stat st {};
  inPlace_ = false;
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    exists = ::stat(path.c_str(), &st) == 0;  // a dangling link is replaced
    char* real = exists && S_ISREG(st.st_mode) ? ::realpath(path.c_str(), nullptr) : nullptr;
    if (real != nullptr) {
      // A link to a file: renaming replaces the file, not the link.
      finalPath_ = real;
      std::free(real);
    }
  }
  if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
  inPlace_ = exists && !S_ISREG(st.st_mode);  // a terminal, a pipe, a device
  writePath_ = inPlace_ ? path : temporaryNameBeside(finalPath_);
  const int flags = inPlace_ ? O_WRONLY | O_NOCTTY | O_CLOEXEC
                             : O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC;
  fd_ = ::open(writePath_.c_str(), flags, 0666);
  // A name left by a run that was killed (or, where every process has the
  // same number, by another): the next name.
  for (int tries = 0; fd_ < 0 && errno == EEXIST && !inPlace_ && tries < 100; ++tries) {
    writePath_ = temporaryNameBeside(finalPath_);
    fd_ = ::open(writePath_.c_str(), flags, 0666);
  }
  if (fd_ < 0) return fail(errno);
  return true;
}

bool OutputFile::write(std::string_view bytes) {
  if (failed()) return false;
  if (fd_ < 0) return fail(EBADF);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) return fail(EIO);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool OutputFile::commit() {
  if (fd_ < 0) return fail(EBADF);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && !failed()) fail(errno);
  if (!inPlace_ && !failed() && ::rename(writePath_.c_str(), finalPath_.c_str()) != 0) {
    fail(errno);
  }
  if (failed()) {
    if (!inPlace_) ::unlink(writePath_.c_str());
    return false;
  }
  return true;
}

void OutputFile::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (!inPlace_) ::unlink(writePath_.c_str());
}

std::string writeWholeFile(const std::string& path, std::string_view bytes) {
  OutputFile file;
  if (file.open(path) && file.write(bytes) && file.commit()) return "";
  return file.error();
}

std::string linkWholeFile(const std::string& existing, const std::string& linkPath) {
  std::string temporary = temporaryNameBeside(linkPath);
  int linked = ::link(existing.c_str(), temporary.c_str());
  for (int tries = 0; linked != 0 && errno == EEXIST && tries < 100; ++tries) {
    temporary = temporaryNameBeside(linkPath);
    linked = ::link(existing.c_str(), temporary.c_str());
  }
  if (linked != 0 || ::rename(temporary.c_str(), linkPath.c_str()) != 0) {
    const int errorNumber = errno;
    ::unlink(temporary.c_str());
    return "cannot write " + quotePath(linkPath) + ": " + systemErrorText(errorNumber);
  }
  // Renaming onto a name of the same file does nothing: the temporary name
  // may still be there.
  ::unlink(temporary.c_str());
  return "";
}

}  // namespace vs
