/*
 * Validates day text of the form YYYY-MM-DD and steps it by a day, going through a chrono date and
 * back to the same zero-padded form.
 */
#include "machine/calendar_day.h"

#include <chrono>
#include <cstdio>

namespace vs {

namespace {

using namespace std::chrono;

std::string dayText(const year_month_day& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return text;
}

std::optional<year_month_day> parseDay(std::string_view text) {
  // The length must be exactly ten, so 2024-2-9 is refused rather than padded.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const size_t from[3] = {0, 5, 8}, length[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (size_t i = from[p]; i < from[p] + length[p]; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (text[i] - '0');
    }
  }
  const year_month_day d{year(parts[0]), month(static_cast<unsigned>(parts[1])),
                         day(static_cast<unsigned>(parts[2]))};
  // Digits can still name no real day: 2023-02-29 stops here.
  if (!d.ok()) return std::nullopt;
  return d;
}

}  // namespace

std::optional<std::string> calendarDay(std::string_view text) {
  const auto d = parseDay(text);
  if (!d) return std::nullopt;
  return dayText(*d);
}

std::string todayInUtc() {
  return dayText(year_month_day{floor<days>(system_clock::now())});
}

std::string dayAfter(const std::string& text) {
  const auto d = parseDay(text);
  // Invalid text comes back unchanged, not as an error.
  if (!d) return text;
  // Counting in sys_days carries over month and year ends: 2023-12-31 becomes 2024-01-01.
  return dayText(year_month_day{sys_days{*d} + days{1}});
}

}  // namespace vs
