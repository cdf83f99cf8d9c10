/*
 * Reads a script through KeyScriptReader piece by piece and sorts out how the read ended.
 * readDescriptor reports a system error or a stopping signal, while a fault in the script itself
 * comes from the reader's finish. A stopping signal can break a blocked open or read only while
 * StopSignals::interruptCalls is on, because the handlers otherwise restart the call.
 */
#include "runs/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "runs/quoting.h"
#include "runs/stop_signals.h"

namespace vs {

namespace {

// Reads a file descriptor into `reader` until its end, or until the reader
// refuses the script; a read interrupted by a stopping signal ends the input
// there, as does an error (each noted).
struct DescriptorRead {
  int error = 0;
  int signal = 0;
};

DescriptorRead readDescriptor(int fd, KeyScriptReader& reader) {
  DescriptorRead r;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      if (!reader.take(std::string_view(buffer.data(), static_cast<size_t>(n)))) break;
    } else if (n < 0 && errno == EINTR) {
      // An interruption with no stopping signal noted leaves 0 here, and the read is tried again.
      if ((r.signal = StopSignals::received()) != 0) break;
    } else {
      if (n < 0) r.error = errno;
      break;
    }
  }
  return r;
}

}  // namespace

ScriptFileRead readScriptFile(const std::string& path, const std::string& kind) {
  ScriptFileRead r;
  const std::string script = kind + " " + quotePath(path);
  struct stat st {};
  // A folder can be opened for reading and fails only at the read, so it is named here with a
  // clearer message.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    r.error = script + " is a folder";
    return r;
  }
  int fd = -1;
  // Opening a pipe blocks until a writer comes, which is where a signal can interrupt it. On a
  // stop, r has the signal but neither script nor error.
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
  DescriptorRead buffer;
  std::string error;
  try {
    KeyScriptReader reader;
    buffer = readDescriptor(fd, reader);
    r.script = reader.finish(error);
    r.isRun = reader.isRun();
  } catch (const std::bad_alloc&) {
    // isRun may still be false here, in which case the message falls back on kind.
    r.script.reset();
    error = "out of memory";
  }
  ::close(fd);
  // Made after the read, because only the contents tell whether this is a run.
  const std::string what = (r.isRun ? std::string("the run file") : kind) + " " + quotePath(path);
  // The signal goes first: finish also ran on the input cut short, and its script or complaint
  // must not count.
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
