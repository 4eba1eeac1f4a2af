/*
 * Checks the hash helpers against known values. MD5 is computed from a data object and from raw
 * bytes, and the fast hash is compared with hashbig. CRC-32 is computed from bytes and from
 * strings, where a string is hashed through its UTF-8 bytes and compared with zlib's crc32.
 */
#include "VelmCore/VelmUtilsHash.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "Base/BaseFastHash.h"

namespace velm_utils_hash_tests {
namespace {

// Renders exactly 16 bytes as lowercase hex, high nibble first, the usual way an MD5 digest is
// written.
std::string Hex(const unsigned char* bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

CFRef<CFStringRef> Str(const char* utf8) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8));
}

// These are the MD5 digests of "abc" and of empty input. The data-object entry point and the
// raw-byte entry point must agree on the same bytes.
TEST(VelmUtilsHash, MD5OfDataAndOfRawBytes) {
  unsigned char digest[16];
  CFRef<CFDataRef> abc = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("abc"), 3));
  ASSERT_EQ(VelmUtilsCalculateMD5(abc, digest), 0);
  EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
  CFRef<CFDataRef> empty = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, nullptr, 0));
  ASSERT_EQ(VelmUtilsCalculateMD5(empty, digest), 0);
  EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
  ASSERT_EQ(VelmUtilsCalculateMD5Std("abc", 3, digest), 0);
  EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(VelmUtilsHash, MD5RejectsMissingArguments) {
  unsigned char digest[16];
  // 1005 is the answer for a missing data object, input pointer or digest buffer.
  EXPECT_EQ(VelmUtilsCalculateMD5(nullptr, digest), 1005);
  EXPECT_EQ(VelmUtilsCalculateMD5Std(nullptr, 3, digest), 1005);
  EXPECT_EQ(VelmUtilsCalculateMD5Std("abc", 3, nullptr), 1005);
}

TEST(VelmUtilsHash, FastHashIsGenHash) {
  // The empty-input value and the named string both tie the function to hashbig with seed 0.
  EXPECT_EQ(VelmUtilsFastHash("", 0), 0xdeadbeefu);
  EXPECT_EQ(VelmUtilsFastHash("preset name", 11), hashbig("preset name", 11, 0));
}

TEST(VelmUtilsHash, CRC32OfBytesAndStrings) {
  // 0xCBF43926 is the standard CRC-32 check value for "123456789", and the string form must match
  // the byte form.
  EXPECT_EQ(VelmUtilsCRC32Std(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(VelmUtilsCRC32(0, Str("123456789")), 0xCBF43926u);
  // Continues from the given value.
  const uint32_t first = VelmUtilsCRC32(0, Str("12345"));
  EXPECT_EQ(VelmUtilsCRC32(first, Str("6789")), 0xCBF43926u);
}

TEST(VelmUtilsHash, CRC32OfNullOrEmptyStringIsZero) {
  // Null and empty strings answer 0, not the seed of 7 passed in.
  EXPECT_EQ(VelmUtilsCRC32(7, Str("")), 0u);
  EXPECT_EQ(VelmUtilsCRC32(7, nullptr), 0u);
}

// Strings of any length and any characters: the CRC of their UTF-8 bytes.
TEST(VelmUtilsHash, CRC32CoversWholeUTF8FormOfLongStrings) {
  // Long and multibyte strings make sure the whole UTF-8 form is hashed. For example, 2000
  // three-byte characters make 6000 bytes.
  const std::string cases[] = {
      std::string(5000, 'x'),
      [] {
        std::string s;
        for (int i = 0; i < 2000; ++i) s += "\xE2\x82\xAC";  // three UTF-8 bytes per character
        return s;
      }(),
      "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80",  // two- and four-byte characters
  };
  for (const std::string& text : cases) {
    const uint32_t expected =
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    EXPECT_EQ(VelmUtilsCRC32(0, Str(text.c_str())), expected) << text.size() << " bytes";
  }
}

}  // namespace
}  // namespace velm_utils_hash_tests
