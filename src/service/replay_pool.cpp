/*
 * Runs proofs on a fixed set of threads: prove() queues a packaged task and returns its future,
 * and work(), the loop of a worker, takes tasks from the front. mutex_ guards the queue and
 * ending_, while the replay runs outside the lock, so that proofs go on side by side.
 */
#include "service/replay_pool.h"

namespace vs::service {

ReplayPool::ReplayPool(unsigned workers, ReplayLimits limits) : limits_(limits) {
  for (unsigned i = 0; i < std::max(1u, workers); ++i) threads_.emplace_back([this] { work(); });
}

ReplayPool::~ReplayPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::future<RunProof> ReplayPool::prove(std::string runText) {
  std::packaged_task<RunProof()> task(
      [this, text = std::move(runText)] { return proveRun(text, limits_); });
  std::future<RunProof> proof = task.get_future();
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
  return proof;
}

void ReplayPool::work() {
  for (;;) {
    std::packaged_task<RunProof()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      // Tests the queue, not ending_: runs still queued when the destructor starts are proved
      // first.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // An exception from proveRun() is kept in the future and thrown at the caller's get(); the
    // worker goes on.
    task();
  }
}

}  // namespace vs::service
