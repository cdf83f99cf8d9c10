// Libraries below SDL (sound servers, display protocols) print their own
// complaints on standard error when they find nothing to talk to; the cause
// reaches the player as one line made of SDL's error instead. While one of
// these lives, standard error goes nowhere.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace vs {

class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  // Standard error as it was (-1 if it could not be kept).
  int saved() const { return saved_; }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace vs
