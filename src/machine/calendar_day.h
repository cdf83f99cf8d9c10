// Days of the calendar in UTC, written "YYYY-MM-DD": the daily challenge's
// days, as the score board and the window read them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vs {

// "YYYY-MM-DD" when `text` is exactly a real date in that form, else nothing.
std::optional<std::string> calendarDay(std::string_view text);
// The day in UTC now.
std::string todayInUtc();
// The day after `day` (a calendar day), "YYYY-MM-DD".
std::string dayAfter(const std::string& day);

}  // namespace vs
