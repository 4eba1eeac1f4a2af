#include "Base/BaseFastHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

const char kFourScore[] = "Four score and seven years ago";

// The self-test values printed by lookup3's own driver.
TEST(BaseFastHash, HashLittleMatchesThePublishedValues) {
  EXPECT_EQ(hashlittle("", 0, 0), 0xdeadbeefu);
  EXPECT_EQ(hashlittle("", 0, 0xdeadbeef), 0xbd5b7ddeu);
  EXPECT_EQ(hashlittle(kFourScore, 30, 0), 0x17770551u);
  EXPECT_EQ(hashlittle(kFourScore, 30, 1), 0xcd628161u);
}

TEST(BaseFastHash, HashLittle2MatchesThePublishedPairs) {
  const struct {
    const char* key;
    size_t length;
    uint32_t c, b;              // seeds
    uint32_t wantC, wantB;      // results
  } cases[] = {
      {"", 0, 0, 0, 0xdeadbeefu, 0xdeadbeefu},
      {"", 0, 0, 0xdeadbeefu, 0xbd5b7ddeu, 0xdeadbeefu},
      {"", 0, 0xdeadbeefu, 0xdeadbeefu, 0x9c093ccdu, 0xbd5b7ddeu},
      {kFourScore, 30, 0, 0, 0x17770551u, 0xce7226e6u},
      {kFourScore, 30, 0, 1, 0xe3607caeu, 0xbd371de4u},
      {kFourScore, 30, 1, 0, 0xcd628161u, 0x6cbea4b3u},
  };
  for (const auto& t : cases) {
    uint32_t c = t.c, b = t.b;
    hashlittle2(t.key, t.length, &c, &b);
    EXPECT_EQ(c, t.wantC) << t.length << " " << t.c << " " << t.b;
    EXPECT_EQ(b, t.wantB) << t.length << " " << t.c << " " << t.b;
  }
}

TEST(BaseFastHash, GenHashIsHashBigWithSeedZero) {
  EXPECT_EQ(GenHash("", 0), 0xdeadbeefu);
  EXPECT_EQ(GenHash(kFourScore, 30), hashbig(kFourScore, 30, 0));
  // Big-endian reading differs from little-endian reading on this processor.
  EXPECT_NE(GenHash(kFourScore, 30), hashlittle(kFourScore, 30, 0));
}

// Packs bytes into words, zero-padding the last one, read little- or big-endian.
std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes, bool big) {
  std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned shift = big ? 24 - 8 * (i % 4) : 8 * (i % 4);
    words[i / 4] |= uint32_t{bytes[i]} << shift;
  }
  return words;
}

// The byte hashes are the word hash over zero-padded words, with the seed corrected for the
// byte length: checks every tail length of both byte orders against hashword.
TEST(BaseFastHash, ByteHashesEqualTheWordHashOverPaddedWords) {
  std::mt19937 random(3);
  for (size_t length = 0; length <= 40; ++length) {
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    const uint32_t seed = random();
    for (bool big : {false, true}) {
      const std::vector<uint32_t> words = Words(bytes, big);
      const uint32_t adjusted = seed + static_cast<uint32_t>(length) - static_cast<uint32_t>(words.size() * 4);
      const uint32_t expected = hashword(words.data(), words.size(), adjusted);
      const uint32_t got = big ? hashbig(bytes.data(), length, seed) : hashlittle(bytes.data(), length, seed);
      EXPECT_EQ(got, expected) << (big ? "hashbig" : "hashlittle") << " length " << length;
    }
  }
}

TEST(BaseFastHash, Hashword2AgreesWithHashwordAndHashlittle2) {
  const uint32_t words[] = {0x01020304u, 0xdeadbeefu, 7u, 0u, 0xffffffffu};
  for (size_t n = 0; n <= 5; ++n) {
    uint32_t c = 99, b = 0;
    hashword2(words, n, &c, &b);
    EXPECT_EQ(c, hashword(words, n, 99)) << n;
    // The same words as little-endian bytes through the byte variant.
    uint32_t c2 = 99, b2 = 0;
    hashlittle2(words, n * 4, &c2, &b2);
    EXPECT_EQ(c2, c) << n;
    EXPECT_EQ(b2, b) << n;
  }
}

TEST(BaseFastHash, ReadsOnlyTheGivenBytes) {
  // The same key at different alignments, followed by different bytes.
  const char a[] = "xkeykeykeyAAAA";
  const char b[] = "keykeykeyBBBB";
  EXPECT_EQ(hashlittle(a + 1, 9, 5), hashlittle(b, 9, 5));
  EXPECT_EQ(hashbig(a + 1, 9, 5), hashbig(b, 9, 5));
}

}  // namespace
