// The world's initial values, set once before the doors open.
#pragma once

#include "frame/context.h"

namespace vs {

void initWorld(Context& ctx);

}  // namespace vs
