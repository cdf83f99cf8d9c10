// The closing screen's offer to send the score to the board the settings
// name ("scores": server and name), or a daily challenge's to its board
// under the settings' name: U sends the game's run as it stands,
// closed at that moment, and the board's answer shows as a notice and on
// standard error. Nothing is sent unless the player asks; one game is sent
// once (U again says the answer again).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/context.h"
#include "platform/desktop/score_sender.h"
#include "platform/desktop/settings.h"
#include "platform/sdl/sdl_platform.h"
#include "runs/run_file.h"

namespace vs {

class ScoreSending {
 public:
  // The sending the settings ask for; none when they name no board, or
  // name it with a name the board refuses (a warning for `settingsFile`).
  static std::unique_ptr<ScoreSending> fromSettings(const Settings& s,
                                                    const std::string& settingsFile,
                                                    std::vector<std::string>& warnings);
  // The sending of a daily challenge's games (of `day`) to `board`, under
  // the settings' name; none, with a warning, when they have none the board
  // would take.
  static std::unique_ptr<ScoreSending> forChallenge(const ServerUrl& board, const std::string& day,
                                                    const Settings& s,
                                                    const std::string& settingsFile,
                                                    std::vector<std::string>& warnings);
  // Sends under `name`, a challenge's games with their day (`challenge`).
  ScoreSending(ServerUrl server, std::string name, std::string challenge = "");

  // At the end of each tick of a game in `platform` (recorded by
  // `recorder`): an answer that came is shown; at the closing screen
  // (play reached, the screen in its mode), U is offered.
  void tickEnds(SdlPlatform& platform, const Context& ctx, const RunRecorder& recorder,
                bool playReached);
  // The game ended: the offer is withdrawn.
  void gameEnds(SdlPlatform& platform);
  // After the window: the answer of a run still on its way, on standard
  // error (within the request's bounds).
  void finish();

 private:
  void send(SdlPlatform& platform, const Context& ctx, const RunRecorder& recorder);
  void say(SdlPlatform* platform, const SendAnswer& answer);

  ScoreSender sender_;
  bool offered_ = false;
  bool sentFromThisGame_ = false;
  std::string answer_;  // this game's answer for good, said again at U
};

}  // namespace vs
