/*
 * Posts a run to the board and turns the reply into one line for the player. send() builds the
 * JSON body and starts a BoardCall; takeAnswer() polls it, while finish() waits for it. Both drop
 * the call once they have its reply, which is what lets the next send() start.
 */
#include "platform/desktop/score_sender.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace vs {

using nlohmann::json;

SendAnswer describeAnswer(int status, const std::string& body, const std::string& failure) {
  if (status == 0) return {"Not sent: " + failure, false};
  const json j = json::parse(body, nullptr, false);
  const auto text = [&](const char* key) -> std::string {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return "";
    return j[key].get<std::string>();
  };
  const auto number = [&](const char* key) -> std::optional<int64_t> {
    if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return std::nullopt;
    return j[key].get<int64_t>();
  };
  const auto rank = number("rank");
  // Only a 200 or 201 with a whole-number rank counts as sent. A 200 without one falls through to
  // "Not sent", with answered false, so the run may be sent again.
  if ((status == 200 || status == 201) && rank) {
    const bool again = j.contains("duplicate") && j["duplicate"] == true;
    std::string line = std::string(again ? "Sent before: " : "Sent: ") + "rank " +
                       std::to_string(*rank) + " on the board";
    if (const auto day = number("challenge_rank"))
      line += ", rank " + std::to_string(*day) + " on the day's board";
    if (const auto score = number("score")) line += ", " + std::to_string(*score) + " points";
    return {line, true};
  }
  // Too slow, too many, or the board's own failure: it may go another time.
  const bool forGood = status >= 400 && status < 500 && status != 408 && status != 429;
  // The board's own reason is preferred to the bare status. A 404 is final, while 408, 429 and 500
  // leave answered false.
  if (const std::string why = text("error"); !why.empty()) return {"Not sent: " + why, forGood};
  return {"Not sent: the board answered with status " + std::to_string(status), forGood};
}

ScoreSender::ScoreSender(ServerUrl server, std::string name, Bounds bounds, std::string challenge)
    : server_(std::move(server)),
      name_(std::move(name)),
      bounds_(bounds),
      challenge_(std::move(challenge)) {}

bool ScoreSender::send(std::string run) {
  // A request that has ended still counts as in flight until takeAnswer() or finish() collects its
  // answer.
  if (call_ != nullptr) return false;
  json body{{"name", name_}, {"run", std::move(run)}};
  if (!challenge_.empty()) body["challenge"] = challenge_;
  call_ = std::make_unique<BoardCall>(server_, bounds_,
                                      BoardCall::Ask{"POST", "/api/runs", body.dump(), "the run"});
  return true;
}

std::optional<SendAnswer> ScoreSender::takeAnswer() {
  if (call_ == nullptr) return std::nullopt;
  const std::optional<BoardReply> reply = call_->poll();
  if (!reply) return std::nullopt;
  // Destroying the call joins its thread, which is quick here because the reply is already in. The
  // reply is a copy and outlives the call.
  call_.reset();
  return describeAnswer(reply->status, reply->body, reply->failure);
}

std::optional<SendAnswer> ScoreSender::finish() {
  if (call_ == nullptr) return std::nullopt;
  const BoardReply reply = call_->finish();
  call_.reset();
  return describeAnswer(reply.status, reply.body, reply.failure);
}

}  // namespace vs
