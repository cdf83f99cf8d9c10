// The turtle command language of the ship and rock outlines, read straight
// from the text.
#include "machine/turtle.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/display_state.h"
#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/numbers.h"
#include "machine/text.h"

namespace vs {

namespace {

constexpr float kRadiansPerDegree = static_cast<float>(3.14159265358979323846L / 180.0L);

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The sine and cosine of every whole angle the turtle turns by, worked out
// once, with the very expressions a turn would use: they depend on the angle
// alone, and every outline of a frame starts with a turn.
struct TurnFactors {
  Real sine, cosine;
};
const TurnFactors& turnFactors(int angle) {
  static const std::array<TurnFactors, 361> table = [] {
    std::array<TurnFactors, 361> t{};
    for (int a = 0; a <= 360; ++a) {
      const Real radians = static_cast<Real>(a) * static_cast<Real>(kRadiansPerDegree);
      t[static_cast<size_t>(a)] = {std::sin(radians), std::cos(radians)};
    }
    return t;
  }();
  return table[static_cast<size_t>(angle)];
}

[[noreturn]] void reject() {
  raiseError(kErrorIllegalCall);
}

// One pixel axis of a turned move: the exact offset in 1/256 pixel, its
// fraction carried in `fraction`; returns the whole pixels.
int64_t turnedOffset(Real exact, int& fraction) {
  const int64_t w = wholeToInt64(nearestInteger(exact * 256));
  int64_t whole = w >> 8;  // floor(w / 256)
  fraction += static_cast<int>(w & 255);
  if (fraction >= 256) {
    fraction -= 256;
    ++whole;
  }
  return whole;
}

class Interpreter {
 public:
  Interpreter(DisplayState& d, std::string_view text) : d_(d), text_(text) {}

  void run() {
    while (skipBlanks()) {
      const char command = upper(text_[pos_++]);
      switch (command) {
        case 'U':
          move(0, -1);
          break;
        case 'D':
          move(0, 1);
          break;
        case 'L':
          move(-1, 0);
          break;
        case 'R':
          move(1, 0);
          break;
        case 'E':
          move(1, -1);
          break;
        case 'F':
          move(1, 1);
          break;
        case 'G':
          move(-1, 1);
          break;
        case 'H':
          move(-1, -1);
          break;
        case 'B':
          blankMove_ = true;
          break;
        case 'C':
          d_.turtleColour = readNumber();
          break;
        case 'S':
          setScale(readNumber());
          break;
        case 'T':
          setAngle();
          break;
        case 'P':
          paint();
          break;
        default:
          reject();
      }
    }
  }

 private:
  // Skips blanks; false at the end of the text.
  bool skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    return pos_ < text_.size();
  }

  // Signs ('+' skipped, each '-' negating), then one to four digits, or five
  // at the very end of the text.
  int readNumber() {
    bool negative = false;
    while (skipBlanks() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      if (text_[pos_] == '-') negative = !negative;
      ++pos_;
    }
    int value = 0, digits = 0;
    while (skipBlanks() && isDigit(text_[pos_])) {
      value = value * 10 + (text_[pos_++] - '0');
      if (++digits == 5) {
        if (skipBlanks()) reject();
        break;
      }
    }
    if (digits == 0) reject();
    return negative ? -value : value;
  }

  // A move's count: the number, or 1 when a letter or the end follows.
  int readCount() {
    if (!skipBlanks() || isLetter(text_[pos_])) return 1;
    return readNumber();
  }

  void move(int unitX, int unitY) {
    const int n = readCount();
    int64_t kx = int64_t{unitX} * n;
    int64_t ky = int64_t{unitY} * n;
    if (d_.turtleScale != 0) {
      kx = kx * d_.turtleScale / 4;  // truncated toward zero
      ky = ky * d_.turtleScale / 4;
    }
    int64_t ox = kx, oy = ky;
    if (d_.turtleRotating) {
      const Real c = d_.turtleCos, m1 = d_.turtleM1, m2 = d_.turtleM2;
      const Real x = static_cast<Real>(kx) * c + static_cast<Real>(ky) * m2;
      const Real y = static_cast<Real>(ky) * c + static_cast<Real>(kx) * m1;
      ox = turnedOffset(x, d_.turtleFractionX);
      oy = turnedOffset(y, d_.turtleFractionY);
    }
    const int64_t nx = d_.pixelCursorX + ox;
    const int64_t ny = d_.pixelCursorY + oy;
    if (nx < INT16_MIN || nx > INT16_MAX || ny < INT16_MIN || ny > INT16_MAX) {
      raiseError(kErrorOverflow);
    }
    if (!blankMove_) {
      drawPixelLine(d_, d_.pixelCursorX, d_.pixelCursorY, static_cast<int>(nx),
                    static_cast<int>(ny), d_.turtleColour);
    }
    d_.pixelCursorX = static_cast<int16_t>(nx);
    d_.pixelCursorY = static_cast<int16_t>(ny);
    blankMove_ = false;
  }

  void setScale(int scale) {
    if (scale < 1 || scale > 255) reject();
    d_.turtleScale = scale;
  }

  void setAngle() {
    if (!skipBlanks() || upper(text_[pos_]) != 'A') reject();
    ++pos_;
    int angle = readNumber();
    if (angle < -360 || angle > 360) reject();
    if (angle < 0) angle += 360;
    const TurnFactors& f = turnFactors(angle);
    const Real s = f.sine;
    const Real aspect = circleAspect(d_);
    d_.turtleAngle = angle;
    d_.turtleCos = static_cast<float>(f.cosine);
    d_.turtleM1 = static_cast<float>(-s * aspect);
    d_.turtleM2 = static_cast<float>(s / aspect);
    d_.turtleRotating = d_.turtleCos != 0 || d_.turtleM1 != 0 || d_.turtleM2 != 0;
  }

  void paint() {
    const int paintColour = readNumber();
    if (!skipBlanks() || text_[pos_] != ',') reject();
    ++pos_;
    const int borderColour = readNumber();
    d_.turtleColour = paintColour;
    floodFillPixels(d_, d_.pixelCursorX, d_.pixelCursorY, paintColour, borderColour);
  }

  DisplayState& d_;
  std::string_view text_;
  size_t pos_ = 0;
  bool blankMove_ = false;
};

}  // namespace

void drawTurtle(DisplayState& d, std::string_view text) {
  if (d.mode == 0) reject();
  Interpreter(d, text).run();
}

void drawTurnedShape(DisplayState& d, int16_t angle, std::string_view shape) {
  constexpr std::string_view kPrefix = "ta-";
  char buffer[512];
  const size_t prefixLength = kPrefix.size();
  kPrefix.copy(buffer, prefixLength);
  const size_t head =
      prefixLength + static_cast<size_t>(formatNumberText(angle, buffer + prefixLength));
  if (head + shape.size() <= sizeof buffer) {
    shape.copy(buffer + head, shape.size());
    drawTurtle(d, std::string_view(buffer, head + shape.size()));
    return;
  }
  // Longer than any outline of the game: built on the heap instead.
  std::string text(buffer, head);
  text.append(shape);
  drawTurtle(d, text);
}

}  // namespace vs
