/*
 * Writes a trace of the game as one JSON object a line. An event method calls begin, which opens
 * the object in line_, appends its fields through Fields, and calls end, which closes the line and
 * adds it to held_. Text gathers there and goes out in large blocks; runEnds writes the rest, so
 * it belongs at the end of a run.
 */
#include "runner/trace_writer.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <type_traits>

#include "display/code_page.h"
#include "frame/context.h"

namespace vs {

namespace {

// Appends a quoted JSON string. The text is converted from code page 437 first, because JSON needs
// Unicode; then quotes, backslashes and control characters are escaped.
void appendString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : cp437ToUtf8(text)) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", b);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

void appendNumber(std::string& out, long long v) {
  out += std::to_string(v);
}

void appendNumber(std::string& out, float v) {
  char buf[32];
  // Nine significant digits are enough to read back exactly the same float: 0.1f is written as
  // 0.100000001.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  out += buf;
}

// Appends members to an object that is already open. `out` is a reference to the caller's line,
// which must outlive this helper.
struct Fields {
  std::string& out;
  void key(const char* name) {
    // The comma comes first without a check, which works because begin has already written the
    // "event" member.
    out += ",\"";
    out += name;
    out += "\":";
  }
  // Callers cast integers to long long, since a plain int would fit this overload and the float
  // one equally well and would not compile.
  void field(const char* name, long long v) {
    key(name);
    appendNumber(out, v);
  }
  void field(const char* name, float v) {
    key(name);
    appendNumber(out, v);
  }
  void field(const char* name, std::string_view v) {
    key(name);
    appendString(out, v);
  }
  // Writes a JSON array of fixed length. Strings are quoted and floats keep nine digits; other
  // element types are cast to integers, so a bool would appear as 0 or 1.
  template <typename T, size_t N>
  void field(const char* name, const std::array<T, N>& values) {
    key(name);
    out += '[';
    for (size_t i = 0; i < N; ++i) {
      if (i != 0) out += ',';
      if constexpr (std::is_same_v<T, std::string>) {
        appendString(out, values[i]);
      } else if constexpr (std::is_same_v<T, float>) {
        appendNumber(out, values[i]);
      } else {
        appendNumber(out, static_cast<long long>(values[i]));
      }
    }
    out += ']';
  }
};

}  // namespace

// Leaves the object open for the fields. The event name is written without escaping, so it must be
// plain text without quotes or backslashes.
void TraceWriter::begin(const char* event) {
  line_.clear();
  line_ += "{\"event\":\"";
  line_ += event;
  line_ += '"';
}

void TraceWriter::end() {
  constexpr size_t kWriteBytes = 64 * 1024;
  line_ += "}\n";
  held_ += line_;
  // Writing in blocks of at least 64 KiB saves many small writes during the game. A block consists
  // of whole lines, as the test comes after a complete line has been added.
  if (held_.size() >= kWriteBytes) {
    out_.write(held_);
    held_.clear();
  }
}

// A tone of 440 for 2 steps at tick 5 gives {"event":"tone","tick":5,"frequency":440,"steps":2}.
void TraceWriter::toneQueued(const Machine&, int frequency, int steps) {
  begin("tone");
  Fields f{line_};
  f.field("tick", static_cast<long long>(platform_.tick()));
  f.field("frequency", static_cast<long long>(frequency));
  f.field("steps", static_cast<long long>(steps));
  end();
}

void TraceWriter::keyWaitBegins(const Machine&) {
  begin("waitKey");
  Fields{line_}.field("tick", static_cast<long long>(platform_.tick()));
  end();
}

// The clock and the seed come as arguments, while keyPressed is read from the world as it stands
// at the time of the call.
void TraceWriter::worldInitialising(const Context& ctx, float clock, uint32_t seedBefore) {
  begin("initWorld");
  Fields f{line_};
  f.field("tick", static_cast<long long>(platform_.tick()));
  f.field("clock", clock);
  f.field("randomSeed", static_cast<long long>(seedBefore));
  f.field("keyPressed", ctx.world.keyPressed);
  end();
}

// Adds the world's state to the line already open, so it must be called between begin and end. The
// frame and doors events share it, which keeps their world fields the same in name and order.
void TraceWriter::worldFields(const WorldState& w) {
  Fields f{line_};
  f.field("shipX", static_cast<long long>(w.shipX));
  f.field("shipY", static_cast<long long>(w.shipY));
  f.field("shipVelX", w.shipVelX);
  f.field("shipVelY", w.shipVelY);
  f.field("shipAngle", static_cast<long long>(w.shipAngle));
  f.field("turnRate", w.turnRate);
  f.field("energy", static_cast<long long>(w.energy));
  f.field("shipStatus", w.shipStatus);
  f.field("rockCount", static_cast<long long>(w.rockCount));
  f.field("rockState", w.rockState);
  f.field("rockX", w.rockX);
  f.field("rockY", w.rockY);
  f.field("rockVelX", w.rockVelX);
  f.field("rockVelY", w.rockVelY);
  f.field("rockSpin", w.rockSpin);
  f.field("rockPrevX", w.rockPrevX);
  f.field("rockPrevY", w.rockPrevY);
  f.field("shotActive", w.shotActive);
  f.field("shotsInFlight", static_cast<long long>(w.shotsInFlight));
  f.field("lastShot", static_cast<long long>(w.lastShot));
  f.field("shotRange", w.shotRange);
  f.field("shotAngle", w.shotAngle);
  f.field("shotOriginX", w.shotOriginX);
  f.field("shotOriginY", w.shotOriginY);
  f.field("shotSpeed", w.shotSpeed);
  f.field("shotX", w.shotX);
  f.field("shotY", w.shotY);
  f.field("explosionActive", w.explosionActive);
  f.field("explosionRadius", static_cast<long long>(w.explosionRadius));
  f.field("explosionX", static_cast<long long>(w.explosionX));
  f.field("explosionY", static_cast<long long>(w.explosionY));
  f.field("fireSound", w.fireSound);
  f.field("hitSound", w.hitSound);
  f.field("soundSwitch", w.soundSwitch);
  f.field("rocksDestroyed", static_cast<long long>(w.rocksDestroyed));
  f.field("score", static_cast<long long>(w.score));
  f.field("bonus", static_cast<long long>(w.bonus));
  f.field("endCountdown", static_cast<long long>(w.endCountdown));
  f.field("starX", w.starX);
  f.field("starY", w.starY);
  f.field("starSpeed", w.starSpeed);
  f.field("starColour", w.starColour);
  f.field("keyPressed", w.keyPressed);
  f.field("startKey", w.startKey);
  f.field("errorCode", static_cast<long long>(w.errorCode));
}

void TraceWriter::frameEnds(const Context& ctx, int16_t shipPrevX, int16_t shipPrevY) {
  begin("frame");
  Fields f{line_};
  f.field("tick", static_cast<long long>(platform_.tick()));
  f.field("randomSeed", static_cast<long long>(ctx.randomSeed));
  worldFields(ctx.world);
  // The ship's previous position is handed in by the caller and follows the world's fields, where
  // the rocks' previous positions already appear.
  f.field("shipPrevX", static_cast<long long>(shipPrevX));
  f.field("shipPrevY", static_cast<long long>(shipPrevY));
  end();
}

void TraceWriter::titlePhaseBegins(const Context&, const char* phase) {
  begin("title");
  Fields f{line_};
  f.field("phase", std::string_view(phase));
  f.field("tick", static_cast<long long>(platform_.tick()));
  end();
}

// Records the edges of the doors together with the seed and the full world, so a doors frame can
// be compared as closely as a game frame.
void TraceWriter::doorsFrameEnds(const Context& ctx, const char* mode, int16_t leftEdge,
                                 int16_t rightEdge) {
  begin("doors");
  Fields f{line_};
  f.field("mode", std::string_view(mode));
  f.field("tick", static_cast<long long>(platform_.tick()));
  f.field("leftEdge", static_cast<long long>(leftEdge));
  f.field("rightEdge", static_cast<long long>(rightEdge));
  f.field("randomSeed", static_cast<long long>(ctx.randomSeed));
  worldFields(ctx.world);
  end();
}

void TraceWriter::runEnds(int status, EndReason reason, int errorCode, const char* signal) {
  begin("end");
  Fields f{line_};
  f.field("tick", static_cast<long long>(platform_.tick()));
  f.field("status", static_cast<long long>(status));
  f.field("screen", std::string_view(endReasonText(reason)));
  f.field("errorCode", static_cast<long long>(errorCode));
  // The member is left out when no signal ended the run; a string_view must not be made from a
  // null pointer.
  if (signal != nullptr) f.field("signal", std::string_view(signal));
  end();
  // Writes what is still held whatever its size, since end keeps anything under 64 KiB waiting.
  out_.write(held_);
  held_.clear();
}

}  // namespace vs
