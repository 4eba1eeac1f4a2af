/*
 * Tests velm_crc32 against the published CRC-32 check values, zlib's crc32 and the standard table.
 * Covers empty and null input, every short length at every alignment, large blocks, and split
 * input continued from a running value.
 */
#include "velm_crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace velm_crc32_tests {
namespace {

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

TEST(velm_crc32, MatchesPublishedCheckValues) {
  const struct {
    const char* text;
    uint32_t crc;
  } cases[] = {
      {"123456789", 0xCBF43926u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  // Starting from 0 gives a message's plain CRC; strlen leaves out the terminator.
  for (const auto& c : cases) EXPECT_EQ(velm_crc32(0, Bytes(c.text), std::strlen(c.text)), c.crc) << c.text;
}

TEST(velm_crc32, EmptyInputLeavesTheValueAndNullGivesZero) {
  // Zero length returns the running value unchanged.
  EXPECT_EQ(velm_crc32(0, Bytes(""), 0), 0u);
  EXPECT_EQ(velm_crc32(0x12345678u, Bytes(""), 0), 0x12345678u);
  // A null pointer gives 0, whatever the running value and the length.
  EXPECT_EQ(velm_crc32(0x12345678u, nullptr, 10), 0u);
}

TEST(velm_crc32, TableIsTheStandardOne) {
  const uint32_t* table = velm_crc32_table();
  // Spot checks of the reflected table: entry 0 is 0, and entry 128 is the reflected polynomial
  // itself.
  EXPECT_EQ(table[0], 0u);
  EXPECT_EQ(table[1], 0x77073096u);
  EXPECT_EQ(table[128], 0xEDB88320u);
  EXPECT_EQ(table[255], 0x2D02EF8Du);
}

// Every length from 0 to 100 (all tail sizes of the sliced loop), at every alignment, and
// a few large blocks agree with zlib, also when continued from a running value.
TEST(velm_crc32, AgreesWithZlibOnRandomData) {
  std::mt19937 random(2024);
  // One mebibyte of seeded random bytes serves every case.
  std::vector<unsigned char> bytes(1 << 20);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  // Offsets 0 to 3 start the data at each alignment modulo 4.
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t length = 0; length <= 100; ++length) {
      const unsigned char* p = bytes.data() + offset;
      ASSERT_EQ(velm_crc32(0, p, length), crc32(0, p, static_cast<uInt>(length))) << offset << "/" << length;
      // A nonzero running value shows the function continues a CRC exactly as zlib's does.
      ASSERT_EQ(velm_crc32(0xA5A5A5A5u, p, length), crc32(0xA5A5A5A5u, p, static_cast<uInt>(length)));
    }
  }
  for (size_t length : {4096u, 65535u, 1u << 20}) {
    EXPECT_EQ(velm_crc32(0, bytes.data(), length), crc32(0, bytes.data(), static_cast<uInt>(length)));
  }
}

TEST(velm_crc32, SplitInputEqualsWhole) {
  std::vector<unsigned char> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 31 + 7);
  const uint32_t whole = velm_crc32(0, bytes.data(), bytes.size());
  // For each split, the CRC of the first part, passed in as the running value, must continue over
  // the rest to the CRC of the whole.
  for (size_t split : {1u, 15u, 16u, 17u, 500u, 999u}) {
    const uint32_t first = velm_crc32(0, bytes.data(), split);
    EXPECT_EQ(velm_crc32(first, bytes.data() + split, bytes.size() - split), whole) << split;
  }
}

}  // namespace
}  // namespace velm_crc32_tests
