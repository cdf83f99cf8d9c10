// Sending a game's run to the score board (U at the closing screen): one
// request at a time (a BoardCall), so that the window's wait loop goes on.
// The board's answer, or why there is none, becomes one line for the
// player.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/board_call.h"
#include "platform/desktop/settings.h"

namespace vs {

// What the board said to a run sent, in the player's words.
struct SendAnswer {
  std::string line;       // "Sent: rank 3 on the board, 4797 points", "Not sent: WHY"
  bool answered = false;  // the board took the run, or refused it for good
};
// The answer of HTTP status `status` with `body` (status 0: no answer,
// `failure` says why).
SendAnswer describeAnswer(int status, const std::string& body, const std::string& failure);

class ScoreSender {
 public:
  using Bounds = BoardBounds;
  // Sends under `name`; a run of the daily challenge says its day
  // (`challenge`, "YYYY-MM-DD"; empty for none).
  ScoreSender(ServerUrl server, std::string name, Bounds bounds, std::string challenge = "");
  ScoreSender(ServerUrl server, std::string name) : ScoreSender(server, name, Bounds{}) {}

  // Starts sending `run`; false when a request is in flight already.
  bool send(std::string run);
  bool sending() const { return call_ != nullptr; }
  // The answer of the request that ended since the last call, once.
  // A request past its whole bound is given up here.
  std::optional<SendAnswer> takeAnswer();
  // Waits (within the bounds) for the request in flight, and its answer.
  std::optional<SendAnswer> finish();
  const ServerUrl& server() const { return server_; }

 private:
  ServerUrl server_;
  std::string name_;
  Bounds bounds_;
  std::string challenge_;
  std::unique_ptr<BoardCall> call_;  // the request in flight
};

}  // namespace vs
