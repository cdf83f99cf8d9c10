// Quoting what the user gave in the runner's messages.
#pragma once

#include <string>
#include <string_view>

namespace vs {

// `text` in single quotes, cut to a short excerpt (its first 40 bytes and
// "..."), with every byte that is not printable ASCII shown as \xNN, so that
// nothing the user gave can reach the terminal raw or cut a message short.
std::string quoteExcerpt(std::string_view text);

// `text` whole, every byte that is not printable ASCII (and the backslash)
// shown as \xNN, without quotes.
std::string escapeText(std::string_view text);

// The system's reason for `error` (an errno), worded the same in every build
// of the runner.
std::string systemErrorText(int error);

// A file's name in single quotes, escaped as above but whole (up to the
// longest path the system takes), so that the message names the file.
std::string quotePath(std::string_view path);

}  // namespace vs
