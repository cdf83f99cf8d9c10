// The board as a page of HTML made by the service, with no script: each
// entry's text escaped, and a link that opens the game's page watching the
// run, the run in the link's fragment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/score_store.h"

namespace vs::service {

// `text` with & < > " ' written as character references.
std::string escapeHtml(std::string_view text);

// The fragment's value for `runText`: base64url (no padding) of the text
// compressed with raw deflate.
std::string runFragment(std::string_view runText);

struct BoardEntry {
  Entry entry;
  std::string runText;
};

// Which board a page shows.
struct BoardPageOf {
  std::string challengeDay;  // "YYYY-MM-DD": that day's challenge; empty: the main board
  std::string today;         // the day in UTC
  int64_t startTick = 0;     // the challenge's start tick, of challengeDay or today
};

// The page: `pageUrl` is where the game's page is ("/play/" when the service
// serves the site), each watch link `pageUrl#run=FRAGMENT`.
std::string boardPage(const std::vector<BoardEntry>& entries, std::string_view pageUrl,
                      const BoardPageOf& of);

}  // namespace vs::service
