// The window platform under SDL's dummy video driver and its disk audio
// driver (which writes the samples to a file instead of a sound card).
#include "platform/sdl/sdl_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "frame/context.h"
#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "platform/headless/headless_platform.h"
#include "platform/shared/key_text.h"
#include "sequences/sequences.h"
#include "signal_analysis.h"
#include "support/scratch_folder.h"

namespace vs {
namespace {

using testing::magnitudeAt;
using testing::silent;
using testing::strongestOf;

constexpr double kRate = AudioOutput::kSampleRate;

class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace(std::string("audio-") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    audioFile_ = *scratch_ / "sound.raw";
    // The disk driver writes each opening of the device (the stream is
    // closed after each silence) into the file anew: a pipe in its place
    // keeps every stream.
    ASSERT_EQ(mkfifo(audioFile_.c_str(), 0600), 0);
    reader_ = std::thread([this] {
      for (;;) {
        const int fd = ::open(audioFile_.c_str(), O_RDONLY);
        if (fd < 0) return;
        std::vector<float> stream;
        float v;
        while (::read(fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) stream.push_back(v);
        ::close(fd);
        const std::lock_guard<std::mutex> hold(streamsLock_);
        if (stopReading_) return;
        streams_.push_back(std::move(stream));
      }
    });
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audioFile_.c_str(), 1);
    std::string failure;
    platform_ = SdlPlatform::create(failure);
    ASSERT_NE(platform_, nullptr) << failure;
    machine_ = std::make_unique<Machine>(*platform_);
  }
  void TearDown() override {
    machine_.reset();
    platform_.reset();
    stopReading();
    scratch_.reset();
  }
  void stopReading() {
    if (!reader_.joinable()) return;
    {
      const std::lock_guard<std::mutex> hold(streamsLock_);
      stopReading_ = true;
    }
    // The reader waits for the next writer: one that writes nothing.
    while (true) {
      const int fd = ::open(audioFile_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reader_.join();
  }

  // Ends the platform (closing the audio file) and reads the samples of the
  // stream, whose first tone sounds from sample `firstSounding` on. SDL's
  // audio thread may write a buffer or two of silence of its own before the
  // stream starts (the device is still paused then): those are left out.
  std::vector<float> samplesWritten(size_t firstSounding) {
    const std::vector<std::vector<float>> all = streamsWritten({firstSounding});
    return all.empty() ? std::vector<float>{} : all.front();
  }
  // The same for each stream that sounded anything (the device is closed
  // after each silence), the first sounding from sample `firstSounding[i]`.
  std::vector<std::vector<float>> streamsWritten(const std::vector<size_t>& firstSounding) {
    machine_.reset();
    platform_.reset();
    stopReading();
    std::vector<std::vector<float>> sounded;
    for (std::vector<float>& s : streams_) {
      if (std::all_of(s.begin(), s.end(), [](float x) { return x == 0; })) continue;
      if (sounded.size() < firstSounding.size())
        sounded.push_back(leftOfDevicesOwn(std::move(s), firstSounding[sounded.size()]));
    }
    return sounded;
  }
  static std::vector<float> leftOfDevicesOwn(std::vector<float> s, size_t firstSounding) {
    const auto sounding = std::find_if(s.begin(), s.end(), [](float x) { return x != 0; });
    const auto extra = sounding - s.begin() - static_cast<std::ptrdiff_t>(firstSounding);
    if (extra > 0 && extra % AudioOutput::kBufferSamples == 0)
      s.erase(s.begin(), s.begin() + extra);
    return s;
  }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
  void pushKey(SDL_Keycode key, uint16_t mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(platform_->window());
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    push(e);
  }
  void pushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    push(e);
  }
  std::string queued() {
    std::string s;
    while (!machine_->keys.empty()) s += machine_->keys.pop().text();
    return s;
  }

  std::optional<testing::ScratchFolder> scratch_;
  std::filesystem::path audioFile_;
  std::thread reader_;
  std::mutex streamsLock_;
  bool stopReading_ = false;
  std::vector<std::vector<float>> streams_;
  std::unique_ptr<SdlPlatform> platform_;
  std::unique_ptr<Machine> machine_;
};

TEST_F(SdlPlatformTest, OpensTheWindowTitledAndResizable) {
  SDL_Window* w = platform_->window();
  EXPECT_STREQ(SDL_GetWindowTitle(w), "Voidskimmer");
  EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE, 0u);
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  // The dummy desktop is 1024x768, 4:3 itself.
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
}

TEST_F(SdlPlatformTest, KeysEnterTheQueueOnceEach) {
  pushKey(SDLK_SPACE);
  pushText(" ");  // the text a space types is not a second entry
  pushKey(SDLK_m, KMOD_LSHIFT);
  pushText("M");
  pushKey(SDLK_m, KMOD_LSHIFT, true);  // the system's repeat and its text
  pushText("M");
  pushKey(SDLK_UP);
  pushKey(SDLK_RETURN);
  pushKey(SDLK_ESCAPE);
  pushKey(SDLK_F2);
  platform_->pollEvents();
  // Keys reach the game as its time enters the next tick, not before.
  EXPECT_TRUE(machine_->keys.empty());
  platform_->wait(platform_->now() + kCyclesPerTick, false);
  EXPECT_EQ(queued(), std::string(" M\0H\r\x1b\0\x3c", 8));
}

// F1 is the window's: it shows the whole list of keys, and the next key (a
// letter with its text) takes the list away and goes no further; the key
// after that is the game's again.
TEST_F(SdlPlatformTest, F1AndTheKeyAfterItStayWithTheWindow) {
  pushKey(SDLK_F1);
  platform_->pollEvents();
  EXPECT_TRUE(platform_->keyListShown());
  pushKey(SDLK_x);
  pushText("x");
  platform_->pollEvents();
  EXPECT_FALSE(platform_->keyListShown());
  pushKey(SDLK_F1);
  pushKey(SDLK_RETURN);
  pushKey(SDLK_a);
  pushText("a");
  platform_->pollEvents();
  platform_->wait(platform_->now() + kCyclesPerTick, false);
  EXPECT_FALSE(platform_->keyListShown());
  EXPECT_EQ(queued(), "a");
}

// A key that comes while the window sleeps on its events, or just after the
// sleep ran out, is seen at the first look after it (SDL marks where each
// sleep began in its queue, and its own polling stops at the mark).
TEST_F(SdlPlatformTest, KeyAfterASleepIsSeenAtTheFirstLook) {
  SDL_WaitEventTimeout(nullptr, 1);
  pushKey(SDLK_MINUS);
  platform_->pollEvents();
  EXPECT_EQ(platform_->notice(), "Volume 9/10");

  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pushKey(SDLK_MINUS);
  });
  EXPECT_EQ(SDL_WaitEventTimeout(nullptr, 10'000), 1);
  typist.join();
  platform_->pollEvents();
  EXPECT_EQ(platform_->notice(), "Volume 8/10");
}

// Keys that arrive in a tick are handed over as the next one starts, each
// with that tick, in order; the tick listener hears of the tick that ended
// first. A wait that ends within a tick hands nothing over.
TEST_F(SdlPlatformTest, KeysArriveAtTheStartOfTheNextTick) {
  std::vector<std::string> heard;
  platform_->setTickListener([&](int64_t tick) {
    heard.push_back("end " + std::to_string(tick) + " queue " +
                    std::to_string(machine_->keys.size()));
  });
  platform_->setKeyListener([&](int64_t tick, KeyEntry key) {
    heard.push_back("key " + std::to_string(tick) + " " + key.text());
  });
  const int64_t start = platform_->now();
  EXPECT_EQ(start % kCyclesPerTick, 0);
  EXPECT_EQ(platform_->tick(), 0);
  platform_->wait(start + kCyclesPerTick / 2, false);
  EXPECT_EQ(platform_->now(), start + kCyclesPerTick / 2);  // exactly, not when it woke
  pushKey(SDLK_a);
  pushText("a");
  pushKey(SDLK_UP);
  platform_->wait(start + kCyclesPerTick * 3 / 4, false);
  EXPECT_TRUE(machine_->keys.empty());
  platform_->wait(kForever, true);
  EXPECT_EQ(platform_->now(), start + kCyclesPerTick);
  EXPECT_EQ(platform_->tick(), 1);
  const std::vector<std::string> expected = {"end 0 queue 0", "key 1 a",
                                             std::string("key 1 \0H", 8)};
  EXPECT_EQ(heard, expected);
}

TEST_F(SdlPlatformTest, FullscreenKeysFlipAtMostOnceAFrameAndNeverReachTheGame) {
  SDL_Window* w = platform_->window();
  const auto fullscreen = [&] { return (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0; };
  const auto aFrameLater = [&] { platform_->wait(platform_->now() + 2 * kCyclesPerTick, false); };
  pushKey(SDLK_RETURN, KMOD_LALT);
  platform_->pollEvents();
  EXPECT_TRUE(fullscreen());
  pushKey(SDLK_F11);
  platform_->pollEvents();
  EXPECT_TRUE(fullscreen()) << "flipped twice within a frame";
  aFrameLater();
  EXPECT_FALSE(fullscreen());
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  // A stuck key's thousands of flips cost one flip at most: an even number
  // none, an odd number one.
  for (int flips : {2000, 2001}) {
    for (int i = 0; i < flips; ++i) pushKey(i % 2 == 0 ? SDLK_F11 : SDLK_RETURN, KMOD_LALT);
    aFrameLater();
    EXPECT_EQ(fullscreen(), flips % 2 == 1) << flips;
  }
  EXPECT_TRUE(machine_->keys.empty());
  EXPECT_EQ(machine_->keys.presses(), 0u);
}

// Losing the keyboard also pauses the game, until P.
TEST_F(SdlPlatformTest, HeldKeyRepeatsUntilFocusIsLost) {
  pushKey(SDLK_RIGHT);
  // 0.7 s of the real clock, two repeats due (the game's time may lag it a
  // little on a busy machine), and the tick after, which hands them over.
  const auto pressed = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - pressed < std::chrono::milliseconds(700)) {
    platform_->wait(platform_->now() + kCyclesPerTick, false);
  }
  platform_->wait(platform_->now() + kCyclesPerTick, false);
  const std::string held = queued();
  ASSERT_GE(held.size(), 4u);
  for (size_t i = 0; i < held.size(); i += 2) EXPECT_EQ(held.substr(i, 2), std::string("\0M", 2));

  pushKey(SDLK_LEFT);
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  lost.window.windowID = SDL_GetWindowID(platform_->window());
  push(lost);
  platform_->pollEvents();
  EXPECT_TRUE(platform_->paused());
  pushKey(SDLK_p);
  pushText("p");
  platform_->wait(platform_->now() + 13 * kCyclesPerTick, false);
  EXPECT_FALSE(platform_->paused());
  EXPECT_EQ(queued(), std::string("\0K", 2));
}

TEST_F(SdlPlatformTest, KeyPressEndsAWaitForKeys) {
  pushKey(SDLK_a);
  pushText("a");
  platform_->wait(kForever, true);  // would never end without the key
  EXPECT_EQ(queued(), "a");
}

// Closing ends the program as the game's time enters the next tick, the
// moment a replay of the recording can stop at.
TEST_F(SdlPlatformTest, ClosingTheWindowEndsTheProgramAtTheNextTick) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  platform_->pollEvents();
  const int64_t start = platform_->now();
  platform_->wait(start + kCyclesPerTick / 2, false);
  try {
    platform_->wait(kForever, false);
    ADD_FAILURE() << "no ProgramExit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.reason, EndReason::kWindowClosed);
  }
  EXPECT_EQ(platform_->now(), start + kCyclesPerTick);
}

// SIGTERM and SIGINT end the program as closing the window does, even when
// the event queue is too full to take SDL's quit event.
class StopSignal : public SdlPlatformTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignal, EndsTheProgramWithTheEventQueueFull) {
  SDL_Event filler{};
  filler.type = SDL_USEREVENT;
  int queued = 0;
  while (queued < 100000 && SDL_PushEvent(&filler) == 1) ++queued;
  ASSERT_LT(queued, 100000) << "the event queue has no end";
  ASSERT_EQ(raise(GetParam()), 0);
  try {
    platform_->wait(platform_->now() + 5 * kTimerHz, false);
    ADD_FAILURE() << "no ProgramExit in 5 s";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.reason, EndReason::kWindowClosed);
  }
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, StopSignal, ::testing::Values(SIGTERM, SIGINT));

TEST_F(SdlPlatformTest, WaitKeepsTheClockAndPresentsTheScreen) {
  setScreenMode(machine_->display, 12);
  for (int y = 240; y < 244; ++y) {
    for (int x = 320; x < 324; ++x) machine_->display.frameBuffer[x + 640 * y] = 14;
  }
  const int64_t before = platform_->now();
  platform_->wait(before + kCyclesPerTick, false);
  EXPECT_GE(platform_->now(), before + kCyclesPerTick);
  ASSERT_TRUE(platform_->drawsOnProcessor());  // the dummy driver has no renderer of its own
  SDL_Surface* s = SDL_GetWindowSurface(platform_->window());
  ASSERT_NE(s, nullptr);
  const auto* px = static_cast<const uint32_t*>(s->pixels);
  // The window is 1024x768: the block's centre is at 515,387.
  EXPECT_EQ(px[387 * s->pitch / 4 + 515] & 0xFFFFFF, 0xFFFF55u);
  EXPECT_EQ(px[387 * s->pitch / 4 + 522] & 0xFFFFFF, 0u);
}

// A tone sounds at its frequency, on exactly the samples its cycles name;
// one that comes before the first picture starts the sound itself.
TEST_F(SdlPlatformTest, QueuedToneReachesTheAudioOutput) {
  ASSERT_FALSE(platform_->audioOriginCycle().has_value());
  const int64_t start = platform_->now() + kTimerHz / 10;
  platform_->queueTone(1000, start, start + kTimerHz / 5);
  platform_->queueTone(8000, start + kTimerHz / 5, start + kTimerHz * 2 / 5);
  ASSERT_TRUE(platform_->audioOriginCycle().has_value());
  const int64_t o = *platform_->audioOriginCycle();
  platform_->wait(start + kTimerHz / 2, false);
  const auto sampleOf = [&](int64_t c) { return static_cast<size_t>((c - o) * 48000 / kTimerHz); };
  const size_t a = sampleOf(start), b = sampleOf(start + kTimerHz / 5),
               e = sampleOf(start + kTimerHz * 2 / 5);
  const std::vector<float> s = samplesWritten(a);
  ASSERT_GT(s.size(), e + 100);
  EXPECT_TRUE(silent(s, 0, a));
  EXPECT_NE(s[a], 0.0f);
  EXPECT_TRUE(silent(s, e, s.size()));
  EXPECT_NEAR(magnitudeAt(s, a, b, 1000, kRate), 4 / std::numbers::pi * ToneSynth::kAmplitude / 2,
              0.01);
  // 8000 Hz: its third harmonic would sit at 24 kHz; nothing folds there.
  const double f8 = magnitudeAt(s, b, e, 8000, kRate);
  EXPECT_GT(f8, 0.1);
  EXPECT_LT(magnitudeAt(s, b, e, 24000, kRate) / f8, 0.003);
}

// Silence parks the stream: the device is closed within a quarter of a
// second of silence, however long the wait. The next tone opens it again and
// sounds on exactly the samples its cycles name from the new stream's origin.
TEST_F(SdlPlatformTest, SilenceParksTheStreamAndTheNextToneTakesItUpExactly) {
  const int64_t a = platform_->now();
  platform_->queueTone(1000, a, a + kTimerHz / 20);
  const int64_t originA = *platform_->audioOriginCycle();
  platform_->wait(a + kTimerHz, false);
  EXPECT_TRUE(platform_->soundParked());
  const int64_t b = platform_->now();
  platform_->queueTone(2000, b, b + kTimerHz / 20);
  EXPECT_FALSE(platform_->soundParked());
  const int64_t originB = *platform_->audioOriginCycle();
  platform_->wait(b + kTimerHz / 5, false);
  const auto sampleOf = [](int64_t origin, int64_t c) {
    return static_cast<size_t>((c - origin) * 48000 / kTimerHz);
  };
  const size_t a0 = sampleOf(originA, a), a1 = sampleOf(originA, a + kTimerHz / 20);
  const size_t b0 = sampleOf(originB, b), b1 = sampleOf(originB, b + kTimerHz / 20);
  const std::vector<std::vector<float>> streams = streamsWritten({a0, b0});
  ASSERT_EQ(streams.size(), 2u) << "the silence did not close the stream";
  for (const auto& [s, first, end, frequency] :
       {std::tuple{streams[0], a0, a1, 1000}, std::tuple{streams[1], b0, b1, 2000}}) {
    ASSERT_GT(s.size(), end) << frequency;
    EXPECT_LT(s.size() - end, 48000u / 4) << "samples after the tone, over a second of waiting";
    EXPECT_TRUE(silent(s, 0, first)) << frequency;
    EXPECT_TRUE(silent(s, end, s.size())) << frequency;
    for (size_t edge : {first, end - 1}) EXPECT_NE(s[edge], 0.0f) << frequency << " " << edge;
    EXPECT_EQ(strongestOf(s, first, end, {1000, 2000}, kRate), frequency);
  }
}

// The sound starts once the first picture has shown: the window does not
// wait for the sound server.
TEST_F(SdlPlatformTest, TheSoundStartsWithTheFirstPicture) {
  EXPECT_FALSE(platform_->audioOriginCycle().has_value());
  setScreenMode(machine_->display, 12);
  platform_->wait(platform_->now() + kCyclesPerTick, false);
  EXPECT_TRUE(platform_->audioOriginCycle().has_value());
}

TEST_F(SdlPlatformTest, LostSoundDevicePlaysOnSilently) {
  platform_->wait(platform_->now() + kCyclesPerTick, false);  // the first picture
  ASSERT_TRUE(platform_->audioOriginCycle().has_value());
  SDL_Event other{};
  other.type = SDL_AUDIODEVICEREMOVED;
  other.adevice.which = 9999;  // some other device: nothing changes
  push(other);
  platform_->pollEvents();
  ASSERT_TRUE(platform_->audioOriginCycle().has_value());

  // A tone opens the device (it is closed while silent).
  platform_->queueTone(1000, platform_->now(), platform_->now() + kTimerHz / 10);
  ::testing::internal::CaptureStderr();
  SDL_Event lost{};
  lost.type = SDL_AUDIODEVICEREMOVED;
  // The device the platform opened is the only one playing.
  for (SDL_AudioDeviceID id = 1; id < 16; ++id) {
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) lost.adevice.which = id;
  }
  ASSERT_NE(lost.adevice.which, 0u);
  push(lost);
  platform_->pollEvents();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(platform_->audioOriginCycle().has_value());
  EXPECT_NE(said.find("sound device was lost"), std::string::npos) << said;
  // Tones and waits go on without it.
  const int64_t start = platform_->now();
  platform_->queueTone(1000, start, start + kTimerHz / 50);
  platform_->wait(start + kTimerHz / 20, false);
  EXPECT_GE(platform_->now(), start + kTimerHz / 20);
}

// The fire cue through the tone service: four tones of one step each,
// following one another without a gap.
TEST_F(SdlPlatformTest, FireCueSoundsFourRisingTones) {
  for (int f : {2000, 4000, 6000, 8000}) playTone(*machine_, static_cast<int16_t>(f), 0.04f);
  const int64_t end = machine_->toneEnd;
  const int64_t o = *platform_->audioOriginCycle();
  platform_->wait(end + kTimerHz / 5, false);
  const auto sampleOf = [&](int64_t c) { return static_cast<size_t>((c - o) * 48000 / kTimerHz); };
  std::vector<size_t> edges;
  for (int i = 4; i >= 0; --i) edges.push_back(sampleOf(end - i * 2048));
  const std::vector<float> s = samplesWritten(edges.front());
  ASSERT_GT(s.size(), edges.back() + 100);
  EXPECT_TRUE(silent(s, 0, edges.front()));
  EXPECT_TRUE(silent(s, edges.back(), s.size()));
  const std::vector<double> cue = {2000, 4000, 6000, 8000};
  for (size_t i = 0; i < 4; ++i) {
    const size_t length = edges[i + 1] - edges[i];
    EXPECT_TRUE(length == 82 || length == 83) << length;  // 2048 cycles = 82.4 samples
    EXPECT_NE(s[edges[i]], 0.0f) << i;
    EXPECT_NE(s[edges[i + 1] - 1], 0.0f) << i;
    EXPECT_EQ(strongestOf(s, edges[i], edges[i + 1], cue, kRate), cue[i]) << i;
  }
}

TEST(SdlPlatformWithoutDisplay, ReportsTheCause) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  std::string failure;
  EXPECT_EQ(SdlPlatform::create(failure), nullptr);
  EXPECT_NE(failure.find("cannot open a window"), std::string::npos) << failure;
}

TEST(SdlPlatformWithoutSound, PlaysSilently) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string failure;
  ::testing::internal::CaptureStderr();
  auto p = SdlPlatform::create(failure);
  ASSERT_NE(p, nullptr) << failure;
  // Said once, when the sound would start, and played on without it.
  p->queueTone(1000, p->now(), p->now() + 1000);
  p->queueTone(2000, p->now() + 1000, p->now() + 2000);
  p->stopTones();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("voidskimmer: no sound device (", 0), 0u) << said;
  EXPECT_NE(said.find("), playing silently\n"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_FALSE(p->audioOriginCycle().has_value());
}

}  // namespace
}  // namespace vs
namespace vs {
namespace {

// P pauses: the game's clock stands still (a wait lasts as long on the clock
// as it would have without the pause), keys other than the window's own do
// not reach the game, and the notice says how to play on.
TEST_F(SdlPlatformTest, PauseHoldsTheClockUntilPlayedOn) {
  const int64_t start = platform_->now();
  pushKey(SDLK_p);
  pushText("p");
  platform_->pollEvents();
  ASSERT_TRUE(platform_->paused());
  EXPECT_NE(platform_->notice().find("PAUSED"), std::string::npos);
  pushKey(SDLK_SPACE);
  pushKey(SDLK_a);
  pushText("a");
  pushKey(SDLK_p, KMOD_LSHIFT);  // a capital P belongs to the game, but not now
  pushText("P");
  std::thread player([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    pushKey(SDLK_PAUSE);
  });
  const auto wallStart = std::chrono::steady_clock::now();
  platform_->wait(start + kTimerHz / 5, false);  // 0.2 s on the game's clock
  const auto wall = std::chrono::steady_clock::now() - wallStart;
  player.join();
  EXPECT_FALSE(platform_->paused());
  EXPECT_EQ(platform_->notice(), "");
  EXPECT_GE(wall, std::chrono::milliseconds(1200));
  EXPECT_GE(platform_->now(), start + kTimerHz / 5);
  EXPECT_LT(platform_->now(), start + kTimerHz / 5 + kTimerHz / 2) << "the pause was counted";
  EXPECT_EQ(queued(), "");

  // Playing on, a capital P reaches the game again.
  pushKey(SDLK_p, KMOD_LSHIFT);
  pushText("P");
  platform_->wait(platform_->now() + kCyclesPerTick, false);
  EXPECT_EQ(queued(), "P");
}

// While the closing screen offers to send the score, a small u is the
// window's: it calls the offer and never reaches the game; paused, it does
// nothing; a capital U, and any u without the offer, is the game's.
TEST_F(SdlPlatformTest, UIsTheWindowsKeyOnlyWhileSendingIsOffered) {
  int sends = 0;
  platform_->offerSending([&] { ++sends; });
  const auto typeU = [&](uint16_t mod, const char* text) {
    pushKey(SDLK_u, mod);
    pushText(text);
    platform_->wait(platform_->now() + kCyclesPerTick, false);
  };
  typeU(0, "u");
  typeU(0, "u");
  EXPECT_EQ(sends, 2);
  typeU(KMOD_LSHIFT, "U");
  EXPECT_EQ(queued(), "U");
  pushKey(SDLK_p);
  pushText("p");
  platform_->pollEvents();
  EXPECT_NE(platform_->notice().find("PAUSED"), std::string::npos);
  pushKey(SDLK_u);
  pushText("u");
  platform_->pollEvents();
  EXPECT_EQ(sends, 2) << "sent while paused";
  pushKey(SDLK_p);
  pushText("p");
  platform_->pollEvents();
  EXPECT_EQ(platform_->notice(), "");
  platform_->offerSending({});
  typeU(0, "u");
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(queued(), "u");
  EXPECT_EQ(platform_->notice(), "");
}

// Closed while paused, the game still ends, at the end of its tick.
TEST_F(SdlPlatformTest, ClosingWhilePausedEndsTheGame) {
  pushKey(SDLK_p);
  platform_->pollEvents();
  ASSERT_TRUE(platform_->paused());
  std::thread closer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
  });
  const int64_t tick = platform_->tick();
  bool ended = false;
  try {
    platform_->wait(kForever, false);
  } catch (const ProgramExit& e) {
    ended = e.status == 0;
  }
  closer.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(platform_->tick(), tick + 1);
}

// Volume down five steps of ten is a quarter of the loudness; mute is
// silence, which the volume keys leave alone. The tones keep their timing.
TEST_F(SdlPlatformTest, SoundKeysSetTheLoudness) {
  // Each tone after a silence takes up a stream afresh (the silence after
  // each closes the device): the sample it starts on, from the stream's
  // origin then.
  std::vector<size_t> starts;
  const auto toneAt = [&](int64_t start) {
    platform_->queueTone(1000, start, start + kTimerHz / 5);
    const int64_t o = *platform_->audioOriginCycle();
    starts.push_back(static_cast<size_t>((start - o) * 48000 / kTimerHz));
    platform_->wait(start + kTimerHz / 2, false);
  };
  const int64_t first = platform_->now() + kTimerHz / 10;
  toneAt(first);
  for (int i = 0; i < 5; ++i) pushKey(SDLK_MINUS);
  platform_->pollEvents();
  EXPECT_EQ(platform_->notice(), "Volume 5/10");
  const int64_t second = platform_->now() + kTimerHz / 10;
  toneAt(second);
  pushKey(SDLK_m);
  platform_->pollEvents();
  EXPECT_EQ(platform_->settingsNow().muted, true);
  const int64_t third = platform_->now() + kTimerHz / 10;
  toneAt(third);
  EXPECT_TRUE(machine_->keys.empty());
  // A volume key while muted sets the volume for later, and says so.
  pushKey(SDLK_MINUS);
  platform_->pollEvents();
  EXPECT_EQ(platform_->notice(), "Volume 4/10 - sound off, M turns it on");
  EXPECT_EQ(platform_->settingsNow().muted, true);
  EXPECT_EQ(platform_->settingsNow().volume, 4);
  // The muted tone sounds nothing at all.
  const std::vector<std::vector<float>> s = streamsWritten(starts);
  ASSERT_EQ(s.size(), 2u);
  const auto magnitude = [&](size_t tone) {
    return magnitudeAt(s[tone], starts[tone] + 100, starts[tone] + 9000, 1000, kRate);
  };
  for (size_t tone : {0, 1}) ASSERT_GT(s[tone].size(), starts[tone] + 9000);
  const double full = magnitude(0);
  EXPECT_GT(full, 0.1);
  EXPECT_NEAR(magnitude(1) / full, 0.25, 0.01);
}

// Controllers, hot-plugged: the d-pad, the stick beyond its dead zone, the
// south button, start and back enter the game's keys, from every pad.
TEST_F(SdlPlatformTest, VirtualPadsEnterTheGameKeys) {
  // The dummy window never has the focus SDL wants for controller events.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);  // not before the first picture
  platform_->wait(platform_->now() + kCyclesPerTick, false);
  ASSERT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
  const int first = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  const int second = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(first, 0) << SDL_GetError();
  ASSERT_GE(second, 0) << SDL_GetError();
  SDL_Joystick* a = SDL_JoystickOpen(first);
  SDL_Joystick* b = SDL_JoystickOpen(second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(SDL_IsGameController(first)) << SDL_GetError();
  platform_->pollEvents();  // both pads arrive
  const auto press = [&](SDL_Joystick* pad, int button) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, button, 1), 0) << SDL_GetError();
    platform_->pollEvents();
    SDL_JoystickSetVirtualButton(pad, button, 0);
    platform_->pollEvents();
  };
  const auto tilt = [&](SDL_Joystick* pad, int axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(pad, axis, value);
    platform_->pollEvents();
  };
  press(a, SDL_CONTROLLER_BUTTON_A);
  press(b, SDL_CONTROLLER_BUTTON_START);
  press(a, SDL_CONTROLLER_BUTTON_BACK);
  press(b, SDL_CONTROLLER_BUTTON_DPAD_UP);
  press(a, SDL_CONTROLLER_BUTTON_Y);         // no game key
  tilt(a, SDL_CONTROLLER_AXIS_LEFTX, 9000);  // inside the dead zone
  tilt(a, SDL_CONTROLLER_AXIS_LEFTX, -30000);
  tilt(a, SDL_CONTROLLER_AXIS_LEFTX, -32000);  // still held: no second entry
  tilt(a, SDL_CONTROLLER_AXIS_LEFTX, 0);
  tilt(b, SDL_CONTROLLER_AXIS_LEFTY, 32000);
  platform_->wait(platform_->now() + kCyclesPerTick, false);  // keys arrive as a tick starts
  EXPECT_EQ(queued(), std::string(" \r\x1b\0H\0K\0P", 9));

  // Held, the stick repeats as a held key does.
  platform_->wait(platform_->now() + kTimerHz * 7 / 10, false);
  const std::string held = queued();
  EXPECT_GE(held.size(), 4u);
  EXPECT_EQ(held.substr(0, 2), std::string("\0P", 2));
  tilt(b, SDL_CONTROLLER_AXIS_LEFTY, 0);

  // A pad pulled out stops counting; the other plays on.
  SDL_JoystickClose(b);
  SDL_JoystickDetachVirtual(second);
  platform_->pollEvents();
  press(a, SDL_CONTROLLER_BUTTON_A);
  platform_->wait(platform_->now() + kCyclesPerTick, false);
  EXPECT_EQ(queued(), " ");
  SDL_JoystickClose(a);
  SDL_JoystickDetachVirtual(first);
}

// Tab during the title runs the rest of it on virtual time: at once, silent
// and unshown, to exactly the screen the headless runner reaches; the clock
// then carries on from there.
TEST_F(SdlPlatformTest, TabSkipsTheRestOfTheTitleOnVirtualTime) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vs-skip-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(VS_TITLE_PICTURE, folder / "vskim.vsk",
                             std::filesystem::copy_options::overwrite_existing);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);

  HeadlessPlatform headless(platform_->startTickOfDay());
  Context watched(headless);
  runTitle(watched);
  const int64_t watchedCycles = headless.now() - headless.startCycle();

  Context ctx(*platform_);
  const int64_t start = platform_->now();
  const auto wallStart = std::chrono::steady_clock::now();
  pushKey(SDLK_TAB);
  runTitle(ctx);
  const auto wall = std::chrono::steady_clock::now() - wallStart;
  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);

  EXPECT_TRUE(platform_->skipping());
  EXPECT_EQ(ctx.display.mode, watched.display.mode);
  EXPECT_TRUE(ctx.display.palette == watched.display.palette);
  EXPECT_TRUE(ctx.display.frameBuffer == watched.display.frameBuffer);
  const int64_t skipped = platform_->now() - start;
  EXPECT_EQ(skipped, watchedCycles);
  EXPECT_LT(std::chrono::duration<double>(wall).count() * kTimerHz, watchedCycles / 2.0);
  EXPECT_TRUE(ctx.keys.empty()) << "the Tab reached the game";

  // The banner's wait for a key ends the skip: the clock has jumped ahead.
  pushKey(SDLK_SPACE);
  platform_->wait(kForever, true);
  EXPECT_FALSE(platform_->skipping());
  EXPECT_GE(platform_->now(), start + skipped);
  EXPECT_EQ(ctx.keys.pop().text(), " ");
  // After the title, Tab is a key of the game's again.
  pushKey(SDLK_TAB);
  platform_->wait(platform_->now() + kCyclesPerTick, false);
  ASSERT_FALSE(ctx.keys.empty());
  EXPECT_EQ(ctx.keys.pop().text(), "\t");
}

}  // namespace
}  // namespace vs

namespace vs {
namespace {

// A second key for a game key enters that key, and its letter no longer.
TEST_F(SdlPlatformTest, BoundKeysEnterTheirGameKeys) {
  machine_.reset();
  platform_.reset();
  WindowOptions options;
  options.bindings = {{"W", scanKey(scan::kUp), "up"},
                      {"Space", KeyEntry{13, 0}, "enter"},
                      {"NoSuchKey", {}, "fire"}};
  std::string failure;
  platform_ = SdlPlatform::create(failure, options);
  ASSERT_NE(platform_, nullptr) << failure;
  machine_ = std::make_unique<Machine>(*platform_);
  pushKey(SDLK_w);
  pushText("w");
  pushKey(SDLK_SPACE);
  pushKey(SDLK_UP);
  pushKey(SDLK_e);
  pushText("e");
  platform_->wait(platform_->now() + kCyclesPerTick, false);
  EXPECT_EQ(queued(), std::string("\0H\r\0He", 6));
}

}  // namespace
}  // namespace vs
