#include "entries/page_runs.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "runs/key_script.h"
#include "runs/record_run.h"
#include "runs/title_picture.h"
#include "runs/verify_run.h"
#include "sequences/sequences.h"

namespace vs {

void reportRunKeys(WebPlatform& platform) {
  platform.setKeyListener([&platform](int64_t tick, KeyEntry key) {
    platform.reportAt(tick, "runKey", keyName(key).c_str(), 0);
  });
}

namespace {

// The title picture the page wrote into the module's files, as found.
TitlePictureLookup pagePicture() {
  TitlePictureLookup lookup;
  lookup.places = {"the page"};
  if (std::FILE* f = std::fopen(kTitlePictureFile, "rb")) {
    std::fclose(f);
    lookup.path = kTitlePictureFile;
  }
  return lookup;
}

// A copy of `text` for the page's script, which frees it.
char* handedOver(const std::string& text) {
  return strdup(text.c_str());
}

}  // namespace

}  // namespace vs

// The run file of the game that started at tick of day `startTick` and took
// `keys` (a key script's lines), left at tick `stopAt` (none when negative);
// "" when the keys are no key script. The page frees what it is given.
extern "C" EMSCRIPTEN_KEEPALIVE char* vs_record_run(double startTick, const char* keys,
                                                    double stopAt) {
  std::istringstream in{std::string(keys)};
  std::string error;
  std::optional<vs::KeyScript> script = vs::readKeyScript(in, error);
  if (!script) return vs::handedOver("");
  return vs::handedOver(vs::recordRunOfKeys(
      static_cast<int64_t>(startTick), std::move(script->keys), vs::pagePicture().path,
      stopAt < 0 ? std::nullopt : std::optional<int64_t>(static_cast<int64_t>(stopAt))));
}

// The runner's verdict of the run `text`: its status, a tab, its line.
extern "C" EMSCRIPTEN_KEEPALIVE char* vs_verify_run(const char* text) {
  const vs::RunVerdict v = vs::verifyRunText(text, vs::pagePicture());
  return vs::handedOver(std::to_string(v.status) + "\t" + v.message);
}
