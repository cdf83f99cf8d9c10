/*
 * Packs an indexed picture into PNG bytes in three passes: filterRows lays out the rows,
 * deflateRuns turns them into a zlib stream, and putPngFile wraps that stream in chunks with their
 * checksums. BitWriter gathers the stream's bit fields into bytes and must be flushed before bytes
 * are appended directly. PngEncoder keeps each pass's buffer, so a later picture can reuse the
 * memory.
 */
#include "runner/png_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "runner/output_file.h"

namespace vs {

namespace {

// Entry n is what eight shifts make of the byte n, so crc32Of can take a byte per step. Entry 128
// is 1 after seven shifts, and the eighth gives 0xEDB88320.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}();

// Deflate's bit order: values least significant bit first, Huffman codes
// most significant bit first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // `value` must have no bits at or above `count`, or they would mix into the next field. Fewer
  // than 32 bits wait between calls, so a field of up to 32 fits the accumulator.
  void bits(uint32_t value, int count) {
    acc_ |= static_cast<uint64_t>(value) << used_;
    used_ += count;
    if (used_ >= 32) {
      for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(acc_ >> (8 * i)));
      acc_ >>= 32;
      used_ -= 32;
    }
  }
  // A symbol of the fixed literal/length code.
  void symbol(int s) {
    const FixedCode c = kFixedCodes[static_cast<size_t>(s)];
    bits(c.reversed, c.length);
  }
  void flush() {
    for (; used_ > 0; used_ -= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
    }
    acc_ = 0;
    used_ = 0;
  }

 private:
  struct FixedCode {
    uint16_t reversed;  // the code's bits in the order they are written
    uint8_t length;
  };
  static constexpr std::array<FixedCode, 288> kFixedCodes = [] {
    std::array<FixedCode, 288> t{};
    for (int s = 0; s < 288; ++s) {
      const auto [code, length] = s < 144   ? std::pair{0x30 + s, 8}
                                  : s < 256 ? std::pair{0x190 + (s - 144), 9}
                                  : s < 280 ? std::pair{s - 256, 7}
                                            : std::pair{0xC0 + (s - 280), 8};
      uint32_t reversed = 0;
      // bits() sends the lowest bit first, so each code is stored mirrored: symbol 0 has the code
      // 0x30 in 8 bits and is kept as 0x0C.
      for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
      t[static_cast<size_t>(s)] = {static_cast<uint16_t>(reversed), static_cast<uint8_t>(length)};
    }
    return t;
  }();

  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int used_ = 0;
};

// A match of `length` (3..258) bytes at distance 1.
void writeRepeat(BitWriter& w, int length) {
  static constexpr std::array<int, 29> kBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr std::array<int, 29> kExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  // Looks down for the largest base not above `length`, which must be at least 3 or the index
  // would run below zero. Length 20 finds 19 at index 12: symbol 269, then the remainder 1 in two
  // extra bits.
  size_t i = kBase.size() - 1;
  while (kBase[i] > length) --i;
  w.symbol(257 + static_cast<int>(i));
  w.bits(static_cast<uint32_t>(length - kBase[i]), kExtra[i]);
  w.bits(0, 5);  // distance code 0: one byte back
}

// How many bytes from `from` (before `end`) equal `b`, eight at a time.
size_t runLength(const uint8_t* from, const uint8_t* end, uint8_t b) {
  const uint8_t* p = from;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t pattern = 0x0101010101010101ull * b;
    for (; end - p >= 8; p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      // The lowest set bit of the XOR lies in the first byte that differs, as the low byte comes
      // first in memory: a difference in the third byte leaves 16 to 23 zero bits, which divided
      // by 8 is 2.
      if (word != pattern)
        return static_cast<size_t>(p - from) + std::countr_zero(word ^ pattern) / 8;
    }
  }
  while (p < end && *p == b) ++p;
  return static_cast<size_t>(p - from);
}

// Adler-32 over `count` bytes of the value `b`, at once.
void addRunToAdler(uint64_t& a, uint64_t& sum, uint64_t count, uint8_t b) {
  constexpr uint64_t kBase = 65521;
  // The closed form of `count` single steps; it needs the old `a`, so `sum` goes first. From a = 1
  // and sum = 0, three bytes of 2 give sum = 3 * 1 + 2 * 6 = 15 and a = 7.
  sum = (sum + count % kBase * a + b * (count * (count + 1) / 2 % kBase)) % kBase;
  a = (a + count % kBase * b) % kBase;
}

void putBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
  // The length counts the data alone, while the checksum covers the type and the data.
  putBig32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBig32(out, crc32Of(std::span(out).subspan(typeAt)));
}

}  // namespace

uint32_t crc32Of(std::span<const uint8_t> bytes, uint32_t crc) {
  // Inverting on the way in and out lets a result be passed back as `crc` to go on with the next
  // piece.
  crc = ~crc;
  for (uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t adler32Of(std::span<const uint8_t> bytes, uint32_t adler) {
  constexpr uint32_t kBase = 65521;
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  // 5552 bytes is the most that cannot overflow 32 bits between reductions.
  for (size_t i = 0; i < bytes.size();) {
    const size_t end = std::min(bytes.size(), i + 5552);
    for (; i < end; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= kBase;
    b %= kBase;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> deflateRuns(std::span<const uint8_t> raw) {
  std::vector<uint8_t> out;
  deflateRuns(raw, out);
  return out;
}

void deflateRuns(std::span<const uint8_t> raw, std::vector<uint8_t>& out) {
  out.assign({0x78, 0x01});
  BitWriter w(out);
  w.bits(1, 1);  // the last block
  w.bits(1, 2);  // of the fixed codes
  // The checksum goes along run by run.
  uint64_t a = 1, sum = 0;
  const uint8_t* const end = raw.data() + raw.size();
  for (const uint8_t* p = raw.data(); p < end;) {
    const uint8_t b = *p;
    // The first byte of a run goes as a literal, since a match needs a byte behind it to copy. Of
    // 300 equal bytes the other 299 become matches of 258 and 41; a rest of one or two is too
    // short for a match.
    w.symbol(b);
    size_t run = runLength(p + 1, end, b);
    addRunToAdler(a, sum, run + 1, b);
    p += 1 + run;
    while (run >= 3) {
      const size_t n = std::min<size_t>(run, 258);
      writeRepeat(w, static_cast<int>(n));
      run -= n;
    }
    for (; run > 0; --run) w.symbol(b);
  }
  w.symbol(256);  // end of block
  // The checksum must start on a whole byte, after the bits still held by the writer.
  w.flush();
  putBig32(out, static_cast<uint32_t>(sum << 16 | a));
}

namespace {

// The rows as PNG's image data wants them: each after its filter byte.
void filterRows(const IndexedImage& image, std::vector<uint8_t>& rows) {
  const auto width = static_cast<size_t>(image.width);
  const auto height = static_cast<size_t>(image.height);
  rows.resize(height * (width + 1));
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + y * (width + 1);
    row[0] = 0;  // filter type 0 (none)
    std::memcpy(row + 1, image.pixels.data() + y * width, width);
  }
}

void putPngFile(std::vector<uint8_t>& out, const IndexedImage& image,
                std::span<const uint8_t> zlibStream) {
  out.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  std::vector<uint8_t> header;
  putBig32(header, static_cast<uint32_t>(image.width));
  putBig32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, filters, no interlace
  putChunk(out, "IHDR", header);
  putChunk(out, "PLTE", image.palette);
  putChunk(out, "IDAT", zlibStream);
  putChunk(out, "IEND", {});
}

}  // namespace

const std::vector<uint8_t>& PngEncoder::encode(const IndexedImage& image) {
  filterRows(image, rows_);
  deflateRuns(rows_, idat_);
  putPngFile(out_, image, idat_);
  return out_;
}

std::vector<uint8_t> encodeIndexedPng(const IndexedImage& image) {
  PngEncoder encoder;
  // Copied out, as the encoder and its buffer end with this function.
  return encoder.encode(image);
}

bool writeEncodedPng(const std::string& path, const IndexedImage& image, std::string& error) {
  const std::vector<uint8_t> bytes = encodeIndexedPng(image);
  error = writeWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return error.empty();
}

}  // namespace vs
