/*
 * Checks a player's name and returns the first reason to refuse it. nameRefusal decodes one code
 * point at a time with ICU and asks isAllowed about each, looking at the outer spaces only once
 * the whole name has passed.
 */
#include "service/player_name.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vs::service {

namespace {

// Markup characters: refused though they are punctuation, so that no name
// ever needs escaping to be safe, wherever it is shown.
bool isMarkup(UChar32 c) {
  return c == '<' || c == '>' || c == '&' || c == '"' || c == '\'';
}

bool isAllowed(UChar32 c) {
  if (c == ' ') return true;
  // Must come before the switch, where & " and ' would pass as other punctuation.
  if (isMarkup(c)) return false;
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
      return true;
    default:
      // What ASCII counts as punctuation beside those: + = $ ^ ` | ~
      return c == '+' || c == '=' || c == '$' || c == '^' || c == '`' || c == '|' || c == '~';
  }
}

}  // namespace

std::string nameRefusal(std::string_view name) {
  if (name.empty()) return "the name is empty";
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const auto length = static_cast<int32_t>(name.size());
  // A UTF-8 character takes at most 4 bytes, so more than 64 bytes cannot be 16 characters, and
  // the loop never runs on a long input.
  if (name.size() > 4 * kMaxNameCharacters) return "the name is longer than 16 characters";
  int32_t at = 0;
  size_t characters = 0;
  while (at < length) {
    UChar32 c = 0;
    // Moves `at` past the character and leaves c negative on malformed bytes.
    U8_NEXT(bytes, at, length, c);
    if (c < 0) return "the name is not valid UTF-8";
    // Counts code points, so a letter followed by a separate combining mark uses two of the 16.
    if (++characters > kMaxNameCharacters) return "the name is longer than 16 characters";
    if (!isAllowed(c)) {
      if (c < ' ' || (c >= 127 && c < 160) || u_charType(c) == U_CONTROL_CHAR ||
          u_charType(c) == U_FORMAT_CHAR) {
        return "the name holds a control character";
      }
      if (isMarkup(c)) return "the name holds a markup character (< > & \" ')";
      return "the name holds a character that is not a letter, a digit or punctuation";
    }
  }
  // Comparing bytes is enough: no byte of a multibyte UTF-8 character equals a space.
  if (name.front() == ' ' || name.back() == ' ') return "the name begins or ends with a space";
  return "";
}

}  // namespace vs::service
