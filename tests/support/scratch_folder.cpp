/*
 * Creates, fills and removes temporary folders for tests, and switches the working folder for a
 * time. The destructors use the error_code forms of the filesystem calls, so a failed clean-up
 * does not throw.
 */
#include "support/scratch_folder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vs::testing {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
std::string readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeWholeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

ScratchFolder::ScratchFolder(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / ("vs-" + name + "-XXXXXX")).string();
  // The tail is `name` plus the 7 characters of "-XXXXXX", so only slashes in the name are
  // replaced and the path before it stays intact.
  for (size_t i = pattern.size() - name.size() - 7; i < pattern.size(); ++i) {
    if (pattern[i] == '/') pattern[i] = '_';
  }
  // mkdtemp writes the unique name over the X's in place, so `pattern` is the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch folder " + pattern);
  }
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  if (kept_) return;
  // A test may have taken away the permissions that removing needs.
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Access is granted before the iterator steps into the folder. Links are left out because the
    // change would reach their target, perhaps outside the scratch folder.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(path_, ec);
}

WorkingFolder::WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
  fs::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
  std::error_code ec;
  fs::current_path(previous_, ec);
}

bool copyTitlePicture(const fs::path& folder) {
  std::error_code ec;
  return fs::copy_file(VS_TITLE_PICTURE, folder / "vskim.vsk", fs::copy_options::overwrite_existing,
                       ec);
}

}  // namespace vs::testing
