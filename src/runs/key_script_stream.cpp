/*
 * Feeds an input stream to KeyScriptReader in 64 KiB blocks until it ends or the script is
 * refused.
 */
#include <cerrno>
#include <istream>

#include "runs/key_script.h"
#include "runs/quoting.h"

namespace vs {

std::optional<KeyScript> readKeyScript(std::istream& in, std::string& error, bool* isRun) {
  KeyScriptReader reader;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (!reader.take(std::string_view(buffer, static_cast<size_t>(in.gcount())))) break;
  }
  const bool bad = in.bad();
  std::optional<KeyScript> script = reader.finish(error);
  if (isRun != nullptr) *isRun = reader.isRun();
  // A script cut off by a read error may still parse, so it is discarded here.
  if (bad && script) {
    error = "cannot read it: " + systemErrorText(errno);
    return std::nullopt;
  }
  return script;
}

}  // namespace vs
