#include "runs/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <istream>
#include <new>
#include <streambuf>

#include "runs/quoting.h"
#include "runs/stop_signals.h"

namespace vs {

namespace {

// Reads a file descriptor; a read interrupted by a stopping signal ends the
// input there, as does an error (each noted).
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) {}
  int error = 0;
  int signal = 0;

 protected:
  int_type underflow() override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n > 0) {
        setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
        return traits_type::to_int_type(buffer_[0]);
      }
      if (n < 0 && errno == EINTR) {
        if ((signal = StopSignals::received()) != 0) return traits_type::eof();
        continue;
      }
      if (n < 0) error = errno;
      return traits_type::eof();
    }
  }

 private:
  int fd_;
  std::array<char, 65536> buffer_{};
};

}  // namespace

ScriptFileRead readScriptFile(const std::string& path, const std::string& kind) {
  ScriptFileRead r;
  const std::string script = kind + " " + quotePath(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    r.error = script + " is a folder";
    return r;
  }
  int fd = -1;
  while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    if ((r.signal = StopSignals::received()) != 0) return r;
  }
  if (fd < 0) {
    r.error = "cannot read " + script + ": " + systemErrorText(errno);
    return r;
  }
  // A regular file beyond the bound is refused unread.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxKeyScriptBytes) {
    ::close(fd);
    r.error = script + " is longer than " + std::to_string(kMaxKeyScriptBytes >> 20) + " MiB";
    return r;
  }
  DescriptorBuffer buffer(fd);
  std::istream in(&buffer);
  std::string error;
  try {
    r.script = readKeyScript(in, error, &r.isRun);
  } catch (const std::bad_alloc&) {
    r.script.reset();
    error = "out of memory";
  }
  ::close(fd);
  const std::string what = (r.isRun ? std::string("the run file") : kind) + " " + quotePath(path);
  if (buffer.signal != 0) {
    r.signal = buffer.signal;
    r.script.reset();
  } else if (buffer.error != 0) {
    r.script.reset();
    r.error = "cannot read " + what + ": " + systemErrorText(buffer.error);
  } else if (!r.script) {
    r.error =
        error == "out of memory" ? "cannot read " + what + ": out of memory" : what + ", " + error;
  }
  return r;
}

}  // namespace vs
