// 8-bit indexed PNG pictures of the screen. PngEncoder compresses with zlib,
// its state kept from one picture to the next, matching runs only (the
// screens are wide fields of one colour); a build without zlib (the web build
// of the runner) deflates the rows as runs itself: each byte, then its
// repeats as matches one byte back, in deflate's fixed codes. Both decode
// with any PNG reader to the same pixels and palette. The PNG checksums, and
// the zlib ones for the build without it, are computed here.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runner/screen_dump.h"

namespace vs {

uint32_t crc32Of(std::span<const uint8_t> bytes, uint32_t crc = 0);
uint32_t adler32Of(std::span<const uint8_t> bytes, uint32_t adler = 1);

// A zlib stream of `raw`, in one block of the fixed codes.
std::vector<uint8_t> deflateRuns(std::span<const uint8_t> raw);

// Encodes one picture after another, keeping its buffers and compressor.
class PngEncoder {
 public:
  PngEncoder();
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // The whole PNG file of `image` into bytes(). False, with `error` set, if
  // the compressor could not run (no memory for it).
  bool encode(const IndexedImage& image, std::string& error);
  const std::vector<uint8_t>& bytes() const { return out_; }

 private:
  struct Compressor;
  std::unique_ptr<Compressor> zip_;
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
