/*
 * Asks a board for its daily challenge and checks the answer field by field before any of it is
 * used. askChallenge() blocks until the BoardCall ends, and readChallenge() turns its reply into
 * either a challenge or a reason, never both.
 */
#include "platform/desktop/challenge_asking.h"

#include <nlohmann/json.hpp>

#include "machine/calendar_day.h"
#include "machine/platform.h"

namespace vs {

using nlohmann::json;

namespace {

// The most of the board's own words said.
constexpr size_t kMostWords = 200;

}  // namespace

ChallengeAnswer readChallenge(const BoardReply& reply) {
  if (reply.status == 0) return {std::nullopt, reply.failure};
  // With exceptions off, a body that is not JSON gives a discarded value, which is no object and
  // so fails the checks below.
  const json j = json::parse(reply.body, nullptr, false);
  if (reply.status != 200) {
    std::string why = "the board answered with status " + std::to_string(reply.status);
    if (reply.status == 404) why += ": it keeps no daily challenge";
    if (j.is_object() && j.contains("error") && j["error"].is_string())
      why += ": " + j["error"].get<std::string>().substr(0, kMostWords);
    return {std::nullopt, why};
  }
  if (!j.is_object()) return {std::nullopt, "the board's answer is not a JSON object"};
  DailyChallenge c;
  const auto day = j.find("day");
  const std::optional<std::string> calendar = day != j.end() && day->is_string()
                                                  ? calendarDay(day->get_ref<const std::string&>())
                                                  : std::nullopt;
  if (!calendar) return {std::nullopt, "the board's answer has no \"day\" of the form YYYY-MM-DD"};
  c.day = *calendar;
  const auto tick = j.find("start_tick");
  bool within = false;
  // The parser stores whole numbers without a minus sign as unsigned, so -1 and 3.0 are both
  // refused here.
  if (tick != j.end() && tick->is_number_unsigned()) {
    // Compared as unsigned before the conversion: a value above the int64_t range would otherwise
    // turn negative and pass as small.
    within = tick->get<uint64_t>() < static_cast<uint64_t>(kTicksPerDay);
    if (within) c.startTick = static_cast<int64_t>(tick->get<uint64_t>());
  }
  if (!within) {
    return {std::nullopt, "the board's answer has no \"start_tick\" from 0 to " +
                              std::to_string(kTicksPerDay - 1)};
  }
  return {c, ""};
}

ChallengeAnswer askChallenge(const ServerUrl& board, const BoardBounds& bounds) {
  BoardCall call(board, bounds, BoardCall::Ask{"GET", "/api/challenge", "", "the request"});
  return readChallenge(call.finish());
}

}  // namespace vs
