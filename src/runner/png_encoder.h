// An 8-bit indexed PNG written without a compression library, for builds
// that have none (the web build of the runner). The rows are deflated as
// runs: each byte, then its repeats as matches one byte back, in deflate's
// fixed codes. That is small for the game's screens (wide fields of one
// colour) and decodes with any PNG reader to the same pixels and palette.
// The zlib and PNG checksums are computed here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runner/screen_dump.h"

namespace vs {

uint32_t crc32Of(std::span<const uint8_t> bytes, uint32_t crc = 0);
uint32_t adler32Of(std::span<const uint8_t> bytes, uint32_t adler = 1);

// A zlib stream of `raw`, in one block of the fixed codes.
std::vector<uint8_t> deflateRuns(std::span<const uint8_t> raw);

// The whole file's bytes.
std::vector<uint8_t> encodeIndexedPng(const IndexedImage& image);

bool writeEncodedPng(const std::string& path, const IndexedImage& image, std::string& error);

}  // namespace vs
