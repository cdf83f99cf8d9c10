// A key script or a recorded run read from its file: a regular file, a pipe
// or a device, within the bounds of key_script.h, and given up at once when
// a stopping signal comes while the read is blocked.
#pragma once

#include <optional>
#include <string>

#include "runs/key_script.h"

namespace vs {

struct ScriptFileRead {
  std::optional<KeyScript> script;
  std::string error;   // when there is no script: the message, naming the file
  bool isRun = false;  // the file said it is a recorded run
  int signal = 0;      // the stopping signal that ended the read, or 0
};

// `kind` names the file in messages until it says it is a run.
ScriptFileRead readScriptFile(const std::string& path, const std::string& kind = "the key script");

}  // namespace vs
