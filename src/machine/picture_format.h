// The title picture's file: a 7-byte header of a marker byte and three
// little-endian 16-bit words (segment, offset, length), then `length` bytes
// stored into the 320x200 frame buffer from `offset` on. The loader reads it;
// the picture tool writes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vs::picture_file {

constexpr size_t kHeaderBytes = 7;
constexpr uint8_t kMarker = 0xFD;
constexpr unsigned kFrameSegment = 0xA000;  // the only segment a picture may name
constexpr size_t kFrameBytes = 320 * 200;

struct Header {
  uint8_t marker = kMarker;
  unsigned segment = kFrameSegment;
  unsigned offset = 0;
  unsigned length = 0;
};

inline Header readHeader(const std::array<uint8_t, kHeaderBytes>& b) {
  return Header{b[0], static_cast<unsigned>(b[1] | b[2] << 8),
                static_cast<unsigned>(b[3] | b[4] << 8), static_cast<unsigned>(b[5] | b[6] << 8)};
}

inline std::array<uint8_t, kHeaderBytes> writeHeader(const Header& h) {
  auto lo = [](unsigned v) { return static_cast<uint8_t>(v & 0xFF); };
  auto hi = [](unsigned v) { return static_cast<uint8_t>(v >> 8 & 0xFF); };
  return {h.marker,     lo(h.segment), hi(h.segment), lo(h.offset),
          hi(h.offset), lo(h.length),  hi(h.length)};
}

}  // namespace vs::picture_file
