// Where the title picture is found, wherever the game or the runner starts:
// the working folder first, as the game always read it, then the folder of
// the executable, then the data folder beside it (../share/voidskimmer from
// the executable's folder, so that an installed game can be moved whole).
// And the checksum a recorded run keeps of the picture it was played with.
#pragma once

#include <string>
#include <vector>

namespace vs {

struct TitlePictureLookup {
  std::string path;                 // the picture found, or "" when none is
  std::vector<std::string> places;  // every folder looked in, in order
};

TitlePictureLookup findTitlePicture();

// "looked in 'A', 'B' and 'C'", each folder quoted.
std::string placesLookedIn(const TitlePictureLookup& lookup);

// The picture's checksum as a run file keeps it: 16 hex digits over the
// bytes the game can read of it, or "none" when it cannot be read.
std::string titlePictureChecksum(const std::string& path);

}  // namespace vs
