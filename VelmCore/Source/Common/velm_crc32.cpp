#include "velm_crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The table path: sixteen bytes per step, then byte by byte. c is the inverted register.
uint32_t TableCRC(uint32_t c, const unsigned char* bytes, size_t length) {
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
  return c;
}

#if defined(__x86_64__)

// Carry-less multiplication folding (the method of Intel's paper on CRC computation with
// PCLMULQDQ): four 128-bit lanes are folded 64 bytes at a time, then into one lane, then
// reduced to 32 bits with a Barrett step. length is a multiple of 16, at least 64.
// Constants are powers of x modulo the polynomial, bit-reflected.
#define VELM_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

VELM_FOLD_TARGET inline __m128i Load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// lane times the two halves of k, added to the next 16 bytes.
VELM_FOLD_TARGET inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

VELM_FOLD_TARGET uint32_t FoldCRC(uint32_t c, const unsigned char* p, size_t length) {
  const __m128i kFold4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i kFold1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i kFold32 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i kBarrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i kMask32 = _mm_set_epi32(0, 0, 0, -1);

  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  p += 64;
  length -= 64;
  for (; length >= 64; p += 64, length -= 64) {
    x1 = Fold(x1, kFold4, Load(p));
    x2 = Fold(x2, kFold4, Load(p + 16));
    x3 = Fold(x3, kFold4, Load(p + 32));
    x4 = Fold(x4, kFold4, Load(p + 48));
  }
  x1 = Fold(x1, kFold1, x2);
  x1 = Fold(x1, kFold1, x3);
  x1 = Fold(x1, kFold1, x4);
  for (; length >= 16; p += 16, length -= 16) x1 = Fold(x1, kFold1, Load(p));

  // 128 to 64 bits (appending 32 zero bits), then 64 to 32.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, kFold1, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, kMask32), kFold32, 0x00));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, kMask32), kBarrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, kMask32), kBarrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool HasFolding() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return supported;
}

#endif

}  // namespace

uint32_t velm_crc32(uint32_t crc, const unsigned char* bytes, size_t length) {
  if (bytes == nullptr) return 0;
  if (length == 0) return crc;
  uint32_t c = ~crc;
#if defined(__x86_64__)
  if (length >= 64 && HasFolding()) {
    const size_t folded = length & ~size_t{15};
    c = FoldCRC(c, bytes, folded);
    bytes += folded;
    length -= folded;
  }
#endif
  return ~TableCRC(c, bytes, length);
}

const uint32_t* velm_crc32_table(void) { return kTables[0].data(); }
