/*
 * Builds one JSON object per observed event and hands the text to the output file in blocks. Each
 * event method opens a record with begin, adds fields through a Fields bound to the same line_,
 * and closes it with end, which appends the finished line to held_. Records stay in memory until
 * held_ reaches 64 KiB or runEnds is called, so a run has to finish with runEnds for its last
 * records to be written.
 */
#include "runner/trace_writer.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <type_traits>

#include "frame/context.h"
#include "frame/world_state.h"
#include "machine/code_page.h"

namespace vs {

namespace {

void appendString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : cp437ToUtf8(text)) {
    // A plain char may be signed; without the cast, bytes from 0x80 up would compare below 0x20
    // and be escaped as controls.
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
  // Nine significant digits are enough to read the same float back: 0.1f is written as
  // 0.100000001.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  out += buf;
}

struct Fields {
  std::string& out;
  // The leading comma is unconditional because begin has already put the event member in the
  // object.
  void key(const char* name) {
    out += ",\"";
    out += name;
    out += "\":";
  }
  void field(const char* name, long long v) {
    key(name);
    appendNumber(out, v);
  }
  // Without this overload an int16_t would convert equally well to long long and to float, and the
  // call would be ambiguous; for int and unsigned values the callers cast to long long for the
  // same reason.
  void field(const char* name, int16_t v) { field(name, static_cast<long long>(v)); }
  void field(const char* name, float v) {
    key(name);
    appendNumber(out, v);
  }
  void field(const char* name, std::string_view v) {
    key(name);
    appendString(out, v);
  }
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
  // Tested only after a whole record is appended, so a block never ends inside one.
  if (held_.size() >= kWriteBytes) {
    out_.write(held_);
    held_.clear();
  }
}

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

void TraceWriter::worldInitialising(const Context& ctx, float clock, uint32_t seedBefore) {
  begin("initWorld");
  Fields f{line_};
  f.field("tick", static_cast<long long>(platform_.tick()));
  f.field("clock", clock);
  f.field("randomSeed", static_cast<long long>(seedBefore));
  f.field("keyPressed", ctx.world.keyPressed);
  end();
}

void TraceWriter::worldFields(const WorldState& w) {
  Fields f{line_};
// Each traced field becomes one f.field call with its own name as the key, and untraced ones
// expand to nothing, so the list in VS_WORLD_FIELDS decides the keys and their order.
#define VS_TRACE_FIELD(type, name) f.field(#name, w.name);
#define VS_UNTRACED_FIELD(type, name)
  VS_WORLD_FIELDS(VS_TRACE_FIELD, VS_UNTRACED_FIELD)
#undef VS_TRACE_FIELD
#undef VS_UNTRACED_FIELD
}

void TraceWriter::frameEnds(const Context& ctx, int16_t shipPrevX, int16_t shipPrevY) {
  begin("frame");
  Fields f{line_};
  f.field("tick", static_cast<long long>(platform_.tick()));
  f.field("randomSeed", static_cast<long long>(ctx.randomSeed));
  worldFields(ctx.world);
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
  if (signal != nullptr) f.field("signal", std::string_view(signal));
  end();
  out_.write(held_);
  held_.clear();
}

}  // namespace vs
