// Where the window keeps its recorded runs: $XDG_DATA_HOME/voidskimmer/runs/
// (~/.local/share/voidskimmer/runs/ by default), one file a game, named by
// the local date and time the game started.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runs/run_file.h"
#include "runs/title_picture.h"

namespace vs {

// The folder of recorded runs; empty when neither XDG_DATA_HOME nor HOME
// names a place.
std::filesystem::path runsFolder();

// Writes `run` into `folder` as a file named by `started` (made unique with a
// number if a file of that name exists), atomically: a file of that name
// exists only when it was written whole. Returns the path, or an empty path
// with `error` set.
std::filesystem::path saveRun(const RunFile& run, const std::filesystem::path& folder,
                              std::time_t started, std::string& error);

// A run found in the folder: its file, when it started (from the file's
// name), what its header says, and whether it replays as it says.
struct StoredRun {
  std::filesystem::path path;
  std::string started;  // "YYYY-MM-DD HH:MM:SS", empty if the name is not one
  std::optional<RunOutcome> outcome;
  std::string problem;    // why it cannot be read, or ""
  bool verified = false;  // it replays exactly with the picture found
  std::string failure;    // why it does not, when it was read
};

// The runs of `folder`, newest first, each verified by replaying it with the
// title picture `picture` (when `verify`). Only regular files are read (a
// link to nothing, a pipe are named as such). A folder that is not there
// holds no runs; one that cannot be read sets `error`.
std::vector<StoredRun> storedRuns(const std::filesystem::path& folder,
                                  const TitlePictureLookup& picture, std::string& error,
                                  bool verify = true);

// The list `voidskimmer --runs` prints: a line a run, newest first, with its
// date, score, ending and length; the best score of the runs verified (above
// zero, every run of it) marked, a run that does not verify marked so. File
// names are escaped.
std::string formatRunList(const std::vector<StoredRun>& runs);

}  // namespace vs
