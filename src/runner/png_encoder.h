// 8-bit indexed PNG pictures of the screen, written without a compression
// library. The rows are deflated as runs: each byte, then its repeats as
// matches one byte back, in deflate's fixed codes. The game's screens are
// wide fields of one colour, so this is small, and several times faster than
// a general compressor (runs are found eight bytes at a time, and the zlib
// checksum is summed a run at a time); any PNG reader decodes it to the same
// pixels and palette. The zlib and PNG checksums are computed here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runner/screen_dump.h"

namespace vs {

uint32_t crc32Of(std::span<const uint8_t> bytes, uint32_t crc = 0);
uint32_t adler32Of(std::span<const uint8_t> bytes, uint32_t adler = 1);

// A zlib stream of `raw`, in one block of the fixed codes (into `out`).
std::vector<uint8_t> deflateRuns(std::span<const uint8_t> raw);
void deflateRuns(std::span<const uint8_t> raw, std::vector<uint8_t>& out);

// Encodes one picture after another, keeping its buffers.
class PngEncoder {
 public:
  // The whole PNG file of `image`, valid until the next call.
  const std::vector<uint8_t>& encode(const IndexedImage& image);

 private:
  std::vector<uint8_t> rows_;  // each row: filter byte 0, then the colour indices
  std::vector<uint8_t> idat_;
  std::vector<uint8_t> out_;
};

// The whole file's bytes.
std::vector<uint8_t> encodeIndexedPng(const IndexedImage& image);

// Writes the file whole (see runner/output_file.h); false with `error` set
// to the failure's message.
bool writeEncodedPng(const std::string& path, const IndexedImage& image, std::string& error);

}  // namespace vs
