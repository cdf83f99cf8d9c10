/*
 * Offers, at a game's closing screen, to send its run to a score board, and shows what the board
 * answers. The two factories check the player's name first, so an object they return has a server
 * and a name that passed. tickEnds, called at each tick, picks up an answer that came and makes
 * the offer; the offer's callback runs send, which hands the run file to the sender, and the
 * answer comes back through say on a later tick. gameEnds clears what belongs to one game while
 * the sender lives on, and finish takes a late answer once the window is gone.
 */
#include "entries/score_sending.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/shared/key_text.h"
#include "service/player_name.h"

namespace vs {

namespace {

// The closing screen's mode.
constexpr int kClosingScreenMode = 13;
// A notice as long as the picture is wide holds this many characters.
constexpr size_t kNoticeColumns = (640 - 2 * 6) / 8;
constexpr auto kAnswerShows = std::chrono::seconds(8);

// `text` as the window's glyphs draw it, cut to a notice's width.
std::string noticeText(const std::string& text) {
  std::string bytes = utf8ToCp437(text.c_str());
  // The cut comes after the conversion to one byte a character, so it cannot split a UTF-8
  // sequence. (640 - 12) / 8 gives 78 columns: a longer text keeps 75 characters and the three
  // dots.
  if (bytes.size() > kNoticeColumns) bytes = bytes.substr(0, kNoticeColumns - 3) + "...";
  return bytes;
}

// The settings' name for the board, when the board would take it (else a
// warning for `settingsFile`).
std::optional<std::string> nameFor(const Settings& s, const std::string& settingsFile,
                                   std::vector<std::string>& warnings) {
  // Reads s.scores untested: both callers return before this when it is empty.
  if (const std::string refused = service::nameRefusal(s.scores->name); !refused.empty()) {
    warnings.push_back("settings file " + settingsFile +
                       ": \"name\" is not a name for the board (" + refused +
                       "); no score is sent");
    return std::nullopt;
  }
  return s.scores->name;
}

}  // namespace

std::unique_ptr<ScoreSending> ScoreSending::fromSettings(const Settings& s,
                                                         const std::string& settingsFile,
                                                         std::vector<std::string>& warnings) {
  if (!s.scores || s.scores->server.empty()) return nullptr;
  std::string why;
  std::optional<ServerUrl> server = parseServerUrl(s.scores->server, why);
  if (!server) return nullptr;  // the settings said so already
  const std::optional<std::string> name = nameFor(s, settingsFile, warnings);
  if (!name) return nullptr;
  return std::make_unique<ScoreSending>(*server, *name);
}

std::unique_ptr<ScoreSending> ScoreSending::forChallenge(const ServerUrl& board,
                                                         const std::string& day, const Settings& s,
                                                         const std::string& settingsFile,
                                                         std::vector<std::string>& warnings) {
  // Only the name comes from the settings here; a server they name is not looked at, as the caller
  // gives the board.
  if (!s.scores) {
    warnings.push_back("settings file " + settingsFile +
                       ": no player's \"name\" in \"scores\", so no score is sent");
    return nullptr;
  }
  const std::optional<std::string> name = nameFor(s, settingsFile, warnings);
  if (!name) return nullptr;
  return std::make_unique<ScoreSending>(board, *name, day);
}

ScoreSending::ScoreSending(ServerUrl server, std::string name, std::string challenge)
    : sender_(std::move(server), std::move(name), ScoreSender::Bounds{}, std::move(challenge)) {}

void ScoreSending::tickEnds(SdlPlatform& platform, const Context& ctx, const RunRecorder& recorder,
                            bool playReached) {
  // Taken before the return below, so an answer still shows after the offer is made, or during the
  // next game.
  if (const std::optional<SendAnswer> a = sender_.takeAnswer()) say(&platform, *a);
  if (offered_ || !playReached || ctx.display.mode != kClosingScreenMode) return;
  offered_ = true;
  // The callback holds references to the game's context and recorder, so gameEnds must withdraw it
  // before they are destroyed.
  platform.offerSending([this, &platform, &ctx, &recorder] { send(platform, ctx, recorder); });
}

void ScoreSending::send(SdlPlatform& platform, const Context& ctx, const RunRecorder& recorder) {
  if (!answer_.empty()) {
    platform.showNotice(noticeText(answer_), kAnswerShows);
    return;
  }
  // The run on its way may be an earlier game's; this game's run then waits for another U.
  if (sender_.sending()) {
    platform.showNotice("The score is on its way to the board", kAnswerShows);
    return;
  }
  // The run as it stands: closed at this moment, where the game waits.
  sender_.send(formatRunFile(recorder.closedNow(ctx, platform.tick())));
  sentFromThisGame_ = true;
  platform.showNotice(noticeText("Sending the score to " + sender_.server().host + "..."),
                      std::chrono::seconds(60));
}

void ScoreSending::say(SdlPlatform* platform, const SendAnswer& answer) {
  const ServerUrl& s = sender_.server();
  std::fprintf(stderr, "voidskimmer: the board at %s: %s\n", s.origin().c_str(),
               answer.line.c_str());
  if (platform != nullptr) platform->showNotice(noticeText(answer.line), kAnswerShows);
  // An answer to an earlier game's run finds sentFromThisGame_ false and is shown but not kept.
  // One without `answered` is not kept either, so U can send again.
  if (answer.answered && sentFromThisGame_) answer_ = answer.line;
}

void ScoreSending::gameEnds(SdlPlatform& platform) {
  platform.offerSending({});
  offered_ = false;
  sentFromThisGame_ = false;
  answer_.clear();
}

void ScoreSending::finish() {
  if (const std::optional<SendAnswer> a = sender_.finish()) say(nullptr, *a);
}

}  // namespace vs
