#include "Base/MD5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

std::string Digest(const std::string& message) {
  _MD5 context;
  MD5Open(&context);
  MD5Digest(&context, reinterpret_cast<const unsigned char*>(message.data()), static_cast<uint32_t>(message.size()));
  unsigned char digest[16];
  MD5Close(&context, digest);
  return Hex(digest, 16);
}

std::string OpenSSLDigest(const std::vector<unsigned char>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr), 1);
  return Hex(digest, size);
}

// The test suite of RFC 1321, appendix A.5.
TEST(MD5, MatchesTheReferenceSuite) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Digest(c.message), c.digest) << '"' << c.message << '"';
}

// Lengths around the padding boundaries (55, 56, 63, 64 bytes) and random contents agree
// with an independent implementation.
TEST(MD5, AgreesWithOpenSSLOnRandomData) {
  std::mt19937 random(1321);
  const size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 65537};
  for (size_t length : lengths) {
    std::vector<unsigned char> bytes(length);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    _MD5 context;
    MD5Open(&context);
    MD5Digest(&context, bytes.data(), static_cast<uint32_t>(bytes.size()));
    unsigned char digest[16];
    MD5Close(&context, digest);
    EXPECT_EQ(Hex(digest, 16), OpenSSLDigest(bytes)) << "length " << length;
  }
}

// Feeding a message in pieces of any size gives the digest of the whole.
TEST(MD5, SplitInputEqualsWhole) {
  std::mt19937 random(7);
  std::vector<unsigned char> bytes(3000);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  const std::string whole = OpenSSLDigest(bytes);
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u}) {
    _MD5 context;
    MD5Open(&context);
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const size_t n = std::min(piece, bytes.size() - at);
      MD5Digest(&context, bytes.data() + at, static_cast<uint32_t>(n));
    }
    unsigned char digest[16];
    MD5Close(&context, digest);
    EXPECT_EQ(Hex(digest, 16), whole) << "pieces of " << piece;
  }
}

TEST(MD5, CloseZeroesTheContext) {
  _MD5 context;
  MD5Open(&context);
  MD5Digest(&context, reinterpret_cast<const unsigned char*>("secret"), 6);
  unsigned char digest[16];
  MD5Close(&context, digest);
  const _MD5 zero{};
  EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

// The transform alone: one block of the padded empty message gives the empty digest's state.
TEST(MD5, TransformIsTheCompressionStep) {
  uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  unsigned char block[64] = {0x80};
  MD5Transform(state, block);
  unsigned char digest[16];
  std::memcpy(digest, state, sizeof digest);  // little-endian processor
  EXPECT_EQ(Hex(digest, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
