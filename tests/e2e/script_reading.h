// Key scripts read from text, as the header-line tests read them.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "runs/key_script.h"

namespace vs::testing {

// Reads `text` as a key script. With `error`, expects it refused with an
// error text starting so, and returns nothing; else expects it read.
inline std::optional<KeyScript> readScript(const char* text, const char* error) {
  std::string said;
  auto script = readKeyScriptText(text, said);
  if (error != nullptr) {
    EXPECT_FALSE(script);
    EXPECT_EQ(said.rfind(error, 0), 0u) << said;
    return std::nullopt;
  }
  EXPECT_TRUE(script) << said;
  return script;
}

}  // namespace vs::testing
