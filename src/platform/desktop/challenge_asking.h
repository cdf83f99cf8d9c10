// Asking a score board for its daily challenge (GET /api/challenge), as the
// window does before a challenge game: the day, and the tick of day every
// game of that day starts in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/desktop/board_call.h"
#include "platform/desktop/settings.h"

namespace vs {

struct DailyChallenge {
  std::string day;        // "YYYY-MM-DD", a day of the calendar
  int64_t startTick = 0;  // in [0, kTicksPerDay)
};

// The challenge the board's reply gives, or why it gives none.
struct ChallengeAnswer {
  std::optional<DailyChallenge> challenge;
  std::string why;  // when there is none: "the board at HOST:PORT cannot be reached"
};
ChallengeAnswer readChallenge(const BoardReply& reply);

// Asks the board at `board`, waiting for its answer within `bounds`.
ChallengeAnswer askChallenge(const ServerUrl& board, const BoardBounds& bounds = {});

}  // namespace vs
