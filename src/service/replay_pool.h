// The workers that replay submitted runs: a fixed number of threads taking
// runs from a queue. A caller waits (idle) for its run's proof.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/run_proof.h"

namespace vs::service {

class ReplayPool {
 public:
  ReplayPool(unsigned workers, ReplayLimits limits);
  ReplayPool(const ReplayPool&) = delete;
  ReplayPool& operator=(const ReplayPool&) = delete;
  // Finishes every run queued, then ends the workers.
  ~ReplayPool();

  std::future<RunProof> prove(std::string runText);
  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

 private:
  void work();

  ReplayLimits limits_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<RunProof()>> queue_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vs::service
