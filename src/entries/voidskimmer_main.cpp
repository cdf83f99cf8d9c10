// The game in its window. Every game is recorded into the folder of runs;
// --runs lists them, --watch plays one back; --challenge plays a score
// board's daily challenge. N at the closing screen plays again, in the
// same window, each game its own run. What the player set in the window is
// remembered in the settings file, once at the end.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "entries/game_options.h"
#include "frame/context.h"
#include "game/game.h"
#include "machine/errors.h"
#include "platform/desktop/challenge_asking.h"
#include "platform/desktop/settings.h"
#include "platform/sdl/sdl_platform.h"
#include "runs/key_script.h"
#include "runs/quoting.h"
#include "runs/run_check.h"
#include "runs/run_file.h"
#include "runs/run_store.h"
#include "runs/screen_checksum.h"
#include "runs/script_file.h"
#include "runs/title_picture.h"
#include "runs/verify_run.h"
#include "sequences/sequences.h"
#ifdef VS_HAVE_SCORE_SENDING
#include "entries/score_sending.h"
#endif

#ifndef VS_HAVE_SCORE_SENDING
namespace vs {
// Without the HTTP client, no score is sent.
struct ScoreSending {
  void tickEnds(SdlPlatform&, const Context&, const RunRecorder&, bool) {}
  void gameEnds(SdlPlatform&) {}
  void finish() {}
};
}  // namespace vs
#endif

namespace {

// Tells the window the game's phases, for its words about the keys (the
// title, the banner's key wait, the doors opening), and whether the game
// reached play.
class WindowPhases : public vs::GameObserver {
 public:
  explicit WindowPhases(vs::SdlPlatform& platform) : platform_(platform) {}
  bool reached = false;
  void titlePhaseBegins(const vs::Context&, const char*) override {
    if (!titleBegun_) platform_.showKeyHelp(vs::KeyHelpPhase::title);
    titleBegun_ = true;
  }
  void keyWaitBegins(const vs::Machine&) override {
    if (!doorsOpened_) platform_.showKeyHelp(vs::KeyHelpPhase::banner);
  }
  void doorsFrameEnds(const vs::Context&, const char*, int16_t, int16_t) override {
    if (!doorsOpened_) platform_.playBegins();  // the first doors are the opening ones
    doorsOpened_ = true;
  }
  void frameEnds(const vs::Context&, int16_t, int16_t) override { reached = true; }

 private:
  vs::SdlPlatform& platform_;
  bool titleBegun_ = false;
  bool doorsOpened_ = false;
};

// The error screen's line for a title picture that is missing or unreadable.
void sayIfNoPicture(const vs::Context& ctx, const vs::TitlePictureLookup& picture) {
  if (ctx.endReason != vs::EndReason::kErrorScreen) return;
  if (ctx.world.errorCode == vs::kErrorFileNotFound && picture.path.empty()) {
    std::fprintf(stderr, "voidskimmer: cannot find %s: %s\n", vs::kTitlePictureFile,
                 vs::placesLookedIn(picture).c_str());
  } else if (ctx.world.errorCode == vs::kErrorFileNotFound ||
             ctx.world.errorCode == vs::kErrorRead) {
    std::error_code error;
    const std::filesystem::path where = std::filesystem::absolute(
        picture.path.empty() ? vs::kTitlePictureFile : picture.path, error);
    std::fprintf(stderr, "voidskimmer: cannot read %s\n", vs::quotePath(where.string()).c_str());
  }
}

// Plays one game in the window, recording it (and at its closing screen
// offering to send it to the board, when `sending`); returns the exit status.
int playOneRecorded(vs::SdlPlatform& platform, const vs::TitlePictureLookup& picture,
                    vs::ScoreSending* sending) {
  const std::time_t started = std::time(nullptr);
  vs::RunRecorder recorder(platform.startTickOfDay(),
                           picture.path.empty() ? "none" : vs::titlePictureChecksum(picture.path));
  WindowPhases play(platform);
  auto ctx = std::make_unique<vs::Context>(platform, &play);
  ctx->titlePicture = picture.path;
  platform.setKeyListener([&](int64_t tick, vs::KeyEntry key) { recorder.keyArrives(tick, key); });
  platform.setTickListener([&](int64_t tick) {
    recorder.tickEnds(tick, ctx->display);
    if (sending != nullptr) sending->tickEnds(platform, *ctx, recorder, play.reached);
  });
  const int status = vs::runProgram(*ctx);
  if (sending != nullptr) sending->gameEnds(platform);
  sayIfNoPicture(*ctx, picture);
  platform.setKeyListener({});
  platform.setTickListener({});
  // Only a game that reached play is recorded: not the title alone. A game
  // left at the closing screen to play again is recorded as closed there.
  if (ctx->endReason == vs::EndReason::kNone || !play.reached) return status;
  std::string error;
  const bool withinTick = ctx->endReason == vs::EndReason::kWindowLost;
  if (vs::saveRun(recorder.finish(*ctx, platform.tick(), withinTick), vs::runsFolder(), started,
                  error)
          .empty()) {
    std::fprintf(stderr, "voidskimmer: the run is not recorded: %s\n", error.c_str());
  }
  return status;
}

// Plays games in the window until one is not left to play again; the last
// one's exit status. Each game after the first starts at the real clock's
// tick of day, or at `everyStart` (a daily challenge's).
int playRecorded(vs::SdlPlatform& platform, const vs::TitlePictureLookup& picture,
                 vs::ScoreSending* sending, std::optional<int64_t> everyStart) {
  for (;;) {
    const int status = playOneRecorded(platform, picture, sending);
    if (!platform.playAgainAsked()) return status;
    platform.startAnotherGame(everyStart);
  }
}

int badArguments(const std::string& problem) {
  std::fprintf(stderr, "voidskimmer: %s; %s\n", problem.c_str(), vs::usageLine());
  return 2;
}

// The window as the settings have it, the command line over them.
vs::WindowOptions windowOptions(const vs::Settings& s, const vs::GameOptions& o) {
  vs::WindowOptions w;
  w.fullscreen = o.fullscreen.value_or(s.fullscreen);
  if (s.window)
    w.place = vs::WindowPlace{s.window->x, s.window->y, s.window->width, s.window->height};
  w.volume = s.volume;
  w.muted = s.muted;
  w.drawing = vs::drawingNamed(s.renderer).value_or(vs::Drawing::automatic);
  for (const vs::Settings::Binding& b : s.keys) {
    const auto entry = vs::gameKeyNamed(b.gameKey);
    if (entry && vs::SdlPlatform::keyNameKnown(b.key))
      w.bindings.push_back({b.key, *entry, b.gameKey});
  }
  return w;
}

// What the window ended with, into the settings; the keys stay as they were.
void remember(vs::Settings& s, const vs::WindowOptions& w) {
  s.fullscreen = w.fullscreen;
  if (w.place)
    s.window = vs::Settings::Place{w.place->x, w.place->y, w.place->width, w.place->height};
  s.volume = w.volume;
  s.muted = w.muted;
}

int listRuns() {
  const std::filesystem::path folder = vs::runsFolder();
  std::string error;
  const std::vector<vs::StoredRun> runs = vs::storedRuns(folder, vs::findTitlePicture(), error);
  if (!error.empty()) {
    std::fprintf(stderr, "voidskimmer: %s\n", error.c_str());
    return 1;
  }
  const std::string shown = vs::escapeText(folder.string());
  if (runs.empty()) {
    std::printf("No recorded runs in %s yet.\n", shown.c_str());
    return 0;
  }
  std::printf("Recorded runs in %s, newest first:\n%s", shown.c_str(),
              vs::formatRunList(runs).c_str());
  return 0;
}

// Plays a recorded run back in the window until Esc.
int watchRun(vs::SdlPlatform& platform, const vs::KeyScript& run,
             const vs::TitlePictureLookup& picture) {
  std::vector<vs::SdlPlatform::TimedKey> keys;
  int64_t ticks = run.keys.empty() ? 0 : run.keys.back().tick;
  for (const auto& k : run.keys) keys.push_back({k.tick, k.key});
  std::optional<int64_t> stopAt;
  if (const auto& o = run.header.outcome) {
    ticks = o->ticks;
    if (o->ended == "closed") stopAt = o->ticks;
  }
  platform.startWatching(std::move(keys), ticks, stopAt);
  // An edited run plays another game: where it leaves the recorded checks
  // is said once, on the error output and over the picture.
  vs::WatchedChecks checks(run.header);
  for (;;) {
    auto ctx = std::make_unique<vs::Context>(platform);
    ctx->titlePicture = picture.path;
    checks.restart();
    platform.setTickListener([&](int64_t tick) {
      const std::optional<int64_t> left = checks.tickEnds(tick, ctx->display);
      if (!left) return;
      const std::string said = "the game left the recorded run at tick " + std::to_string(*left) +
                               " (its screen differs from the run's check)";
      std::fprintf(stderr, "voidskimmer: %s\n", said.c_str());
      platform.showNotice("The game left the recorded run at tick " + std::to_string(*left),
                          std::chrono::seconds(6));
    });
    vs::runProgram(*ctx);
    platform.setTickListener({});
    sayIfNoPicture(*ctx, picture);
    const vs::EndReason ended = ctx->endReason;
    if (ended == vs::EndReason::kWatchLeft) return 0;
    if (ended != vs::EndReason::kWatchSeek && !platform.holdAtEnd()) return 0;
    platform.restartWatching();
  }
}

int playOrList(int argc, char** argv) {
  vs::GameOptions options;
  if (const std::string bad = vs::parseGameOptions(argc, argv, options); !bad.empty()) {
    return badArguments(bad);
  }
  if (options.help) {
    std::fputs(vs::helpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("voidskimmer %s\n", VS_VERSION);
    return 0;
  }
  // A file too large for the process's limit is a write that fails, with
  // its warning, not the end of the game.
  std::signal(SIGXFSZ, SIG_IGN);
  if (options.runs) return listRuns();
  const vs::TitlePictureLookup picture = vs::findTitlePicture();
  std::optional<vs::KeyScript> run;
  if (options.watch) {
    // A name as --runs lists it is found in the folder of runs.
    std::string watch = *options.watch;
    std::error_code ec;
    if (watch.find('/') == std::string::npos && !std::filesystem::exists(watch, ec)) {
      const std::filesystem::path stored = vs::runsFolder() / watch;
      if (!vs::runsFolder().empty() && std::filesystem::exists(stored, ec)) watch = stored.string();
    }
    vs::ScriptFileRead read = vs::readScriptFile(watch, "the run file");
    if (!read.script) return badArguments(read.error);
    run = std::move(read.script);
    if (const std::string problem = vs::runPictureProblem(run->header, picture); !problem.empty()) {
      return badArguments(problem);
    }
  }

  // A daily challenge: the board's address, then (once the settings are
  // read) its day and start tick, before any window opens.
  std::optional<vs::ServerUrl> board;
  if (options.challenge) {
#ifdef VS_HAVE_SCORE_SENDING
    std::string why;
    board = vs::parseServerUrl(*options.challenge, why);
    if (!board)
      return badArguments("--challenge " + vs::quoteExcerpt(*options.challenge) + " " + why);
#else
    return badArguments(
        "--challenge asks a board, which this build does not (built without sending scores)");
#endif
  }

  const std::string settingsFile = vs::settingsPath();
  vs::SettingsRead settings = vs::readSettings(settingsFile);
  // A key name SDL does not know is left out alone, the other keys kept.
  // (It stays in the file, for the player to mend.)
  for (const vs::Settings::Binding& b : settings.settings.keys) {
    if (vs::SdlPlatform::keyNameKnown(b.key)) continue;
    settings.warnings.push_back("settings file " + settingsFile + ": \"" + b.gameKey + "\" is \"" +
                                b.key + "\", which is no key's name; left out");
  }
  // A daily challenge's day and tick of day, from its board.
  std::optional<vs::DailyChallenge> challenge;
#ifdef VS_HAVE_SCORE_SENDING
  if (board) {
    const vs::ChallengeAnswer asked = vs::askChallenge(*board);
    if (!asked.challenge) {
      std::fprintf(stderr, "voidskimmer: no daily challenge from %s: %s\n",
                   vs::escapeText(board->origin() + board->folder).c_str(),
                   vs::escapeText(asked.why).c_str());
      return 1;
    }
    challenge = asked.challenge;
  }
  std::unique_ptr<vs::ScoreSending> sending =
      run ? nullptr
      : challenge
          ? vs::ScoreSending::forChallenge(*board, challenge->day, settings.settings, settingsFile,
                                           settings.warnings)
          : vs::ScoreSending::fromSettings(settings.settings, settingsFile, settings.warnings);
#else
  std::unique_ptr<vs::ScoreSending> sending;
  if (settings.settings.scores && !settings.settings.scores->server.empty()) {
    settings.warnings.push_back("settings file " + settingsFile +
                                ": \"scores\" names a board, but this build sends no scores");
  }
#endif
  for (const std::string& warning : settings.warnings)
    std::fprintf(stderr, "voidskimmer: %s\n", warning.c_str());
  vs::WindowOptions window = windowOptions(settings.settings, options);
  // VOIDSKIMMER_RENDERER chooses the way of drawing the window over the
  // setting; by default the graphics card where there is one, the processor
  // elsewhere.
  if (const char* named = std::getenv("VOIDSKIMMER_RENDERER"); named != nullptr && *named != 0) {
    const std::optional<vs::Drawing> chosen = vs::drawingNamed(named);
    if (!chosen) {
      std::fprintf(stderr,
                   "voidskimmer: VOIDSKIMMER_RENDERER is \"%s\", not auto, software or gpu\n",
                   named);
      return 1;
    }
    window.drawing = *chosen;
  }

  std::string failure;
  std::unique_ptr<vs::SdlPlatform> platform = vs::SdlPlatform::create(failure, window);
  if (platform == nullptr) {
    std::fprintf(stderr, "voidskimmer: %s\n", failure.c_str());
    return 1;
  }
  // A player started from the desktop's menu sees no error output: the
  // settings' warnings show in the window too, for a few seconds.
  if (!settings.warnings.empty()) {
    std::string notice =
        "Settings: " + settings.warnings.front().substr(settings.warnings.front().rfind(": ") + 2);
    if (settings.warnings.size() > 1) {
      notice += " (and " + std::to_string(settings.warnings.size() - 1) + " more)";
    }
    platform->showNotice(notice, std::chrono::seconds(6));
  }
  // A run is watched from the time of day it was played at (noon when it
  // does not say, as the runner has it).
  if (run) {
    platform->startAtTickOfDay(run->header.startTick.value_or(vs::kNoonTickOfDay));
  }
  // Every game of a daily challenge starts in its tick, its title on
  // virtual time to the banner, as Tab gives.
  std::optional<int64_t> challengeStart;
  if (challenge) {
    challengeStart = challenge->startTick;
    platform->startAtTickOfDay(challenge->startTick);
    platform->startSkipping();
    if (settings.warnings.empty())
      platform->showNotice("The daily challenge of " + challenge->day, std::chrono::seconds(6));
  }
  const int status = run ? watchRun(*platform, *run, picture)
                         : playRecorded(*platform, picture, sending.get(), challengeStart);
  remember(settings.settings, platform->settingsNow());
  platform.reset();  // closes the window and cuts off any tone still sounding
  if (sending != nullptr) sending->finish();
  std::string error;
  // Watching a run changes no settings.
  if (!run && !settings.keepFile && !writeSettings(settingsFile, settings.settings, error)) {
    std::fprintf(stderr, "voidskimmer: the settings are not kept (%s)\n", error.c_str());
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A file too large to hold, to list or to watch, costs a line, as the
  // runner says it.
  try {
    return playOrList(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "voidskimmer: out of memory\n");
    return 1;
  }
}
