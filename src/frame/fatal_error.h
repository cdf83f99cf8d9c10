// The text-mode error screen that ends a run after a raised error.
#pragma once

#include <cstdint>

#include "frame/context.h"

namespace vs {

[[noreturn]] void showFatalError(Context& ctx, int16_t code);

}  // namespace vs
