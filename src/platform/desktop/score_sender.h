// Sending a game's run to the score board (U at the closing screen): one
// request at a time, on a thread of its own, so that the window's wait loop
// goes on; bounded in time (connecting, each read and write, and the whole)
// and the answer in size. The board's answer, or why there is none, becomes
// one line for the player.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/desktop/settings.h"

namespace vs {

// The longest answer read from the board.
constexpr size_t kMostAnswerBytes = 64 * 1024;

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
  struct Bounds {
    std::chrono::seconds connect{5}, eachReadOrWrite{20}, whole{40};
  };
  ScoreSender(ServerUrl server, std::string name, Bounds bounds);
  ScoreSender(ServerUrl server, std::string name) : ScoreSender(server, name, Bounds{}) {}
  // Waits for a request in flight, within its bounds.
  ~ScoreSender();
  ScoreSender(const ScoreSender&) = delete;
  ScoreSender& operator=(const ScoreSender&) = delete;

  // Starts sending `run`; false when a request is in flight already.
  bool send(std::string run);
  bool sending() const { return inFlight_; }
  // The answer of the request that ended since the last call, once.
  // A request past its whole bound is given up here.
  std::optional<SendAnswer> takeAnswer();
  // Waits (within the bounds) for the request in flight, and its answer.
  std::optional<SendAnswer> finish();
  const ServerUrl& server() const { return server_; }

 private:
  struct Request;
  void join();

  ServerUrl server_;
  std::string name_;
  Bounds bounds_;
  std::thread thread_;
  std::shared_ptr<Request> request_;
  std::atomic<bool> inFlight_{false};
};

}  // namespace vs
