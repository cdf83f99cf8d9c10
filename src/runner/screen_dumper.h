// The screens of a run as files in a folder: at the end of each tick dumped,
// tick-NNNNNN.png and, in the text mode, tick-NNNNNN.txt; final.png (.txt)
// at the end. Pictures are encoded on worker threads; a screen the same as
// the last one written becomes another name (a hard link) of that file.
// Every file is written whole under a temporary name and then renamed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/display_state.h"
#include "runner/screen_dump.h"

namespace vs {

class PngEncoder;

struct DumpSettings {
  std::string folder;
  int64_t fromTick = 0;  // the first tick dumped
  int64_t everyTicks = 1;
  int64_t lastTick = -1;  // the last tick the run can reach, if known (else -1)
  unsigned workers = 0;   // threads encoding pictures; 0: on the caller's
};

class ScreenDumper {
 public:
  ScreenDumper(DumpSettings settings, const DisplayState& display);
  ~ScreenDumper();
  ScreenDumper(const ScreenDumper&) = delete;
  ScreenDumper& operator=(const ScreenDumper&) = delete;

  // The screen at the end of `tick`, if that tick is one to dump.
  void tickEnded(int64_t tick);
  // The screen at the end of the run.
  void writeFinal();
  // Waits until every file is written (or failed) and stops the workers.
  void finish();

  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  // The first failure's message ("cannot write 'PATH': REASON"), or "".
  std::string failure() const;

  // Worker threads for a machine with `cores` cores.
  static unsigned workersFor(unsigned cores);

 private:
  struct Written;  // a picture file being written or written
  struct Job {
    std::shared_ptr<const IndexedImage> image;
    std::string pngPath, text, textPath;
    std::shared_ptr<Written> written;
  };

  void dump(const std::string& name);
  void dumpOrFail(const std::string& name);  // dump, a lack of memory a failure
  void run(Job& job, PngEncoder& encoder);
  void work();
  void waitUntilIdle();
  void widenNames(int64_t tick);
  std::string tickName(int64_t tick, int digits) const;
  void fail(const std::string& message);
  std::shared_ptr<IndexedImage> takeImage();

  DumpSettings settings_;
  const DisplayState& display_;
  int digits_ = 6;
  std::unique_ptr<PngEncoder> ownEncoder_;  // when there are no workers
  std::vector<std::thread> workers_;

  mutable std::mutex mutex_;
  std::condition_variable work_;      // a job queued, or stopping
  std::condition_variable progress_;  // a job taken or done
  std::deque<Job> queue_;
  size_t busy_ = 0;
  bool stopping_ = false;
  std::string failure_;
  std::atomic<bool> failed_{false};

  std::mutex spareMutex_;
  std::vector<std::unique_ptr<IndexedImage>> spareImages_;  // kept for reuse

  // The last picture queued, kept to compare the next screen with.
  std::shared_ptr<const IndexedImage> lastImage_;
  std::string lastPath_;
  std::shared_ptr<Written> lastWritten_;
};

}  // namespace vs
