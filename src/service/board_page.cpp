/*
 * Builds the score board as one HTML string. boardPage writes the heading for either a challenge
 * day or the main board, then a table row for each entry in the order given. Stored text passes
 * through escapeHtml, and each run's text passes through rawDeflate and then base64url to become
 * the fragment of its watch link.
 */
#include "service/board_page.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

#include "machine/tick_time.h"
#include "runs/run_file.h"

namespace vs::service {

// Works in a single pass over the input, so the ampersands of the references it writes are not
// escaped again: "<&" becomes "&lt;&amp;".
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

std::string rawDeflate(std::string_view text) {
  z_stream z{};
  // Raw deflate: negative window bits, no zlib header or checksum.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflate cannot start");
  }
  // deflateBound gives room for the whole result, which lets one deflate call with Z_FINISH
  // complete without a loop.
  std::string out(deflateBound(&z, text.size()), '\0');
  // zlib's input pointer is not const by default, but deflate only reads through it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  // Cuts the string from the upper bound to the bytes really written.
  out.resize(z.total_out);
  deflateEnd(&z);
  // Checked after deflateEnd, so the stream's memory is released before the exception leaves.
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

std::string base64url(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  // Each three bytes give four digits: "Man" is 0x4D616E, which splits into 19, 22, 5, 46 and
  // reads "TWFu". Adding 2 to i, rather than subtracting from the size, keeps the unsigned test
  // right for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts come before the shifts because a plain char may be negative and would spread its
    // sign over the higher bits.
    const unsigned v = static_cast<uint8_t>(bytes[i]) << 16 |
                       static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[v >> shift & 63];
  }
  // Zero, one or two bytes remain. One gives two digits and two give three, with the low bits zero
  // and no padding: "M" becomes "TQ".
  const size_t left = bytes.size() - i;
  if (left > 0) {
    unsigned v = static_cast<uint8_t>(bytes[i]) << 16;
    if (left == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    if (left == 2) out += kDigits[v >> 6 & 63];
  }
  return out;
}

}  // namespace

std::string runFragment(std::string_view runText) {
  return base64url(rawDeflate(runText));
}

std::string boardPage(const std::vector<BoardEntry>& entries, std::string_view pageUrl,
                      const BoardPageOf& of) {
  // The day's text alone chooses the board; an empty one means the main board.
  const bool challenge = !of.challengeDay.empty();
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Voidskimmer scores</title>\n"
      "<style>body{font-family:sans-serif;background:#000;color:#ccc;margin:2em}"
      "table{border-collapse:collapse}td,th{padding:.2em .8em;text-align:left}"
      "td.n{text-align:right}a{color:#8cf}</style>\n</head>\n<body>\n"
      "<h1>Voidskimmer scores</h1>\n";
  if (challenge) {
    page += "<h2>The challenge of " + escapeHtml(of.challengeDay) + "</h2>\n<p>Every game of " +
            (of.challengeDay == of.today ? std::string("today's") : std::string("this")) +
            " challenge starts in the same tick, " + std::to_string(of.startTick) + " (" +
            clockTextOfTick(of.startTick) +
            "), with the title skipped, so everyone meets the same rocks at the doors. What "
            "follows depends on play: each split reseeds the game's random numbers at the tick of "
            "its hit. "
            "Runs sent on that day (UTC) that start in its tick are on its board.</p>\n"
            "<p><a href=\"/\">The main board</a></p>\n";
  } else {
    // On the main board startTick belongs to today's challenge, which this link leads to.
    page += "<p><a href=\"/?challenge=" + escapeHtml(of.today) +
            "\">Today's challenge</a>: everyone starts in tick " + std::to_string(of.startTick) +
            " today (UTC).</p>\n";
  }
  page +=
      "<p>Every run on this board was replayed by the service, and gave its score. "
      "A replay proves that these keys, from this start tick, give this outcome; "
      "it does not prove that a person pressed them.</p>\n";
  if (entries.empty()) {
    page += "<p>No runs yet.</p>\n";
  } else {
    page +=
        "<table>\n<tr><th>#</th><th>Name</th><th>Score</th><th>Ending</th><th>Length</th>"
        "<th>Run</th></tr>\n";
    // Ranks are just row numbers, so the caller's order decides them and equal scores still get
    // different ranks.
    int rank = 0;
    for (const BoardEntry& b : entries) {
      const Entry& e = b.entry;
      // The fragment goes in unescaped because base64url digits include no character that HTML
      // treats specially, while pageUrl is escaped for its attribute.
      page += "<tr><td class=\"n\">" + std::to_string(++rank) + "</td><td>" + escapeHtml(e.name) +
              "</td><td class=\"n\">" + std::to_string(e.score) + "</td><td>" +
              escapeHtml(e.ending) + "</td><td class=\"n\">" + ticksAsTime(e.ticks) +
              "</td><td><a href=\"" + escapeHtml(pageUrl) + "#run=" + runFragment(b.runText) +
              "\">watch</a> <a href=\"/api/runs/" + std::to_string(e.id) +
              "\">run file</a></td></tr>\n";
    }
    page += "</table>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace vs::service
