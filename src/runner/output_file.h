// Files the runner writes, whole or not at all. A regular file is written
// under a temporary name in its own folder and renamed to its name only once
// every byte is written and the file closed, so a failed or interrupted write
// never leaves a half file under the final name. A target that exists and is
// not a regular file (a terminal, a pipe, /dev/null) is written in place; a
// symbolic link to a file has that file replaced.
// Every write, close and rename is checked; the first failure is kept as a
// message naming the file and the system's reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vs {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { abandon(); }

  // Starts writing `path`. False, with error() set, if it cannot be created.
  bool open(const std::string& path);
  // Writes all of `bytes`, retrying short writes. False once anything failed.
  bool write(std::string_view bytes);
  // Closes the file and gives it its name. False, with error() set, if
  // anything failed; the temporary file is then removed.
  bool commit();
  // Closes and removes what was written (nothing if already committed).
  void abandon();

  bool failed() const { return !error_.empty(); }
  // "cannot write 'PATH': REASON" after a failure, else "".
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  bool fail(int errorNumber);

  std::string path_;       // the name the file gets, as given
  std::string finalPath_;  // that name, a link to a file followed
  std::string writePath_;  // where the bytes go now (the temporary name, or path_)
  bool inPlace_ = false;
  int fd_ = -1;
  std::string error_;
};

// Writes `bytes` as the file `path` through an OutputFile. Returns "" or the
// failure's message.
std::string writeWholeFile(const std::string& path, std::string_view bytes);

// Makes `linkPath` another name of the existing file `existing` (replacing
// what was there, atomically). Returns "" or the failure's message.
std::string linkWholeFile(const std::string& existing, const std::string& linkPath);

}  // namespace vs
