// The daily challenge: one start tick for each day in UTC, the same for
// every service and every player, so that every challenge game of the day
// begins in the same world.
//
// The start tick of day D ("YYYY-MM-DD") is the 64-bit FNV-1a hash of the
// ten characters of D, modulo the ticks of a day (1573040): tick 0 is
// midnight, a tick is 65536/1193182 s.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/calendar_day.h"

namespace vs::service {

// The days of the calendar, as the machine has them.
using vs::calendarDay;
using vs::dayAfter;
using vs::todayInUtc;

// The tick of day a challenge game of `day` (a calendar day) starts in.
int64_t challengeStartTick(std::string_view day);

}  // namespace vs::service
