// The runner's dumped pictures hold the screen of their tick exactly, however
// they were written: encoded on a worker thread, or as another name of the
// file of an unchanged screen before.
#include <png.h>
#include <sys/stat.h>

#include <map>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "runner/screen_dump.h"
#include "runs/key_script.h"
#include "runs/script_file.h"
#include "support/folder_test.h"

namespace vs::testing {
namespace {

uint64_t foldBytes(uint64_t hash, const uint8_t* p, size_t size) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
  return hash;
}

// The picture's size, colour indices and palette folded into one number.
uint64_t pictureHash(int width, int height, const std::vector<uint8_t>& pixels,
                     const uint8_t* palette) {
  uint64_t hash = 0xcbf29ce484222325ull;
  const int size[2] = {width, height};
  hash = foldBytes(hash, reinterpret_cast<const uint8_t*>(size), sizeof size);
  hash = foldBytes(hash, pixels.data(), pixels.size());
  return foldBytes(hash, palette, 768);
}

// The hash of a dumped PNG, read with its whole colour map; 0 if unreadable.
uint64_t fileHash(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return 0;
  if (image.colormap_entries != 256) return 0;
  image.format = PNG_FORMAT_FLAG_COLORMAP | PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(static_cast<size_t>(image.width) * image.height);
  std::vector<uint8_t> palette(768);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, palette.data())) return 0;
  return pictureHash(static_cast<int>(image.width), static_cast<int>(image.height), pixels,
                     palette.data());
}

// The screen of every tick of the cleared level, played in this process.
std::map<int64_t, uint64_t> screensOfClearedLevel() {
  ScriptFileRead read = readScriptFile(scriptPath("clear_level.keys"));
  std::optional<KeyScript>& script = read.script;
  EXPECT_TRUE(script) << read.error;
  if (!script) return {};
  HeadlessPlatform platform(script->header.startTick.value_or(kNoonTickOfDay));
  platform.setKeys(std::move(script->keys));
  const WorkingFolder pictureFolder(std::filesystem::path(VS_TITLE_PICTURE).parent_path());
  Context ctx(platform);
  std::map<int64_t, uint64_t> screens;
  IndexedImage image;
  platform.setTickListener([&](int64_t tick) {
    renderIndexed(ctx.display, image);
    screens[tick] = pictureHash(image.width, image.height, image.pixels, image.palette.data());
  });
  EXPECT_EQ(runProgram(ctx), 0);
  return screens;
}

class Dumps : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    withTitlePicture();
  }
  std::string tickFile(const std::string& folder, int64_t tick) {
    char name[48];
    std::snprintf(name, sizeof name, "%s/tick-%06lld.png", folder.c_str(),
                  static_cast<long long>(tick));
    return name;
  }
};

TEST_F(Dumps, EveryPictureIsTheScreenOfItsTick) {
  const std::map<int64_t, uint64_t> screens = screensOfClearedLevel();
  ASSERT_GT(screens.size(), 700u);
  const ReplayRun r = replay({"--keys", scriptPath("clear_level.keys"), "--dump", "all",
                              "--dump-from", "0", "--dump-every", "1"});
  ASSERT_EQ(r.status, 0) << r.output;
  int linked = 0;
  for (const auto& [tick, hash] : screens) {
    const std::filesystem::path file = r.dir / tickFile("all", tick);
    ASSERT_EQ(fileHash(file), hash) << file;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    linked += st.st_nlink > 1;
  }
  EXPECT_FALSE(std::filesystem::exists(r.dir / tickFile("all", screens.rbegin()->first + 1)));
  EXPECT_EQ(fileHash(r.dir / "all/final.png"), screens.rbegin()->second);
  // The title's still moments and the closing screen repeat their pictures.
  EXPECT_GT(linked, 20);

  // From a tick on, every so many ticks: those and no others.
  const ReplayRun some = replay({"--keys", scriptPath("clear_level.keys"), "--dump", "some",
                                 "--dump-from", "300", "--dump-every", "7"});
  ASSERT_EQ(some.status, 0) << some.output;
  size_t pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(some.dir / "some")) {
    pictures += entry.path().extension() == ".png";
  }
  size_t expected = 1;  // final.png
  for (const auto& [tick, hash] : screens) {
    if (tick < 300 || (tick - 300) % 7 != 0) continue;
    ++expected;
    EXPECT_EQ(fileHash(some.dir / tickFile("some", tick)), hash) << tick;
  }
  EXPECT_EQ(pictures, expected);
}

}  // namespace
}  // namespace vs::testing
