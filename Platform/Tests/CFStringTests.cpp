/*
 * Exercises CFString creation, encoding conversion, numeric parsing, mutation, hashing, searching,
 * splitting and file-system names against fixed expectations. Make, Make16 and Mutable build
 * strings from UTF-8, from raw UTF-16 units or as mutable copies. Units and Text read a string
 * back as UTF-16 units or UTF-8, so results compare as std::u16string or std::string. Most tests
 * are driven by tables of cases. ConvertInRounds calls CFStringGetBytes the way an incremental
 * caller does. One test compiles a decimal-comma locale under the test root and switches
 * LC_NUMERIC to it, restoring "C" at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestRoot.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstring>
#include <string>
#include <vector>

namespace cf_string_tests {
namespace {

using Str = CFRef<CFStringRef>;
using MStr = CFRef<CFMutableStringRef>;

// Adopt takes the +1 reference from the Create call, so the Str releases it exactly once.
Str Make(const char* utf8) { return Str::Adopt(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8)); }
// char16_t and UniChar are both 16-bit, so the units pass through the cast unchanged; lone
// surrogates reach CFString as given, which the loss-byte tests rely on.
Str Make16(const std::u16string& chars) {
  return Str::Adopt(CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(chars.data()),
                                                 static_cast<CFIndex>(chars.size())));
}
// A maxLength of 0 gives the copy no capacity limit; the temporary from Make is released after the
// copy is taken.
MStr Mutable(const char* utf8) { return MStr::Adopt(CFStringCreateMutableCopy(nullptr, 0, Make(utf8))); }

// Pre-sizes the result to the string's length and copies the whole range into it, one char16_t per
// UTF-16 unit.
std::u16string Units(CFStringRef str) {
  std::u16string out(static_cast<size_t>(CFStringGetLength(str)), u'\0');
  CFStringGetCharacters(str, CFRangeMake(0, CFStringGetLength(str)), reinterpret_cast<UniChar*>(out.data()));
  return out;
}

// Reserves the worst-case UTF-8 size plus a terminator, then trims at the first NUL; the string
// must be non-null.
std::string Text(CFStringRef str) {
  std::string out(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(str), kCFStringEncodingUTF8)) + 1, '\0');
  EXPECT_TRUE(CFStringGetCString(str, out.data(), static_cast<CFIndex>(out.size()), kCFStringEncodingUTF8));
  out.resize(std::strlen(out.c_str()));
  return out;
}

// 'a', the pair, 'b' and é take 1 + 2 + 1 + 1 = 5 units. Substring (1,2) is exactly the pair,
// while (4,2) would reach unit 6 of 5 and returns null. "b" is found at 3 because the pair
// occupies two indices.
TEST(CFString, IndicesCountUTF16UnitsAcrossSurrogatePairs) {
  Str str = Make("a\xF0\x9F\x98\x80" "b\xC3\xA9");  // a, U+1F600, b, é
  ASSERT_TRUE(str);
  EXPECT_EQ(CFStringGetLength(str), 5);
  const UniChar expected[] = {u'a', 0xD83D, 0xDE00, u'b', 0xE9};
  for (CFIndex i = 0; i < 5; ++i) EXPECT_EQ(CFStringGetCharacterAtIndex(str, i), expected[i]) << i;
  Str pair = Str::Adopt(CFStringCreateWithSubstring(nullptr, str, CFRangeMake(1, 2)));
  EXPECT_EQ(Text(pair), "\xF0\x9F\x98\x80");
  EXPECT_EQ(CFStringCreateWithSubstring(nullptr, str, CFRangeMake(4, 2)), nullptr);
  CFRange found = CFStringFind(str, CFSTR("b"), 0);
  EXPECT_EQ(found.location, 3);
  EXPECT_EQ(found.length, 1);
}

// One decoding row. external is the isExternalRepresentation argument. When valid is false the
// create must return null, and expected is compared only for valid rows.
struct BytesCase {
  const char* name;
  std::string bytes;
  CFStringEncoding encoding;
  bool external;
  bool valid;
  std::u16string expected;
};

// In external mode a UTF-8 BOM is dropped, and BOM-less UTF-16 is read big-endian. Otherwise
// BOM-less UTF-16 is read in host order, so bytes 41 00 give 'A' on a little-endian host. The
// explicit BE encoding keeps FEFF as a character. Three bytes of UTF-16 are rejected as an odd
// length.
TEST(CFString, CreateWithBytesDecodesOrRejects) {
  const BytesCase cases[] = {
      {"utf8 four bytes", "x\xF0\x9F\x98\x80", kCFStringEncodingUTF8, false, true, u"x\U0001F600"},
      {"utf8 two bytes", "\xC3\xA9", kCFStringEncodingUTF8, false, true, u"\u00E9"},
      {"utf8 empty", "", kCFStringEncodingUTF8, false, true, u""},
      {"utf8 overlong slash", "\xC0\xAF", kCFStringEncodingUTF8, false, false, u""},
      {"utf8 overlong nul", "\xE0\x80\x80", kCFStringEncodingUTF8, false, false, u""},
      {"utf8 overlong four", "\xF0\x80\x80\xAF", kCFStringEncodingUTF8, false, false, u""},
      {"utf8 surrogate", "\xED\xA0\x80", kCFStringEncodingUTF8, false, false, u""},
      {"utf8 beyond 10FFFF", "\xF4\x90\x80\x80", kCFStringEncodingUTF8, false, false, u""},
      {"utf8 truncated", "ab\xE2\x82", kCFStringEncodingUTF8, false, false, u""},
      {"utf8 lone continuation", "\x80", kCFStringEncodingUTF8, false, false, u""},
      {"utf8 five-byte lead", "\xF8\x88\x80\x80\x80", kCFStringEncodingUTF8, false, false, u""},
      {"utf8 bad continuation", "\xC3(", kCFStringEncodingUTF8, false, false, u""},
      {"utf8 external drops BOM", "\xEF\xBB\xBFok", kCFStringEncodingUTF8, true, true, u"ok"},
      {"ascii", "plain", kCFStringEncodingASCII, false, true, u"plain"},
      {"ascii high byte", "caf\xE9", kCFStringEncodingASCII, false, false, u""},
      {"latin1", "caf\xE9", kCFStringEncodingISOLatin1, false, true, u"caf\u00E9"},
      {"windows latin1 euro", "\x80", kCFStringEncodingWindowsLatin1, false, true, u"\u20AC"},
      {"mac roman e acute", "\x8E", kCFStringEncodingMacRoman, false, true, u"\u00E9"},
      {"utf16 BOM big", std::string("\xFE\xFF\x00\x41\xD8\x3D\xDE\x00", 8), kCFStringEncodingUTF16, false, true,
       u"A\U0001F600"},
      {"utf16 BOM little", std::string("\xFF\xFE\x41\x00", 4), kCFStringEncodingUTF16, false, true, u"A"},
      {"utf16 no BOM host order", std::string("\x41\x00", 2), kCFStringEncodingUTF16, false, true, u"A"},
      {"utf16 no BOM external big", std::string("\x00\x41", 2), kCFStringEncodingUTF16, true, true, u"A"},
      {"utf16 odd length", std::string("\x41\x00\x42", 3), kCFStringEncodingUTF16, false, false, u""},
      {"utf16BE keeps FEFF", std::string("\xFE\xFF\x00\x41", 4), kCFStringEncodingUTF16BE, false, true, u"\uFEFFA"},
      {"utf16LE", std::string("\x41\x00\xE9\x00", 4), kCFStringEncodingUTF16LE, false, true, u"A\u00E9"},
      {"utf16 lone surrogate kept", std::string("\x00\xD8", 2), kCFStringEncodingUTF16LE, false, true, u"\xD800"},
      {"utf32 BOM big", std::string("\x00\x00\xFE\xFF\x00\x01\xF6\x00", 8), kCFStringEncodingUTF32, false, true,
       u"\U0001F600"},
      {"utf32LE", std::string("\x41\x00\x00\x00", 4), kCFStringEncodingUTF32LE, false, true, u"A"},
      {"utf32BE beyond range", std::string("\x00\x11\x00\x00", 4), kCFStringEncodingUTF32BE, false, false, u""},
      {"utf32BE surrogate", std::string("\x00\x00\xD8\x00", 4), kCFStringEncodingUTF32BE, false, false, u""},
      {"unknown encoding", "x", kCFStringEncodingNextStepLatin, false, false, u""},
  };
  for (const BytesCase& c : cases) {
    Str str = Str::Adopt(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(c.bytes.data()),
                                                 static_cast<CFIndex>(c.bytes.size()), c.encoding, c.external));
    // ASSERT stops at the first wrong outcome, because a null string cannot be read by Units.
    ASSERT_EQ(static_cast<bool>(str), c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(Units(str), c.expected) << c.name;
    }
  }
  // A lead byte with no continuation fails the whole create.
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xC3", kCFStringEncodingUTF8), nullptr);
}

// One encoding row. A lossByte of 0 means no substitution, so conversion stops at the first
// character the encoding cannot hold. converted counts UTF-16 units consumed, and bytes is the
// expected output.
struct GetBytesCase {
  const char* name;
  std::u16string chars;
  CFStringEncoding encoding;
  UInt8 lossByte;
  CFIndex maxBufLen;
  CFIndex converted;
  std::string bytes;
};

// Conversion proceeds whole characters at a time. With 5 bytes, "ab" uses 2 and the pair would
// need 4 more, so 2 units convert. With 6 bytes the pair fits and 4 units convert. With two
// characters of three bytes each, 5 bytes hold only the first.
TEST(CFString, GetBytesConvertsWholeCharactersWithLossByte) {
  const GetBytesCase cases[] = {
      {"lone high to loss byte", u"a\xD800" u"b", kCFStringEncodingUTF8, '*', 100, 3, "a*b"},
      {"lone low to loss byte", u"\xDC00", kCFStringEncodingUTF8, '*', 100, 1, "*"},
      {"no loss byte stops", u"a\xD800" u"b", kCFStringEncodingUTF8, 0, 100, 1, "a"},
      {"pair is converted whole", u"a\U0001F600", kCFStringEncodingUTF8, '*', 100, 3, "a\xF0\x9F\x98\x80"},
      {"buffer full before pair", u"ab\U0001F600" u"c", kCFStringEncodingUTF8, '*', 5, 2, "ab"},
      {"buffer exactly fits pair", u"ab\U0001F600" u"c", kCFStringEncodingUTF8, '*', 6, 4, "ab\xF0\x9F\x98\x80"},
      {"buffer full before 3-byte char", u"\u20AC\u20AC", kCFStringEncodingUTF8, '*', 5, 1, "\xE2\x82\xAC"},
      {"ascii loss", u"caf\u00E9", kCFStringEncodingASCII, '?', 100, 4, "caf?"},
      {"latin1", u"caf\u00E9\u20AC", kCFStringEncodingISOLatin1, '?', 100, 5, "caf\xE9?"},
      {"utf16LE", u"A\U0001F600", kCFStringEncodingUTF16LE, 0, 100, 3, std::string("A\0\x3D\xD8\x00\xDE", 6)},
      {"utf16BE", u"A", kCFStringEncodingUTF16BE, 0, 100, 1, std::string("\0A", 2)},
      {"utf32BE pair", u"\U0001F600", kCFStringEncodingUTF32BE, 0, 100, 2, std::string("\0\x01\xF6\x00", 4)},
  };
  for (const GetBytesCase& c : cases) {
    Str str = Make16(c.chars);
    std::string buffer(static_cast<size_t>(c.maxBufLen), '\xEE');
    // Preset to -1, so the ASSERT catches a call that never reports the byte count before the
    // count is used in substr.
    CFIndex used = -1;
    const CFIndex converted =
        CFStringGetBytes(str, CFRangeMake(0, CFStringGetLength(str)), c.encoding, c.lossByte, false,
                         reinterpret_cast<UInt8*>(buffer.data()), c.maxBufLen, &used);
    EXPECT_EQ(converted, c.converted) << c.name;
    ASSERT_GE(used, 0) << c.name;
    EXPECT_EQ(buffer.substr(0, static_cast<size_t>(used)), c.bytes) << c.name;
    // Without a buffer the same call only measures.
    if (c.maxBufLen == 100) {
      CFIndex measured = -1;
      EXPECT_EQ(CFStringGetBytes(str, CFRangeMake(0, CFStringGetLength(str)), c.encoding, c.lossByte, false,
                                 nullptr, 0, &measured),
                c.converted)
          << c.name;
      EXPECT_EQ(measured, used) << c.name;
    }
  }
}

// Converts in rounds the way a caller with a growing buffer does: the first round takes
// what fits in 5 bytes, the next ones get three bytes per remaining character.
std::string ConvertInRounds(CFStringRef str) {
  // room for later rounds is 3 bytes per remaining unit plus 1; a pair is two units needing 4
  // bytes, so a round after the first never runs short. In the first row, round one takes "abcd"
  // (4 units); then room = 3 × 5 + 1 = 16 covers the pair and "xyz".
  std::string out;
  CFIndex done = 0;
  CFIndex room = 5;
  const CFIndex length = CFStringGetLength(str);
  while (done < length) {
    std::string buffer(static_cast<size_t>(room), '\0');
    CFIndex used = 0;
    const CFIndex converted = CFStringGetBytes(str, CFRangeMake(done, length - done), kCFStringEncodingUTF8, '*',
                                               false, reinterpret_cast<UInt8*>(buffer.data()), room, &used);
    // Stops if a round converts nothing, which would otherwise loop forever with done unchanged.
    if (converted == 0) break;
    out.append(buffer, 0, static_cast<size_t>(used));
    done += converted;
    room = 3 * (length - done) + 1;
  }
  return out;
}

// Each case must come out byte-for-byte equal to a single whole-string UTF-8 conversion; lone
// surrogates become the '*' loss byte.
TEST(CFString, RoundBasedConversionNeverSplitsAPair) {
  const struct {
    std::u16string chars;
    std::string utf8;
  } cases[] = {
      {u"abcd\U0001F600xyz", "abcd\xF0\x9F\x98\x80xyz"},       // the pair straddles the first 5 bytes
      {u"a\U0001F600\U0001F601", "a\xF0\x9F\x98\x80\xF0\x9F\x98\x81"},
      {u"ab\xD800" u"cd\xDC00", "ab*cd*"},                        // lone surrogates
      {u"\u00E9\u00E9\u00E9", "\xC3\xA9\xC3\xA9\xC3\xA9"},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertInRounds(Make16(c.chars)), c.utf8);
}

// "A" and é are two units, so UTF-16 with a BOM takes 2 + 2 × 2 = 6 bytes. ASCII with no loss byte
// cannot hold é, so that representation is null.
TEST(CFString, ExternalRepresentationAndBOM) {
  Str str = Make("A\xC3\xA9");
  CFRef<CFDataRef> utf16 = CFRef<CFDataRef>::Adopt(CFStringCreateExternalRepresentation(nullptr, str, kCFStringEncodingUTF16, 0));
  ASSERT_TRUE(utf16);
  ASSERT_EQ(CFDataGetLength(utf16), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(utf16)), 2), "\xFF\xFE");  // host order
  Str back = Str::Adopt(CFStringCreateFromExternalRepresentation(nullptr, utf16, kCFStringEncodingUTF16));
  EXPECT_TRUE(CFEqual(back, str));

  CFRef<CFDataRef> utf8 = CFRef<CFDataRef>::Adopt(CFStringCreateExternalRepresentation(nullptr, str, kCFStringEncodingUTF8, 0));
  ASSERT_TRUE(utf8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(utf8)), static_cast<size_t>(CFDataGetLength(utf8))),
            "A\xC3\xA9");
  EXPECT_EQ(CFStringCreateExternalRepresentation(nullptr, str, kCFStringEncodingASCII, 0), nullptr);

  // A buffer too small for the BOM converts nothing.
  UInt8 one[1];
  CFIndex used = -1;
  // With isExternalRepresentation true, the 2-byte BOM must be written first, so a 1-byte buffer
  // converts nothing and reports 0 bytes used.
  EXPECT_EQ(CFStringGetBytes(str, CFRangeMake(0, 2), kCFStringEncodingUTF16, 0, true, one, 1, &used), 0);
  EXPECT_EQ(used, 0);
}

TEST(CFString, GetCStringFailsWhenTheBufferIsTooSmall) {
  // A 6-byte text needs 7 bytes with its terminator, so a size of 6 fails and the buffer is left
  // holding an empty string.
  Str str = Make("h\xC3\xA9llo");  // 6 bytes in UTF-8
  char buffer[16];
  EXPECT_FALSE(CFStringGetCString(str, buffer, 6, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "");
  ASSERT_TRUE(CFStringGetCString(str, buffer, 7, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "h\xC3\xA9llo");
  EXPECT_FALSE(CFStringGetCString(str, buffer, sizeof buffer, kCFStringEncodingASCII));
  ASSERT_TRUE(CFStringGetCString(str, buffer, sizeof buffer, kCFStringEncodingISOLatin1));
  EXPECT_STREQ(buffer, "h\xE9llo");
  // A lone surrogate has no UTF-8 form, so the C-string conversion fails.
  EXPECT_FALSE(CFStringGetCString(Make16(u"a\xD800"), buffer, sizeof buffer, kCFStringEncodingUTF8));
  EXPECT_FALSE(CFStringGetCString(str, buffer, 0, kCFStringEncodingUTF8));
  EXPECT_FALSE(CFStringGetCString(nullptr, buffer, sizeof buffer, kCFStringEncodingUTF8));
  // A 2n+1 buffer holds any text of n units that has no characters beyond U+07FF.
  Str accents = Make("\xC3\xA9\xC3\xA9\xC3\xA9");
  char exact[7];
  // 3 units × 2 + 1 = 7 bytes: each accented character is 2 bytes, plus the terminator.
  EXPECT_TRUE(CFStringGetCString(accents, exact, 2 * CFStringGetLength(accents) + 1, kCFStringEncodingUTF8));
}

// UTF-8 reserves 3 bytes per unit (a pair's 4 bytes fit in 2 × 3), UTF-16 two and UTF-32 four. A
// negative length, or one whose ×3 would overflow, yields kCFNotFound.
TEST(CFString, MaximumSizes) {
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingUTF8), 30);
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingUTF16), 20);
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingUTF32BE), 40);
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingASCII), 10);
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(-1, kCFStringEncodingUTF8), kCFNotFound);
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(INTPTR_MAX / 2, kCFStringEncodingUTF8), kCFNotFound);
  EXPECT_EQ(CFStringGetSystemEncoding(), kCFStringEncodingUTF8);
}

// Parsing skips leading white space, takes an optional sign and digits, and stops at the first
// character that does not fit. The int value stops at '.' or 'e', while the double value accepts a
// fraction and an exponent. "7e" with no exponent digits keeps 7; "0x1F" stops at x and gives 0.
// Values beyond SInt32 clamp to INT32_MAX or INT32_MIN.
TEST(CFString, IntAndDoubleValues) {
  const struct {
    const char* text;
    SInt32 intValue;
    double doubleValue;
  } cases[] = {
      {"42", 42, 42.0},
      {"  \t\n-17xyz", -17, -17.0},
      {"+8", 8, 8.0},
      {"2024", 2024, 2024.0},
      {"3.75 apples", 3, 3.75},
      {".5", 0, 0.5},
      {"1e3", 1, 1000.0},
      {"2.5E-1x", 2, 0.25},
      {"7e", 7, 7.0},
      {"abc", 0, 0.0},
      {"", 0, 0.0},
      {"-", 0, 0.0},
      {"0x1F", 0, 0.0},
      {"99999999999", INT32_MAX, 99999999999.0},
      {"-99999999999", INT32_MIN, -99999999999.0},
      {"\xC2\xA0" "5", 5, 5.0},  // no-break space is white space
  };
  for (const auto& c : cases) {
    Str str = Make(c.text);
    EXPECT_EQ(CFStringGetIntValue(str), c.intValue) << c.text;
    EXPECT_DOUBLE_EQ(CFStringGetDoubleValue(str), c.doubleValue) << c.text;
  }
  EXPECT_EQ(CFStringGetIntValue(nullptr), 0);
}

TEST(CFString, DoubleValueIgnoresTheProcessLocale) {
  // A locale with a decimal comma, compiled into the test root.
  const std::string locales = VelmTest::TestRoot() + "/locales";
  ASSERT_TRUE(VelmTest::MakeDirs(locales));
  const std::string command = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
  // localedef's output is discarded; only its exit status decides whether the test can go on.
  ASSERT_EQ(std::system(command.c_str()), 0) << "localedef could not build de_DE.UTF-8";
  // LOCPATH makes the C library's setlocale look in the test root for the compiled locale.
  setenv("LOCPATH", locales.c_str(), 1);
  ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  // Proves the decimal comma is active, so the checks below show that CFString parsing and
  // formatting ignore it.
  ASSERT_STREQ(probe, "1,5");
  EXPECT_DOUBLE_EQ(CFStringGetDoubleValue(CFSTR("1.5")), 1.5);
  Str formatted = Str::Adopt(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%.2f"), 1.5));
  EXPECT_EQ(Text(formatted), "1.50");
  // Restores the C numeric locale so later tests in the process see the default.
  setlocale(LC_NUMERIC, "C");
}

TEST(CFString, MutationEditsMutableStringsOnly) {
  MStr str = Mutable("hello");
  // Appending a string to itself reads the original text, giving "hellohello".
  CFStringAppend(str, str);
  EXPECT_EQ(Text(str), "hellohello");
  CFStringInsert(str, 5, CFSTR(", "));
  EXPECT_EQ(Text(str), "hello, hello");
  // Removes "hello, " (7 units), and the replace then turns "ell" into "ipp".
  CFStringDelete(str, CFRangeMake(0, 7));
  EXPECT_EQ(Text(str), "hello");
  CFStringReplace(str, CFRangeMake(1, 3), CFSTR("ipp"));
  EXPECT_EQ(Text(str), "hippo");
  CFStringAppendCString(str, " \xC3\xA9", kCFStringEncodingUTF8);
  CFStringAppendCString(str, "\xFF", kCFStringEncodingUTF8);  // invalid: ignored
  const UniChar bang[] = {u'!'};
  CFStringAppendCharacters(str, bang, 1);
  EXPECT_EQ(Text(str), "hippo \xC3\xA9!");
  // "hippo é!" is 8 units; a delete or insert whose range passes the end is ignored, so the length
  // stays 8.
  CFStringDelete(str, CFRangeMake(5, 100));  // out of range: ignored
  CFStringInsert(str, 100, CFSTR("x"));
  EXPECT_EQ(CFStringGetLength(str), 8);
  CFStringReplaceAll(str, CFSTR("new"));
  EXPECT_EQ(Text(str), "new");
  CFStringAppendFormat(str, nullptr, CFSTR("-%d"), 7);
  EXPECT_EQ(Text(str), "new-7");

  // Every mutator leaves an immutable string as it is.
  Str fixed = Make("fixed Text ");
  // Passes an immutable string to every mutator; each call must leave its text and its character
  // pointer unchanged.
  auto mutableView = const_cast<CFMutableStringRef>(fixed.get());
  CFStringAppend(mutableView, CFSTR("x"));
  CFStringAppendCString(mutableView, "x", kCFStringEncodingUTF8);
  CFStringInsert(mutableView, 0, CFSTR("x"));
  CFStringDelete(mutableView, CFRangeMake(0, 1));
  CFStringReplace(mutableView, CFRangeMake(0, 1), CFSTR("x"));
  CFStringReplaceAll(mutableView, CFSTR("x"));
  EXPECT_EQ(CFStringFindAndReplace(mutableView, CFSTR("f"), CFSTR("x"), CFRangeMake(0, 5), 0), 0);
  CFStringPad(mutableView, CFSTR("x"), 20, 0);
  CFStringTrim(mutableView, CFSTR("f"));
  CFStringTrimWhitespace(mutableView);
  CFStringLowercase(mutableView, nullptr);
  CFStringUppercase(mutableView, nullptr);
  CFStringCapitalize(mutableView, nullptr);
  CFStringNormalize(mutableView, kCFStringNormalizationFormD);
  CFStringAppendFormat(mutableView, nullptr, CFSTR("%d"), 1);
  EXPECT_EQ(Text(fixed), "fixed Text ");
  // An immutable string exposes its units directly here, while the mutable one returns null from
  // CFStringGetCharactersPtr.
  EXPECT_EQ(CFStringGetCharactersPtr(fixed)[0], u'f');
  EXPECT_EQ(CFStringGetCharactersPtr(str), nullptr);
}

// A string keeps its hash once taken; every change to a mutable string's text makes it hash
// and compare as a fresh string of the new text, in a dictionary too.
TEST(CFString, AKeptHashFollowsEveryChangeOfTheText) {
  // Captureless lambdas convert to plain function pointers, so every change fits one table field.
  const struct {
    const char* name;
    void (*change)(CFMutableStringRef);
  } changes[] = {
      {"append", [](CFMutableStringRef s) { CFStringAppend(s, CFSTR("!")); }},
      {"append C string", [](CFMutableStringRef s) { CFStringAppendCString(s, "!", kCFStringEncodingUTF8); }},
      {"append characters", [](CFMutableStringRef s) { const UniChar c = u'!'; CFStringAppendCharacters(s, &c, 1); }},
      {"append format", [](CFMutableStringRef s) { CFStringAppendFormat(s, nullptr, CFSTR("%d"), 7); }},
      {"insert", [](CFMutableStringRef s) { CFStringInsert(s, 0, CFSTR("x")); }},
      {"delete", [](CFMutableStringRef s) { CFStringDelete(s, CFRangeMake(0, 1)); }},
      {"replace", [](CFMutableStringRef s) { CFStringReplace(s, CFRangeMake(0, 1), CFSTR("j")); }},
      {"replace all", [](CFMutableStringRef s) { CFStringReplaceAll(s, CFSTR("other")); }},
      {"find and replace",
       [](CFMutableStringRef s) { CFStringFindAndReplace(s, CFSTR("l"), CFSTR("L"), CFRangeMake(0, 5), 0); }},
      {"pad", [](CFMutableStringRef s) { CFStringPad(s, CFSTR("."), 9, 0); }},
      {"trim", [](CFMutableStringRef s) { CFStringTrim(s, CFSTR("h")); }},
      {"trim white space",
       [](CFMutableStringRef s) {
         // Appends and hashes first, so the kept hash belongs to "hello x " and the trim alone
         // must invalidate it.
         CFStringAppend(s, CFSTR(" x "));
         (void)CFHash(s);
         CFStringTrimWhitespace(s);
       }},
      {"uppercase", [](CFMutableStringRef s) { CFStringUppercase(s, nullptr); }},
      {"capitalize", [](CFMutableStringRef s) { CFStringCapitalize(s, nullptr); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    MStr str = Mutable("hello");
    CFRef<CFMutableDictionaryRef> dict = CFRef<CFMutableDictionaryRef>::Adopt(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Taking the hash before the change makes sure a kept hash exists when the text changes.
    const CFHashCode before = CFHash(str);
    EXPECT_EQ(before, CFHash(Make("hello")));
    c.change(str);
    // Builds a separate object from the mutated units; hash, equality and dictionary lookup must
    // treat the two alike.
    const Str same = Make16(Units(str));  // another object of the same text
    ASSERT_NE(Text(str), "hello");
    EXPECT_NE(CFHash(str), before);
    EXPECT_EQ(CFHash(str), CFHash(same));
    EXPECT_TRUE(CFEqual(str, same));
    EXPECT_FALSE(CFEqual(str, Make("hello")));
    // Keys the dictionary by the fresh string and looks it up with the mutated one, which only
    // works if the mutated string's hash was recomputed.
    CFDictionarySetValue(dict, same, kCFBooleanTrue);
    EXPECT_TRUE(CFDictionaryContainsKey(dict, str));
    EXPECT_FALSE(CFDictionaryContainsKey(dict, Make("hello")));
  }
  // Strings of one length whose kept hashes differ are unequal; equal texts hash alike.
  const Str a = Make("abcdef"), b = Make("abcdeg"), a2 = Make("abcdef");
  // The two strings differ only in their last character.
  EXPECT_NE(CFHash(a), CFHash(b));
  EXPECT_FALSE(CFEqual(a, b));
  EXPECT_EQ(CFHash(a), CFHash(a2));
  EXPECT_TRUE(CFEqual(a, a2));
}

// Matches never overlap. Forward, "aaaa" matches at 0 and 2, giving "bb"; backwards, "aaa" matches
// only at 1, giving "ab". An empty search string replaces nothing and returns 0.
TEST(CFString, FindAndReplaceCountsReplacements) {
  const struct {
    const char* text;
    const char* find;
    const char* replacement;
    CFIndex location;
    CFIndex length;  // -1: to the end
    CFStringCompareFlags options;
    CFIndex count;
    const char* result;
  } cases[] = {
      {"a.b.c", ".", "::", 0, -1, 0, 2, "a::b::c"},
      {"aaaa", "aa", "b", 0, -1, 0, 2, "bb"},
      {"aaa", "aa", "b", 0, -1, kCFCompareBackwards, 1, "ab"},
      {"x (x86) and (X86)", " (x86)", "", 0, -1, kCFCompareCaseInsensitive, 2, "x and"},
      {"A (X86)", " (x86)", "", 0, -1, kCFCompareCaseInsensitive, 1, "A"},
      {"<!DOCTYPE x>\n<!doctype y>", "<!doctype", "<?", 0, -1, kCFCompareCaseInsensitive, 2, "<? x>\n<? y>"},
      {"one one one", "one", "1", 4, -1, 0, 2, "one 1 1"},
      {"one one one", "one", "1", 0, 6, 0, 1, "1 one one"},  // the second one ends outside
      {"one one one", "one", "1", 0, -1, kCFCompareAnchored, 1, "1 one one"},
      {"one one one", "one", "1", 0, -1, kCFCompareAnchored | kCFCompareBackwards, 1, "one one 1"},
      {"abc", "x", "y", 0, -1, 0, 0, "abc"},
      {"abc", "", "y", 0, -1, 0, 0, "abc"},
      {"\xEF\xBC\xA1" "b", "a", "c", 0, -1, kCFCompareWidthInsensitive | kCFCompareCaseInsensitive, 1, "cb"},
      {"cafe\xCC\x81 caf\xC3\xA9", "caf\xC3\xA9", "tea", 0, -1, kCFCompareNonliteral, 2, "tea tea"},
  };
  for (const auto& c : cases) {
    MStr str = Mutable(c.text);
    const CFIndex length = c.length < 0 ? CFStringGetLength(str) - c.location : c.length;
    EXPECT_EQ(CFStringFindAndReplace(str, Make(c.find), Make(c.replacement), CFRangeMake(c.location, length),
                                     c.options),
              c.count)
        << c.text << " / " << c.find;
    EXPECT_EQ(Text(str), c.result) << c.text << " / " << c.find;
  }
  MStr self = Mutable("ab");
  // The replacement is the string being edited; "ab" becomes "abb", so the replacement text is
  // taken as it was before the edit.
  EXPECT_EQ(CFStringFindAndReplace(self, CFSTR("a"), self, CFRangeMake(0, 2), 0), 1);
  EXPECT_EQ(Text(self), "abb");
}

TEST(CFString, PadTrimAndWhitespace) {
  MStr str = Mutable("ab");
  // Pads to length 7, starting at index 1 of "xyz": "ab" + "yz" + "xyz".
  CFStringPad(str, CFSTR("xyz"), 7, 1);
  EXPECT_EQ(Text(str), "abyzxyz");
  // A target shorter than the text truncates it; with no pad string, "abyzxyz" is cut to "aby".
  CFStringPad(str, nullptr, 3, 0);
  EXPECT_EQ(Text(str), "aby");

  MStr trimmed = Mutable("--a-b----");
  // Removes whole occurrences of "--" from both ends: one at the front and two at the back,
  // leaving "a-b".
  CFStringTrim(trimmed, CFSTR("--"));
  EXPECT_EQ(Text(trimmed), "a-b");

  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"  x y \t\n", "x y"}, {"\xE2\x80\x83wide\xE3\x80\x80", "wide"}, {" \r\n ", ""}, {"none", "none"}, {"", ""}};
  for (const auto& c : cases) {
    MStr s = Mutable(c.text);
    CFStringTrimWhitespace(s);
    EXPECT_EQ(Text(s), c.result) << c.text;
  }
}

// Capitalising uppercases the first letter of each word and lowercases the rest. Uppercasing can
// lengthen the text, as when "ß" becomes "SS".
TEST(CFString, CaseMappingAndNormalisation) {
  const struct {
    const char* text;
    const char* lower;
    const char* upper;
    const char* capitalized;
  } cases[] = {
      {"Hello WORLD", "hello world", "HELLO WORLD", "Hello World"},
      {"\xC3\x89T\xC3\x89 stra\xC3\x9F" "e", "\xC3\xA9t\xC3\xA9 stra\xC3\x9F" "e", "\xC3\x89T\xC3\x89 STRASSE",
       "\xC3\x89t\xC3\xA9 Stra\xC3\x9F" "e"},
      {"I", "i", "I", "I"},  // no Turkish dotless i: mappings are locale-independent
  };
  for (const auto& c : cases) {
    MStr lower = Mutable(c.text), upper = Mutable(c.text), capital = Mutable(c.text);
    CFStringLowercase(lower, nullptr);
    CFStringUppercase(upper, nullptr);
    CFStringCapitalize(capital, nullptr);
    EXPECT_EQ(Text(lower), c.lower);
    EXPECT_EQ(Text(upper), c.upper);
    EXPECT_EQ(Text(capital), c.capitalized);
  }
  const struct {
    CFStringNormalizationForm form;
    const char* result;
  } forms[] = {
      {kCFStringNormalizationFormC, "\xC3\xA9\xEF\xAC\x81"},
      {kCFStringNormalizationFormD, "e\xCC\x81\xEF\xAC\x81"},
      {kCFStringNormalizationFormKC, "\xC3\xA9" "fi"},
      {kCFStringNormalizationFormKD, "e\xCC\x81" "fi"},
  };
  // Forms C and D only compose or decompose the accent; only KC and KD also replace the ligature
  // with plain "fi".
  for (const auto& f : forms) {
    MStr s = Mutable("e\xCC\x81\xEF\xAC\x81");  // e + combining acute, fi ligature
    CFStringNormalize(s, f.form);
    EXPECT_EQ(Text(s), f.result) << f.form;
  }
}

// The array keeps ownership of its values; each one is only read through Text.
std::vector<std::string> Pieces(CFArrayRef array) {
  std::vector<std::string> out;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
    out.push_back(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
  return out;
}

// Splitting keeps empty pieces between adjacent separators and after a trailing one, and "" splits
// into one empty piece. Joining with the same separator must give back the original text; that
// round trip is checked only for non-empty separators.
TEST(CFString, SeparateKeepsEmptyPiecesAndCombineJoins) {
  const struct {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,,b,", ",", {"a", "", "b", ""}},
      {"", ",", {""}},
      {"whole", ",", {"whole"}},
      {"x::y", "::", {"x", "y"}},
      {"abc", "", {"abc"}},
  };
  for (const auto& c : cases) {
    CFRef<CFArrayRef> array =
        CFRef<CFArrayRef>::Adopt(CFStringCreateArrayBySeparatingStrings(nullptr, Make(c.text), Make(c.separator)));
    ASSERT_TRUE(array) << c.text;
    EXPECT_EQ(Pieces(array), c.pieces) << c.text;
    if (*c.separator != 0) {
      Str joined = Str::Adopt(CFStringCreateByCombiningStrings(nullptr, array, Make(c.separator)));
      EXPECT_EQ(Text(joined), c.text);
    }
  }
  EXPECT_EQ(CFStringCreateArrayBySeparatingStrings(nullptr, nullptr, CFSTR(",")), nullptr);
}

// Each result is a CFRange stored in the array; the original is dropped before reading, so the
// ranges are read from the copy alone.
TEST(CFString, FindResultsListEveryMatch) {
  Str str = Make("abcABCabc");
  CFRef<CFArrayRef> results = CFRef<CFArrayRef>::Adopt(CFStringCreateArrayWithFindResults(
      nullptr, str, CFSTR("abc"), CFRangeMake(0, 9), kCFCompareCaseInsensitive));
  ASSERT_TRUE(results);
  ASSERT_EQ(CFArrayGetCount(results), 3);
  // Copies share the values safely after the original is gone.
  CFRef<CFArrayRef> copy = CFRef<CFArrayRef>::Adopt(CFArrayCreateCopy(nullptr, results));
  results.reset();
  for (CFIndex i = 0; i < 3; ++i) {
    const auto* range = static_cast<const CFRange*>(CFArrayGetValueAtIndex(copy, i));
    EXPECT_EQ(range->location, 3 * i);
    EXPECT_EQ(range->length, 3);
  }
  CFRef<CFArrayRef> backwards = CFRef<CFArrayRef>::Adopt(
      CFStringCreateArrayWithFindResults(nullptr, str, CFSTR("abc"), CFRangeMake(1, 8), kCFCompareBackwards));
  ASSERT_TRUE(backwards);
  ASSERT_EQ(CFArrayGetCount(backwards), 1);
  EXPECT_EQ(static_cast<const CFRange*>(CFArrayGetValueAtIndex(backwards, 0))->location, 6);
  // No match gives a null array rather than an empty one.
  EXPECT_EQ(CFStringCreateArrayWithFindResults(nullptr, str, CFSTR("x"), CFRangeMake(0, 9), 0), nullptr);
}

// The decomposed and precomposed names must come back byte-for-byte, so no normalisation is
// applied in either direction.
TEST(CFString, FileSystemRepresentationKeepsTheForm) {
  const char* names[] = {"/tmp/cafe\xCC\x81", "/tmp/caf\xC3\xA9", "/"};
  for (const char* name : names) {
    Str str = Str::Adopt(CFStringCreateWithFileSystemRepresentation(nullptr, name));
    ASSERT_TRUE(str);
    std::string buffer(static_cast<size_t>(CFStringGetMaximumSizeOfFileSystemRepresentation(str)), '\0');
    ASSERT_TRUE(CFStringGetFileSystemRepresentation(str, buffer.data(), static_cast<CFIndex>(buffer.size())));
    EXPECT_STREQ(buffer.c_str(), name);
    // A buffer of exactly strlen(name) bytes leaves no room for the terminator, so the call fails.
    EXPECT_FALSE(CFStringGetFileSystemRepresentation(str, buffer.data(), static_cast<CFIndex>(std::strlen(name))));
  }
}

// The copy of a mutable string is a snapshot that later appends do not touch, while copying a
// CFSTR constant returns that same object. The smallest encoding depends on the whole text: the
// same character alone gives UTF-16, but with mostly ASCII around it gives UTF-8.
TEST(CFString, CopiesAndEncodingsOfText) {
  MStr source = Mutable("abc");
  Str copy = Str::Adopt(CFStringCreateCopy(nullptr, source));
  CFStringAppend(source, CFSTR("d"));
  EXPECT_EQ(Text(copy), "abc");
  Str constant = Str::Adopt(CFStringCreateCopy(nullptr, CFSTR("k")));
  EXPECT_EQ(constant.get(), CFSTR("k"));
  EXPECT_EQ(CFStringGetFastestEncoding(copy), kCFStringEncodingASCII);
  EXPECT_EQ(CFStringGetSmallestEncoding(Make("caf\xC3\xA9")), kCFStringEncodingISOLatin1);
  EXPECT_EQ(CFStringGetSmallestEncoding(Make("\xE2\x82\xAC")), kCFStringEncodingUTF16);
  EXPECT_EQ(CFStringGetSmallestEncoding(Make("\xE2\x82\xAC and more ASCII")), kCFStringEncodingUTF8);
}

}  // namespace
}  // namespace cf_string_tests
