// The timer's ticks (about 18.2 a second) told as time for people.
#pragma once

#include <cstdint>
#include <string>

namespace vs {

// A number of ticks as minutes, seconds and tenths: "1:02.5".
std::string ticksAsTime(int64_t ticks);

}  // namespace vs
