/*
 * Computes MD5 digests over 64-byte blocks. MD5Open sets the start state and a zero bit count.
 * MD5Digest buffers input until a block is full and hands each full block to MD5Transform.
 * MD5Close pads the message, appends its bit length through MD5Digest and writes the state out as
 * the digest. All state lives in the caller's _MD5, so contexts share nothing, and calls must run
 * Open, any number of Digest, then Close; a closed context needs MD5Open again before reuse.
 */
#include "MD5.h"

#include <bit>
#include <cstring>

namespace {

// Reads a 32-bit word stored little-endian, whatever the host order; memcpy allows p to have any
// alignment.
inline uint32_t Load32LE(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// The inverse of Load32LE, used for the bit count and for the digest words.
inline void Store32LE(unsigned char* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, sizeof v);
}

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// One step: a becomes b plus (a + Fn(b,c,d) + x + ac) rotated left by s. Callers pass the words in
// a rotated order so the steps update a, then d, c and b in turn.
template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac) {
  a += x + ac;  // independent of the previous step's result
  a += Fn(b, c, d);
  a = std::rotl(a, s) + b;
}

// G's two terms never share a bit, so they may be added one at a time, which shortens the
// chain through b (the previous step's result).
template <>
inline void Step<G>(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac) {
  a += x + ac;
  a += c & ~d;
  a += b & d;
  a = std::rotl(a, s) + b;
}

// One 0x80 byte then zeros; MD5Close feeds up to 64 bytes of it.
const unsigned char kPadding[64] = {0x80};

}  // namespace

// A fresh context: zero bits counted and the standard start words.
void MD5Open(_MD5* context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301u;
  context->state[1] = 0xefcdab89u;
  context->state[2] = 0x98badcfeu;
  context->state[3] = 0x10325476u;
}

// x holds the block as sixteen little-endian words, and each round of sixteen steps reads them in
// its own order. The working copies a..d start from state and are added back at the end.
void MD5Transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = Load32LE(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  Step<F>(a, b, c, d, x[0], 7, 0xd76aa478u);
  Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756u);
  Step<F>(c, d, a, b, x[2], 17, 0x242070dbu);
  Step<F>(b, c, d, a, x[3], 22, 0xc1bdceeeu);
  Step<F>(a, b, c, d, x[4], 7, 0xf57c0fafu);
  Step<F>(d, a, b, c, x[5], 12, 0x4787c62au);
  Step<F>(c, d, a, b, x[6], 17, 0xa8304613u);
  Step<F>(b, c, d, a, x[7], 22, 0xfd469501u);
  Step<F>(a, b, c, d, x[8], 7, 0x698098d8u);
  Step<F>(d, a, b, c, x[9], 12, 0x8b44f7afu);
  Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1u);
  Step<F>(b, c, d, a, x[11], 22, 0x895cd7beu);
  Step<F>(a, b, c, d, x[12], 7, 0x6b901122u);
  Step<F>(d, a, b, c, x[13], 12, 0xfd987193u);
  Step<F>(c, d, a, b, x[14], 17, 0xa679438eu);
  Step<F>(b, c, d, a, x[15], 22, 0x49b40821u);

  Step<G>(a, b, c, d, x[1], 5, 0xf61e2562u);
  Step<G>(d, a, b, c, x[6], 9, 0xc040b340u);
  Step<G>(c, d, a, b, x[11], 14, 0x265e5a51u);
  Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aau);
  Step<G>(a, b, c, d, x[5], 5, 0xd62f105du);
  Step<G>(d, a, b, c, x[10], 9, 0x02441453u);
  Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681u);
  Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8u);
  Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6u);
  Step<G>(d, a, b, c, x[14], 9, 0xc33707d6u);
  Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87u);
  Step<G>(b, c, d, a, x[8], 20, 0x455a14edu);
  Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905u);
  Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8u);
  Step<G>(c, d, a, b, x[7], 14, 0x676f02d9u);
  Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8au);

  Step<H>(a, b, c, d, x[5], 4, 0xfffa3942u);
  Step<H>(d, a, b, c, x[8], 11, 0x8771f681u);
  Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122u);
  Step<H>(b, c, d, a, x[14], 23, 0xfde5380cu);
  Step<H>(a, b, c, d, x[1], 4, 0xa4beea44u);
  Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9u);
  Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60u);
  Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70u);
  Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6u);
  Step<H>(d, a, b, c, x[0], 11, 0xeaa127fau);
  Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085u);
  Step<H>(b, c, d, a, x[6], 23, 0x04881d05u);
  Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039u);
  Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5u);
  Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8u);
  Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665u);

  Step<I>(a, b, c, d, x[0], 6, 0xf4292244u);
  Step<I>(d, a, b, c, x[7], 10, 0x432aff97u);
  Step<I>(c, d, a, b, x[14], 15, 0xab9423a7u);
  Step<I>(b, c, d, a, x[5], 21, 0xfc93a039u);
  Step<I>(a, b, c, d, x[12], 6, 0x655b59c3u);
  Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92u);
  Step<I>(c, d, a, b, x[10], 15, 0xffeff47du);
  Step<I>(b, c, d, a, x[1], 21, 0x85845dd1u);
  Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4fu);
  Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0u);
  Step<I>(c, d, a, b, x[6], 15, 0xa3014314u);
  Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1u);
  Step<I>(a, b, c, d, x[4], 6, 0xf7537e82u);
  Step<I>(d, a, b, c, x[11], 10, 0xbd3af235u);
  Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bbu);
  Step<I>(b, c, d, a, x[9], 21, 0xeb86d391u);

  // Adding rather than replacing ties each block's result to every block before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

// count is the total in bits, 64 bits over two words. index is the number of bytes already waiting
// in buffer, taken from the count before it grows: after 100 bytes count[0] is 800, and (800 >> 3)
// & 0x3F is 36.
void MD5Digest(_MD5* context, const unsigned char* bytes, uint32_t length) {
  if (length == 0) return;
  size_t index = (context->count[0] >> 3) & 0x3F;
  // length << 3 loses the top three bits of length, so they are added to count[1] through length
  // >> 29; a carry out of the low word shows as the sum wrapping below the added value.
  const uint32_t bitsLow = length << 3;
  context->count[0] += bitsLow;
  if (context->count[0] < bitsLow) ++context->count[1];
  context->count[1] += length >> 29;

  size_t remaining = length;
  const size_t room = 64 - index;
  // Waiting bytes are topped up to a whole block first; when the new bytes cannot fill it they are
  // only buffered.
  if (index != 0) {
    if (remaining < room) {
      std::memcpy(context->buffer + index, bytes, remaining);
      return;
    }
    std::memcpy(context->buffer + index, bytes, room);
    MD5Transform(context->state, context->buffer);
    bytes += room;
    remaining -= room;
  }
  // Whole blocks are compressed straight from the caller's bytes without copying; a tail under 64
  // bytes waits in buffer for the next call.
  for (; remaining >= 64; bytes += 64, remaining -= 64) MD5Transform(context->state, bytes);
  if (remaining != 0) std::memcpy(context->buffer, bytes, remaining);
}

// The bit count is saved before padding, because the padding calls to MD5Digest raise it.
void MD5Close(_MD5* context, unsigned char digest[16]) {
  unsigned char bits[8];
  Store32LE(bits, context->count[0]);
  Store32LE(bits + 4, context->count[1]);
  const uint32_t index = (context->count[0] >> 3) & 0x3F;
  // Padding brings the byte count to 56 mod 64 so that the 8 length bytes end a block: index 10
  // pads 46 bytes, index 56 pads 64, and index 60 pads 60 (60 + 60 + 8 = 128).
  const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
  MD5Digest(context, kPadding, padLength);
  MD5Digest(context, bits, 8);
  // The digest is the four state words, each little-endian, state[0] first.
  for (int i = 0; i < 4; ++i) Store32LE(digest + 4 * i, context->state[i]);
  // Nothing of the message stays behind in the caller's context.
  std::memset(context, 0, sizeof *context);
}
