/*
 * Makes arbitrary bytes printable for messages, by one escaping loop that the quoting functions
 * share, and supplies texts for system errors.
 */
#include "runs/quoting.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vs {

namespace {

// The limit counts bytes of text, not of output: each may grow to four characters, so a 40-byte
// excerpt can reach 160. Escaping the backslash keeps a literal \x09 distinct from an escaped tab.
std::string escapeCut(std::string_view text, size_t kExcerptBytes) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < kExcerptBytes; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

std::string quoteCut(std::string_view text, size_t kExcerptBytes) {
  std::string out(1, '\'');
  out.append(escapeCut(text, kExcerptBytes));
  out.push_back('\'');
  // The dots stand outside the closing quote, so they cannot be taken for quoted text.
  if (text.size() > kExcerptBytes) out.append("...");
  return out;
}

}  // namespace

std::string quoteExcerpt(std::string_view text) {
  return quoteCut(text, 40);
}

std::string escapeText(std::string_view text) {
  return escapeCut(text, text.size());
}

std::string systemErrorText(int error) {
  // The texts the C libraries word differently.
  switch (error) {
    case ELOOP:
      return "Too many levels of symbolic links";
    case ENAMETOOLONG:
      return "File name too long";
    default:
      return std::strerror(error);
  }
}

std::string quotePath(std::string_view path) {
  return quoteCut(path, 4096);
}

}  // namespace vs
