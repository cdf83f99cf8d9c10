#include "service/rate_limit.h"

#include <algorithm>

namespace vs::service {

void RateLimit::forgetFull(Clock::time_point now) {
  // An address whose requests have all come back is no different from a new
  // one: forgotten, so that the map holds only the recent ones.
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    const double back =
        std::chrono::duration<double>(now - it->second.at).count() * count_ / seconds_;
    it = it->second.left + back >= count_ ? buckets_.erase(it) : std::next(it);
  }
  lastForget_ = now;
}

bool RateLimit::take(const std::string& address, double& retryAfterSeconds, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (now - lastForget_ > std::chrono::duration<double>(seconds_)) forgetFull(now);
  // The memory is bounded too: past so many recent addresses, a new one
  // waits until some are forgotten.
  if (buckets_.size() >= kMaxAddresses && buckets_.count(address) == 0) {
    forgetFull(now);
    if (buckets_.size() >= kMaxAddresses) {
      retryAfterSeconds = seconds_ / count_;
      return false;
    }
  }
  auto [it, fresh] = buckets_.try_emplace(address, Bucket{count_, now});
  Bucket& b = it->second;
  if (!fresh) {
    const double back = std::chrono::duration<double>(now - b.at).count() * count_ / seconds_;
    b.left = std::min(count_, b.left + back);
    b.at = now;
  }
  if (b.left >= 1) {
    b.left -= 1;
    return true;
  }
  retryAfterSeconds = (1 - b.left) * seconds_ / count_;
  return false;
}

size_t RateLimit::addresses() {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace vs::service
