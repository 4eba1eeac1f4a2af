#include "velm_crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 16;

// Table 0 is the standard byte table; table k advances a byte that lies k bytes further
// back, so sixteen bytes are folded into the register with sixteen independent lookups.
using SliceTables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr SliceTables MakeTables() {
  SliceTables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    tables[0][i] = c;
  }
  for (int k = 1; k < kSlices; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t prev = tables[k - 1][i];
      tables[k][i] = (prev >> 8) ^ tables[0][prev & 0xFF];
    }
  }
  return tables;
}

constexpr SliceTables kTables = MakeTables();

inline uint32_t Load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

}  // namespace

uint32_t velm_crc32(uint32_t crc, const unsigned char* bytes, size_t length) {
  if (bytes == nullptr) return 0;
  if (length == 0) return crc;
  uint32_t c = ~crc;
  const auto& t = kTables;
  while (length >= kSlices) {
    const uint32_t w0 = Load32(bytes) ^ c;
    const uint32_t w1 = Load32(bytes + 4);
    const uint32_t w2 = Load32(bytes + 8);
    const uint32_t w3 = Load32(bytes + 12);
    c = t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24] ^
        t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^
        t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^
        t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24];
    bytes += kSlices;
    length -= kSlices;
  }
  while (length-- != 0) c = (c >> 8) ^ t[0][(c ^ *bytes++) & 0xFF];
  return ~c;
}

const uint32_t* velm_crc32_table(void) { return kTables[0].data(); }
