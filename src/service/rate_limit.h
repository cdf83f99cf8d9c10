// A limit of requests per client address, in memory: each address has
// `count` requests, given back evenly over `seconds`.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vs::service {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr size_t kMaxAddresses = 100000;

  RateLimit(double count, double seconds) : count_(count), seconds_(seconds) {}

  // Takes one request of `address`'s; false when it has none left. Then
  // `retryAfterSeconds` says when the next one comes.
  bool take(const std::string& address, double& retryAfterSeconds,
            Clock::time_point now = Clock::now());
  size_t addresses();

 private:
  struct Bucket {
    double left;
    Clock::time_point at;
  };
  void forgetFull(Clock::time_point now);

  double count_, seconds_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  Clock::time_point lastForget_{};
};

}  // namespace vs::service
