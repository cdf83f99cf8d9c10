// Runs voidskimmer-replay in a fresh folder and reads back what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace vs::testing {

// What one call of run() leaves behind. The trace and output are held in memory, but file() reads
// from the folder when called, so it must be used before TearDown removes that folder.
struct ReplayResult {
  // Stays -1 when the command did not exit normally, which no real exit status can equal.
  int status = -1;
  std::string output;                 // what the runner printed
  std::vector<nlohmann::json> trace;  // one record a line
  std::filesystem::path dir;

  // Returns copies in the order they were written. The records are const here, so each must have
  // an "event" key: the const operator[] of the JSON library does not allow for a missing one.
  std::vector<nlohmann::json> records(const std::string& event) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : trace) {
      if (r["event"] == event) out.push_back(r);
    }
    return out;
  }
  // A file that is missing reads as an empty string, the same as an empty file.
  std::string file(const std::string& name) const {
    std::ifstream in(dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// The colour indices of an 8-bit indexed PNG written by the runner.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  // Rows follow each other without padding: in a picture 640 wide, (3, 2) is byte 2 * 640 + 3 =
  // 1283. The caller keeps x and y in range.
  int at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Returns a picture of size 0 by 0 when the file cannot be opened or decoded, so callers should
// check the size before using at().
inline IndexedPicture readIndexedPng(const std::filesystem::path& path) {
  IndexedPicture pic;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
  // Set between the two calls: the first fills in the file's own format, the second converts to
  // the one asked for. The colour map flag makes the pixels one-byte indices instead of colours.
  image.format = PNG_FORMAT_FLAG_COLORMAP | PNG_FORMAT_RGB;
  std::vector<uint8_t> colourMap(256 * 3);
  pic.width = static_cast<int>(image.width);
  pic.height = static_cast<int>(image.height);
  pic.pixels.resize(static_cast<size_t>(pic.width * pic.height));
  // A row stride of 0 means tightly packed rows, which at() relies on. The palette must be given
  // room but is dropped afterwards. libpng frees its own state on success and on failure.
  if (!png_image_finish_read(&image, nullptr, pic.pixels.data(), 0, colourMap.data())) pic = {};
  return pic;
}

// The script of a checked-in replay fixture.
inline std::string scriptPath(const std::string& name) {
  return std::string(VS_TEST_DATA) + "/scripts/" + name;
}

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite, test name and process id together keep tests that run side by side out of each
    // other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("vs-e2e-") + info->test_suite_name() + "-" + info->name() + "-" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // After a failure the folder stays, so that the output and trace can be looked at.
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }

  // At most once a test: copy_file throws when the target is already there.
  void withTitlePicture() { std::filesystem::copy_file(VS_TITLE_PICTURE, dir_ / "vskim.vsk"); }
  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  void writeKeys(const std::string& script) { writeFile("keys.txt", script); }

  // Runs the runner in the test's folder with a trace; `args` are added.
  ReplayResult run(const std::string& args) {
    // The folder and program paths are quoted against spaces. `args` is not, so the shell splits
    // it into words.
    const std::string command = "cd '" + dir_.string() + "' && '" + VS_REPLAY +
                                "' --trace trace.jsonl " + args + " > output.txt 2>&1";
    ReplayResult r;
    const int raw = std::system(command.c_str());
    // std::system gives a wait status, not the exit status: an exit with 3 arrives as 768.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.dir = dir_;
    r.output = r.file("output.txt");
    std::ifstream trace(dir_ / "trace.jsonl");
    std::string line;
    while (std::getline(trace, line)) r.trace.push_back(nlohmann::json::parse(line));
    return r;
  }

  std::filesystem::path dir_;
};

}  // namespace vs::testing
