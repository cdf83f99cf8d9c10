/*
 * Dumps chosen screens of a run without holding up the caller more than needed. The caller's
 * thread renders each screen and compares it with the last one queued; an equal screen becomes a
 * link, another one a job that a worker encodes and writes. mutex_ guards the queue, the busy
 * count and the results, while work_ wakes workers and progress_ wakes the caller. The last image,
 * its path and the digit count belong to the caller's thread alone, so the dumping calls must come
 * from one thread.
 */
#include "runner/screen_dumper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "runner/output_file.h"
#include "runner/png_encoder.h"
#include "runs/quoting.h"

namespace vs {

// Shared by the job and the dumper, so the result can still be read after the job is gone.
struct ScreenDumper::Written {
  bool done = false;  // guarded by mutex_
  bool ok = false;
};

namespace {

int digitsOf(int64_t n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Stops at 10^18, the largest power of ten an int64_t holds, instead of overflowing.
int64_t powerOfTen(int digits) {
  int64_t p = 1;
  for (int i = 0; i < digits && p <= INT64_MAX / 10; ++i) p *= 10;
  return p;
}

}  // namespace

// One core, or a count of 0 for unknown, means no workers: the caller encodes the pictures itself.
unsigned ScreenDumper::workersFor(unsigned cores) {
  if (cores <= 1) return 0;
  return cores < 8 ? cores : 8;
}

ScreenDumper::ScreenDumper(DumpSettings settings, const DisplayState& display)
    : settings_(std::move(settings)), display_(display) {
  // Knowing the last tick sets the width at once and spares the renaming later: 12345678 gives 8
  // digits. An unknown one (-1) leaves it at 6.
  if (settings_.lastTick >= 0 && digitsOf(settings_.lastTick) > digits_) {
    digits_ = digitsOf(settings_.lastTick);
  }
  for (unsigned i = 0; i < settings_.workers; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // as many as the machine allows
    }
  }
  if (workers_.empty()) ownEncoder_ = std::make_unique<PngEncoder>();
}

ScreenDumper::~ScreenDumper() {
  finish();
}

std::string ScreenDumper::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void ScreenDumper::fail(const std::string& message) {
  std::lock_guard lock(mutex_);
  if (failure_.empty()) failure_ = message;
  failed_.store(true, std::memory_order_relaxed);
}

// The deleter returns the image to spareImages_ rather than freeing it, so pixel buffers are
// reused. It uses the dumper's members, so no image may outlive the dumper.
std::shared_ptr<IndexedImage> ScreenDumper::takeImage() {
  std::unique_ptr<IndexedImage> image;
  {
    std::lock_guard lock(spareMutex_);
    if (!spareImages_.empty()) {
      image = std::move(spareImages_.back());
      spareImages_.pop_back();
    }
  }
  if (!image) image = std::make_unique<IndexedImage>();
  // Back to the spares when the last holder lets go, on whichever thread.
  return {image.release(), [this](IndexedImage* done) {
            std::lock_guard lock(spareMutex_);
            spareImages_.emplace_back(done);
          }};
}

std::string ScreenDumper::tickName(int64_t tick, int digits) const {
  std::string number = std::to_string(tick);
  if (static_cast<int>(number.size()) < digits)
    number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
  return "tick-" + number;
}

void ScreenDumper::tickEnded(int64_t tick) {
  // With fromTick 10 and everyTicks 5, ticks 10, 15 and 20 are dumped. everyTicks must not be 0.
  if (tick < settings_.fromTick || (tick - settings_.fromTick) % settings_.everyTicks != 0) return;
  if (failed()) return;
  if (tick >= powerOfTen(digits_)) widenNames(tick);
  dumpOrFail(tickName(tick, digits_));
}

void ScreenDumper::writeFinal() {
  if (!failed()) dumpOrFail("final");
}

void ScreenDumper::dumpOrFail(const std::string& name) {
  try {
    dump(name);
  } catch (const std::bad_alloc&) {
    fail("cannot write " + quotePath(settings_.folder + "/" + name + ".png") + ": out of memory");
  }
}

// A tick past the names' width: the names written so far get the wider one,
// so that all of them keep sorting in the order of their ticks.
void ScreenDumper::widenNames(int64_t tick) {
  // No worker may still be writing a file under an old name while the names change.
  waitUntilIdle();
  const int wider = digitsOf(tick);
  for (int64_t t = settings_.fromTick; t < tick; t += settings_.everyTicks) {
    for (const char* extension : {".png", ".txt"}) {
      const std::string from = settings_.folder + "/" + tickName(t, digits_) + extension;
      const std::string to = settings_.folder + "/" + tickName(t, wider) + extension;
      // A missing file is no failure, as only text mode screens have a .txt.
      if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
        fail("cannot rename " + quotePath(from) + ": " + systemErrorText(errno));
        return;
      }
    }
  }
  digits_ = wider;
  lastImage_.reset();  // its file has another name now
}

void ScreenDumper::dump(const std::string& name) {
  Job job;
  job.pngPath = settings_.folder + "/" + name + ".png";
  if (display_.mode == 0) {
    job.text = textScreen(display_);
    job.textPath = settings_.folder + "/" + name + ".txt";
  }
  std::shared_ptr<IndexedImage> image = takeImage();
  renderIndexed(display_, *image);

  if (lastImage_ && *image == *lastImage_) {
    bool ok;
    {
      std::unique_lock lock(mutex_);
      // The earlier picture may still be queued or half written, and a link needs the finished
      // file.
      progress_.wait(lock, [&] { return lastWritten_->done; });
      ok = lastWritten_->ok;
    }
    // Where links cannot be made, the picture is written again.
    if (ok && linkWholeFile(lastPath_, job.pngPath).empty()) {
      // Only the picture is shared; the text gets a file of its own.
      if (!job.textPath.empty()) {
        const std::string error = writeWholeFile(job.textPath, job.text);
        if (!error.empty()) fail(error);
      }
      return;
    }
  }

  job.image = image;
  job.written = std::make_shared<Written>();
  lastImage_ = std::move(image);
  lastPath_ = job.pngPath;
  lastWritten_ = job.written;
  if (workers_.empty()) {
    run(job, *ownEncoder_);
    return;
  }
  {
    std::unique_lock lock(mutex_);
    // Holds the caller back when encoding lags: with 4 workers at most 8 jobs wait, which bounds
    // the memory held by images.
    progress_.wait(lock, [&] { return queue_.size() < 2 * workers_.size(); });
    queue_.push_back(std::move(job));
  }
  work_.notify_one();
}

void ScreenDumper::run(Job& job, PngEncoder& encoder) {
  std::string error;
  // After a failure the remaining jobs write nothing, but they still pass through to the end,
  // because dump may be waiting for `done`.
  const bool skipped = failed();
  if (!skipped) {
    try {
      const std::vector<uint8_t>& bytes = encoder.encode(*job.image);
      error = writeWholeFile(
          job.pngPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      if (error.empty() && !job.textPath.empty()) error = writeWholeFile(job.textPath, job.text);
    } catch (const std::bad_alloc&) {
      error = "cannot write " + quotePath(job.pngPath) + ": out of memory";
    }
  }
  if (!error.empty()) fail(error);
  job.image.reset();
  {
    std::lock_guard lock(mutex_);
    job.written->done = true;
    job.written->ok = !skipped && error.empty();
  }
  progress_.notify_all();
}

void ScreenDumper::work() {
  PngEncoder encoder;
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // Tested after the wait, so a stop request takes effect only once the queue is drained.
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Counted under the same lock as the removal; otherwise waitUntilIdle could find the queue
    // empty while this job was still unwritten.
    ++busy_;
    lock.unlock();
    progress_.notify_all();
    run(job, encoder);
    job = Job{};
    lock.lock();
    --busy_;
    if (queue_.empty() && busy_ == 0) progress_.notify_all();
  }
}

void ScreenDumper::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  progress_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
}

void ScreenDumper::finish() {
  // Makes a second call harmless, such as the destructor's after an explicit finish.
  if (workers_.empty()) return;
  waitUntilIdle();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  ownEncoder_ = std::make_unique<PngEncoder>();  // for anything after
}

}  // namespace vs
