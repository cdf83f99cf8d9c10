/*
 * Checks random numbers, the clock, pauses, keys, tones and picture loading against exact values.
 * Cases put a Machine on a HeadlessPlatform, so a wait is measured in the platform's ticks and
 * cycles rather than in real time. Keys arrive either through a script of ticks given to the
 * platform or by pressing them straight into the machine's queue. The picture cases write small
 * files into a scratch folder, then look at the error code or the frame buffer that loading
 * leaves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/keyboard.h"
#include "machine/services.h"
#include "platform/headless/headless_platform.h"
#include "support/scratch_folder.h"

namespace vs {
namespace {

TEST(Random, FirstValueAndReseed) {
  HeadlessPlatform p;
  Machine m(p);
  // The seed stays within 24 bits, so dividing it by 16777216 gives a value from 0 up to, but not
  // including, 1. The ull suffix matters: the product is about 5.4e12 and would overflow a signed
  // 32-bit int.
  const uint32_t expected = (12820163u + 327680ull * 16598013u) % 16777216u;
  EXPECT_EQ(randomUnit(m), static_cast<float>(expected) / 16777216.0f);
  EXPECT_EQ(m.randomSeed, expected);
  // Bits 8..23 become the XOR of the top two 16-bit words of the double;
  // the low byte stays.
  m.randomSeed = 0xABCDEF;
  reseedRandom(m, 43200.0);  // 0x40E5180000000000
  // 0x40E5 ^ 0x1800 is 0x58E5, so with the old low byte kept the seed is 0x58E5EF.
  EXPECT_EQ(m.randomSeed, ((0x40E5u ^ 0x1800u) << 8) | 0xEFu);
}

TEST(Clock, ReadingsChangeOnlyAtTicksAndRestartAtMidnight) {
  EXPECT_EQ(clockReadingOfTick(0), 0.0f);
  EXPECT_EQ(clockReadingOfTick(1), 0.05f);  // floor(6553600 / 1193182) = 5 hundredths
  // 18 * 6553600 / 1193182 is about 98.86 hundredths; the fraction is dropped, not rounded.
  EXPECT_EQ(clockReadingOfTick(18), 0.98f);
  EXPECT_EQ(clockReadingOfTick(kTicksPerDay - 1), 86399.79f);  // 8639979 hundredths
  HeadlessPlatform p(kTicksPerDay - 1);
  Machine m(p);
  const float beforeMidnight = clockSeconds(m);
  EXPECT_EQ(clockSeconds(m), beforeMidnight);
  waitForNextTick(m);
  EXPECT_LT(clockSeconds(m), beforeMidnight);
  EXPECT_EQ(clockSeconds(m), 0.0f);
}

TEST(Clock, FrameWaitEndsAtTheNextTickAndAcrossMidnight) {
  for (int64_t start : {int64_t{1000}, kTicksPerDay - 2, kTicksPerDay - 1}) {
    HeadlessPlatform p(start);
    Machine m(p);
    // Just before midnight neighbouring floats are 1/128 s apart. 0.004 is slightly over half of
    // that, so the sum still rounds up to a later reading; 0.003 would round back and ask for no
    // wait. From the day's last tick the target is never reached, as the clock restarts at 0, so
    // the wait has to end on the restart too.
    waitForClock(m, clockSeconds(m) + 0.004f);
    EXPECT_EQ(p.tick(), 1) << start;
    EXPECT_EQ(p.now() % kCyclesPerTick, 0) << start;
  }
  HeadlessPlatform p(500);
  Machine m(p);
  waitForClock(m, clockSeconds(m));  // already satisfied: no wait
  EXPECT_EQ(p.now(), p.startCycle());
}

TEST(Sleep, LastsItsTicksOrEndsAtAKeyPress) {
  {
    HeadlessPlatform p;
    Machine m(p);
    // Two seconds are about 36.4 ticks; the part tick is not waited for.
    sleepSeconds(m, 2);
    EXPECT_EQ(p.tick(), 36);
  }
  {
    HeadlessPlatform p;
    Machine m(p);
    p.setKeys({{0, {'a', 0}}, {5, {'b', 0}}});  // 'a' is waiting already: does not end it
    sleepSeconds(m, 2);
    EXPECT_EQ(p.tick(), 5);
    EXPECT_EQ(pollKey(m), "a");
    EXPECT_EQ(pollKey(m), "b");  // the key that ended the pause stays
  }
  {
    HeadlessPlatform p;
    Machine m(p);
    p.setKeys({{400, {13, 0}}});
    // A pause of 0 has no time limit: it lasts until a key comes, here at tick 400.
    sleepSeconds(m, 0);
    EXPECT_EQ(p.tick(), 400);
  }
}

TEST(Keyboard, QueueHoldsFifteenAndDropsTheRest) {
  HeadlessPlatform p;
  Machine m(p);
  // 'a' to 'o' fill the queue. 'p' and 'q' are lost, yet presses() counts them.
  for (int i = 0; i < 17; ++i) m.keys.press({static_cast<char>('a' + i), 0});
  EXPECT_EQ(m.keys.size(), 15);
  EXPECT_EQ(m.keys.presses(), 17u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pollKey(m), std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(pollKey(m), "");
  m.keys.press({0, scan::kRight});
  // The length is given because the text begins with a NUL, which would otherwise end it at once.
  EXPECT_EQ(pollKey(m), std::string("\0M", 2));
  m.keys.press({0, scan::kUp});
  m.keys.press({' ', 0});
  EXPECT_EQ(waitKey(m), std::string(1, '\0'));  // the scan code is not delivered later
  EXPECT_EQ(pollKey(m), " ");
}

TEST(Keyboard, WaitKeyWaitsTickByTickForTheScript) {
  HeadlessPlatform p;
  Machine m(p);
  p.setKeys({{7, {'q', 0}}});
  EXPECT_EQ(waitKey(m), "q");
  EXPECT_EQ(p.tick(), 7);
  try {
    // The script has no key left, so this wait could not end by itself; it leaves through
    // ProgramExit instead of hanging the test.
    waitKey(m);
    FAIL() << "a key wait past the script must end the run";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 3);
  }
}

TEST(Tones, StepArithmeticAndBackToBackTiming) {
  EXPECT_EQ(toneSteps(0.04f), 1);
  EXPECT_EQ(toneSteps(0.01f), 0);
  EXPECT_EQ(toneSteps(1.0f), 33);         // n = 22
  EXPECT_EQ(toneSteps(10000.0f), 65535);  // capped
  HeadlessPlatform p;
  p.recordTones(true);
  Machine m(p);
  // Each tone is one step of 2048 cycles, so they start 0, 2048, 4096 and 6144 cycles after the
  // beginning, with no gap between calls.
  for (int16_t f : {2000, 4000, 6000, 8000}) playTone(m, f, 0.04f);
  playTone(m, 200, 0.01f);  // n = 0: nothing queued, no wait
  ASSERT_EQ(p.tones().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.tones()[i].frequency, 2000 * static_cast<int>(i + 1));
    EXPECT_EQ(p.tones()[i].start, p.startCycle() + 2048 * static_cast<int64_t>(i));
    EXPECT_EQ(p.tones()[i].end - p.tones()[i].start, 2048);
  }
  // The fourth call waited for the third tone; the program runs on during the last.
  EXPECT_EQ(p.now(), p.startCycle() + 3 * 2048);
  EXPECT_THROW(playTone(m, 200, -1.0f), GameError);
  EXPECT_THROW(playTone(m, 200, 65536.0f), GameError);
}

class PictureTest : public ::testing::Test {
 protected:
  testing::ScratchFolder folder_{"picture"};
  // Reads folder_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  const std::filesystem::path& dir_ = folder_.path();

  std::string write(const std::string& bytes) {
    const std::string path = (dir_ / "vskim.vsk").string();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned. A second write replaces the first file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string header(unsigned segment, unsigned offset, unsigned length) {
    // A marker byte, then three 16-bit values, low byte first: 0xA000 is stored as 00 A0.
    const char h[7] = {'\xFD',
                       static_cast<char>(segment & 0xFF),
                       static_cast<char>(segment >> 8),
                       static_cast<char>(offset & 0xFF),
                       static_cast<char>(offset >> 8),
                       static_cast<char>(length & 0xFF),
                       static_cast<char>(length >> 8)};
    return std::string(h, 7);
  }
  int16_t loadError(const std::string& path) {
    // A new machine for each load, so that nothing a failed load left behind reaches the next; 0
    // means that no GameError came.
    HeadlessPlatform p;
    Machine m(p);
    setScreenMode(m.display, 13);
    try {
      loadPicture(m, path);
    } catch (const GameError& e) {
      return e.code;
    }
    return 0;
  }
};

TEST_F(PictureTest, MissingUnreadableAndMalformedFiles) {
  EXPECT_EQ(loadError((dir_ / "absent.vsk").string()), 53);
  EXPECT_EQ(loadError(dir_.string()), 54);  // a folder in its place
  EXPECT_EQ(loadError(write("")), 54);
  EXPECT_EQ(loadError(write(header(0xA000, 0, 10).substr(0, 6))), 54);
  EXPECT_EQ(loadError(write(header(0xA000, 0, 10) + "12345")), 54);  // shorter than its length
  EXPECT_EQ(loadError(write(header(0xB800, 0, 4) + "1234")), 54);    // another segment
  EXPECT_EQ(loadError(write(header(0xA000, 0, 4) + "1234")), 0);
  // A pipe in its place with no writer is refused at once, not waited on.
  const std::string fifo = (dir_ / "pipe.vsk").string();
  // Opening a pipe to read normally blocks until a writer opens it, so a loader that simply opened
  // the path would hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(loadError(fifo), 54);
}

TEST_F(PictureTest, StoresFromTheOffsetAndNothingPastThePicture) {
  HeadlessPlatform p;
  Machine m(p);
  setScreenMode(m.display, 13);
  // Offset 63990 leaves room for 10 of the 100 bytes in a picture of 320 * 200 = 64000, so values
  // 1 to 10 are stored and the other 90 dropped.
  std::string bytes = header(0xA000, 63990, 100);
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i + 1);
  loadPicture(m, write(bytes));
  EXPECT_EQ(m.display.frameBuffer[63989], 0);
  EXPECT_EQ(m.display.frameBuffer[63990], 1);
  EXPECT_EQ(m.display.frameBuffer[63999], 10);
  for (size_t i = 64000; i < m.display.frameBuffer.size(); ++i)
    ASSERT_EQ(m.display.frameBuffer[i], 0) << i;
}

}  // namespace
}  // namespace vs
