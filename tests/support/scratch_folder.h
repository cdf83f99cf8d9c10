// Scratch folders for the tests and benchmarks, and whole files read and
// written at once.
#pragma once

#include <filesystem>
#include <string>

namespace vs::testing {

std::string readWholeFile(const std::filesystem::path& path);
void writeWholeFile(const std::filesystem::path& path, const std::string& bytes);

// A new empty folder under the system's temporary folder, its name starting
// with "vs-" and `name` ('/' made '_'), unique even among test programs
// running side by side. Removed with all it holds when the object ends,
// unless kept.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Leaves the folder in place, for a look after a failure.
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

// Makes a folder the working folder while it lives, then goes back.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder);
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  ~WorkingFolder();

 private:
  std::filesystem::path previous_;
};

// A scratch folder that is the working folder while it lives.
class ScratchWorkingFolder {
 public:
  explicit ScratchWorkingFolder(const std::string& name)
      : folder_(name), working_(folder_.path()) {}

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  ScratchFolder folder_;
  WorkingFolder working_;
};

// Copies the title picture the build drew into `folder`, where the game
// reads it from; false when there is none.
bool copyTitlePicture(const std::filesystem::path& folder);

}  // namespace vs::testing
