// One request to a score board, on a thread of its own so that the window's
// wait loop goes on; bounded in time (connecting, each read and write, and
// the whole) and its answer in size. The window's sending of a score and
// its asking for the daily challenge are such requests.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/desktop/settings.h"

namespace vs {

// The longest answer read from the board.
constexpr size_t kMostAnswerBytes = 64 * 1024;

struct BoardBounds {
  std::chrono::seconds connect{5}, eachReadOrWrite{20}, whole{40};
};

// What the board answered: its HTTP status and body; status 0 when no
// answer came, `failure` saying why in the player's words.
struct BoardReply {
  int status = 0;
  std::string body;
  std::string failure;
};

class BoardCall {
 public:
  struct Ask {
    std::string method, path, body;  // the path within the board's folder: "/api/runs"
    std::string sent;                // what the request carries, for its failure: "the run"
  };
  // Starts the request.
  BoardCall(const ServerUrl& server, const BoardBounds& bounds, Ask ask);
  // Waits for it, within its bounds.
  ~BoardCall();
  BoardCall(const BoardCall&) = delete;
  BoardCall& operator=(const BoardCall&) = delete;

  // The reply once the request has ended; a request past its whole bound
  // is given up here.
  std::optional<BoardReply> poll();
  // Waits (within the whole bound) for the reply.
  BoardReply finish();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace vs
