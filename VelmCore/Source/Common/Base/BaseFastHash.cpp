#include "BaseFastHash.h"

#include <bit>

namespace {

constexpr uint32_t kSeed = 0xdeadbeefu;

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= c; a ^= std::rotl(c, 4);  c += b;
  b -= a; b ^= std::rotl(a, 6);  a += c;
  c -= b; c ^= std::rotl(b, 8);  b += a;
  a -= c; a ^= std::rotl(c, 16); c += b;
  b -= a; b ^= std::rotl(a, 19); a += c;
  c -= b; c ^= std::rotl(b, 4);  b += a;
}

inline void Final(uint32_t& a, uint32_t& b, uint32_t& c) {
  c ^= b; c -= std::rotl(b, 14);
  a ^= c; a -= std::rotl(c, 11);
  b ^= a; b -= std::rotl(a, 25);
  c ^= b; c -= std::rotl(b, 16);
  a ^= c; a -= std::rotl(c, 4);
  b ^= a; b -= std::rotl(a, 14);
  c ^= b; c -= std::rotl(b, 24);
}

// Shared by hashword and hashword2: a, b, c arrive seeded; an empty key skips the final mix.
void HashWords(const uint32_t* k, size_t length, uint32_t& a, uint32_t& b, uint32_t& c) {
  while (length > 3) {
    a += k[0];
    b += k[1];
    c += k[2];
    Mix(a, b, c);
    length -= 3;
    k += 3;
  }
  switch (length) {
    case 3: c += k[2]; [[fallthrough]];
    case 2: b += k[1]; [[fallthrough]];
    case 1: a += k[0]; break;
    case 0: return;
  }
  Final(a, b, c);
}

// Reads up to four bytes as one word, the missing high (little) or low (big) bytes zero.
template <bool kBig>
inline uint32_t Word(const uint8_t* p, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t byte = p[i];
    v |= kBig ? byte << (24 - 8 * i) : byte << (8 * i);
  }
  return v;
}

// Shared by the byte hashes: 12 bytes per round; the last 1 to 12 bytes are added as words
// zero-padded at the end, and an empty tail skips the final mix.
template <bool kBig>
void HashBytes(const uint8_t* k, size_t length, uint32_t& a, uint32_t& b, uint32_t& c) {
  while (length > 12) {
    a += Word<kBig>(k, 4);
    b += Word<kBig>(k + 4, 4);
    c += Word<kBig>(k + 8, 4);
    Mix(a, b, c);
    length -= 12;
    k += 12;
  }
  if (length == 0) return;
  a += Word<kBig>(k, length < 4 ? length : 4);
  if (length > 4) b += Word<kBig>(k + 4, length < 8 ? length - 4 : 4);
  if (length > 8) c += Word<kBig>(k + 8, length - 8);
  Final(a, b, c);
}

}  // namespace

uint32_t hashword(const uint32_t* k, size_t length, uint32_t initval) {
  uint32_t a, b, c;
  a = b = c = kSeed + (static_cast<uint32_t>(length) << 2) + initval;
  HashWords(k, length, a, b, c);
  return c;
}

void hashword2(const uint32_t* k, size_t length, uint32_t* pc, uint32_t* pb) {
  uint32_t a, b, c;
  a = b = c = kSeed + static_cast<uint32_t>(length << 2) + *pc;
  c += *pb;
  HashWords(k, length, a, b, c);
  *pc = c;
  *pb = b;
}

uint32_t hashlittle(const void* key, size_t length, uint32_t initval) {
  uint32_t a, b, c;
  a = b = c = kSeed + static_cast<uint32_t>(length) + initval;
  HashBytes<false>(static_cast<const uint8_t*>(key), length, a, b, c);
  return c;
}

void hashlittle2(const void* key, size_t length, uint32_t* pc, uint32_t* pb) {
  uint32_t a, b, c;
  a = b = c = kSeed + static_cast<uint32_t>(length) + *pc;
  c += *pb;
  HashBytes<false>(static_cast<const uint8_t*>(key), length, a, b, c);
  *pc = c;
  *pb = b;
}

uint32_t hashbig(const void* key, size_t length, uint32_t initval) {
  uint32_t a, b, c;
  a = b = c = kSeed + static_cast<uint32_t>(length) + initval;
  HashBytes<true>(static_cast<const uint8_t*>(key), length, a, b, c);
  return c;
}

uint32_t GenHash(const void* key, size_t length) { return hashbig(key, length, 0); }
