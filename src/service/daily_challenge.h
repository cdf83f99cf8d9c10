// The daily challenge: one start tick for each day in UTC, the same for
// every service and every player, so that every challenge game of the day
// begins in the same world.
//
// The start tick of day D ("YYYY-MM-DD") is the 64-bit FNV-1a hash of the
// ten characters of D, modulo the ticks of a day (1573040): tick 0 is
// midnight, a tick is 65536/1193182 s.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vs::service {

// "YYYY-MM-DD" when `text` is exactly a real date in that form, else nothing.
std::optional<std::string> calendarDay(std::string_view text);
// The day in UTC now.
std::string todayInUtc();
// The day after `day` (a calendar day), "YYYY-MM-DD".
std::string dayAfter(const std::string& day);
// The tick of day a challenge game of `day` (a calendar day) starts in.
int64_t challengeStartTick(std::string_view day);

}  // namespace vs::service
