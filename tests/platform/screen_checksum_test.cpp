// The screen checksum (64-bit FNV-1a) takes black stretches many bytes at a
// time: its value must stay that of the plain byte-by-byte fold, since
// recorded runs carry it.
#include "runs/screen_checksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace vs {
namespace {

uint64_t byteByByte(const std::vector<uint8_t>& bytes, uint64_t h = 0xcbf29ce484222325ull) {
  for (const uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

TEST(ScreenChecksum, KnownValues) {
  ScreenHash empty;
  EXPECT_EQ(empty.value(), 0xcbf29ce484222325ull);
  ScreenHash a;
  a.add("a", 1);
  EXPECT_EQ(a.value(), 0xaf63dc4c8601ec8cull);
  ScreenHash foobar;
  foobar.add("foobar", 6);
  EXPECT_EQ(foobar.value(), 0x85944171f73967e8ull);
}

// Buffers of zeros and other bytes in every arrangement the fast paths tell
// apart: whole 64-byte blocks of zeros, zero words in a block that is not,
// stray bytes next to a zero stretch, and the tail after the last block; each
// also at an odd start in memory.
TEST(ScreenChecksum, SameAsByteByByte) {
  std::mt19937 random(7);
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  for (const size_t n : {0u, 1u, 7u, 8u, 63u, 64u, 65u, 127u, 128u, 200u})
    cases.push_back({"zeros " + std::to_string(n), std::vector<uint8_t>(n, 0)});
  std::vector<uint8_t> busy(4096);
  for (uint8_t& b : busy) b = static_cast<uint8_t>(random());
  cases.push_back({"random", busy});
  std::vector<uint8_t> sparse(640 * 480, 0);
  for (int i = 0; i < 3000; ++i) sparse[random() % sparse.size()] = static_cast<uint8_t>(random());
  cases.push_back({"sparse screen", sparse});
  for (const size_t at : {0u, 7u, 8u, 63u, 64u, 100u, 191u}) {
    std::vector<uint8_t> one(257, 0);
    one[at] = 0x5a;
    cases.push_back({"one byte at " + std::to_string(at), one});
  }
  std::vector<uint8_t> words(512, 0);
  for (size_t i = 0; i < words.size(); i += 24) words[i] = 1;  // every third word not zero
  cases.push_back({"zero and other words mixed", words});
  std::vector<uint8_t> runs(4096);
  for (size_t i = 0; i < runs.size();) {
    const size_t length = 1 + random() % 150;
    const uint8_t value = random() % 2 == 0 ? 0 : static_cast<uint8_t>(random());
    for (size_t j = 0; j < length && i < runs.size(); ++j, ++i) runs[i] = value;
  }
  cases.push_back({"runs of all lengths", runs});

  for (const Case& c : cases) {
    for (const size_t offset : {0u, 3u}) {
      std::vector<uint8_t> memory(offset + c.bytes.size() + 1);
      std::copy(c.bytes.begin(), c.bytes.end(),
                memory.begin() + static_cast<std::ptrdiff_t>(offset));
      ScreenHash h;
      h.add(memory.data() + offset, c.bytes.size());
      EXPECT_EQ(h.value(), byteByByte(c.bytes)) << c.name << ", offset " << offset;
    }
  }
}

TEST(ScreenChecksum, PiecesFoldAsTheWhole) {
  std::vector<uint8_t> bytes(1000, 0);
  bytes[10] = 3;
  bytes[700] = 9;
  ScreenHash h;
  h.add(bytes.data(), 37);
  h.add(bytes.data() + 37, 500);
  h.add(bytes.data() + 537, bytes.size() - 537);
  EXPECT_EQ(h.value(), byteByByte(bytes));
}

}  // namespace
}  // namespace vs
