/*
 * Tests the CFString helpers: copying a string out as malloc'd UTF-8 or UTF-16, converting to
 * std::string, searching forward, backward and at the end, trimming the tail, and composing to
 * precomposed form. Inputs are built either with Units, from raw UTF-16 code units so lone
 * surrogates and combining marks can get in, or with Utf8, from C strings. Copies handed back as
 * raw buffers are released with std::free, and null inputs are tried alongside the normal cases.
 */
#include "VelmCore/VelmUtilsStrings.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes the code units unchecked, so invalid sequences such as an unpaired surrogate reach the
// helper under test.
CFRef<CFStringRef> Units(std::u16string text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(
      nullptr, reinterpret_cast<const UniChar*>(text.data()), CFIndex(text.size())));
}

CFRef<CFStringRef> Utf8(const char* text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}

// Maps a null copy to the marker <null> so that a failure cannot pass for an empty string; the
// copy is freed with std::free.
std::string Utf8Copy(CFStringRef s) {
  char* text = VelmUtilsGetUTF8StringCopy(s);
  if (text == nullptr) {
    return "<null>";
  }
  std::string result(text);
  std::free(text);
  return result;
}

TEST(VelmUtilsStrings, UTF8CopyConvertsInRoundsOfAnyLength) {
  struct {
    std::u16string units;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"abcd", "abcd"},
      {u"abcde", "abcde"},      // fills the first round exactly
      {u"abcdef", "abcdef"},    // needs a second round
      {u"\u00e9", "\xC3\xA9"},
      {u"abcd\u00e9", "abcd\xC3\xA9"},  // two-byte character straddling the first round
      {u"\u20ac\u20ac\u20ac", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
      {u"ab\U0001F600cd", "ab\xF0\x9F\x98\x80" "cd"},
      {u"abcd\U0001F600", "abcd\xF0\x9F\x98\x80"},
      {std::u16string(u"x") + char16_t(0xD800) + u"y", "x*y"},  // lone surrogate
      {std::u16string(1, char16_t(0xDC00)), "*"},
  };
  // Each UTF-16 string must come out as its UTF-8 bytes, with each unpaired surrogate becoming one
  // asterisk. Characters that grow to two, three or four bytes must survive being cut across the
  // converter's internal rounds.
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Copy(Units(c.units)), c.utf8);
  }
  // 1000 repeats of é, a and an emoji, four code units and seven bytes each, force many conversion
  // rounds.
  std::u16string longText;
  std::string longUtf8;
  for (int i = 0; i < 1000; ++i) {
    longText += u"\u00e9a\U0001F600";
    longUtf8 += "\xC3\xA9" "a\xF0\x9F\x98\x80";
  }
  EXPECT_EQ(Utf8Copy(Units(longText)), longUtf8);
  EXPECT_EQ(VelmUtilsGetUTF8StringCopy(nullptr), nullptr);
}

TEST(VelmUtilsStrings, StdStringHoldsTheWholeText) {
  // The two-byte UTF-8 form of é must be kept whole.
  const std::string e = VelmUtilsCFStringToStdString(Units(u"\u00e9"));
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(e[0]), 0xC3);
  EXPECT_EQ(static_cast<unsigned char>(e[1]), 0xA9);
  EXPECT_EQ(VelmUtilsCFStringToStdString(nullptr), "");
  EXPECT_EQ(VelmUtilsCFStringToStdString(CFSTR("plain text")), "plain text");
}

TEST(VelmUtilsStrings, UniCharCopyEndsWithTwoZeroUnits) {
  // The copy is terminated by two zero UTF-16 units, and the length helper counts units up to that
  // terminator: h and é give 2.
  UniChar* units = VelmUtilsGetUniCharStringCopy(Units(u"h\u00e9"));
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units[0], u'h');
  EXPECT_EQ(units[1], 0xE9);
  EXPECT_EQ(units[2], 0);
  EXPECT_EQ(units[3], 0);
  EXPECT_EQ(VelmUtilsGetUniCharStringLength(units), 2);
  std::free(units);
  // An empty string still yields a non-null buffer, of length 0.
  UniChar* empty = VelmUtilsGetUniCharStringCopy(CFSTR(""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(VelmUtilsGetUniCharStringLength(empty), 0);
  std::free(empty);
  EXPECT_EQ(VelmUtilsGetUniCharStringCopy(nullptr), nullptr);
  EXPECT_EQ(VelmUtilsGetUniCharStringLength(nullptr), 0);
}

TEST(VelmUtilsStrings, Searches) {
  struct {
    const char* text;
    const char* find;
    bool caseSensitive;
    CFIndex first;
    CFIndex last;
  } cases[] = {
      {"a.b.c", ".", true, 1, 3},
      {"abc", "x", true, -1, -1},
      {"abca", "a", true, 0, 3},
      {"abc", "B", false, 1, 1},
      {"abc", "B", true, -1, -1},
      {"Name.XML", ".xml", false, 4, 4},
      {"ab", "abc", true, -1, -1},
  };
  // First and last indices count UTF-16 units from the start and are -1 when the needle is absent,
  // including when it is longer than the text. Contains must agree with whether the first index
  // was found.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.find);
    CFRef<CFStringRef> text = Utf8(c.text);
    CFRef<CFStringRef> find = Utf8(c.find);
    EXPECT_EQ(VelmUtilsCFStringIndexOf(text, find, c.caseSensitive), c.first);
    EXPECT_EQ(VelmUtilsCFStringLastIndexOf(text, find, c.caseSensitive), c.last);
    EXPECT_EQ(VelmUtilsCFStringContains(text, find, c.caseSensitive), c.first >= 0);
  }
  // ContainsString takes no case flag and matches regardless of case.
  EXPECT_TRUE(VelmUtilsCFStringContainsString(CFSTR("Hello World"), CFSTR("WORLD")));
  EXPECT_FALSE(VelmUtilsCFStringContainsString(CFSTR("Hello"), CFSTR("x")));
  // A null text or a null needle reads as not found.
  EXPECT_EQ(VelmUtilsCFStringIndexOf(nullptr, CFSTR("a"), true), -1);
  EXPECT_EQ(VelmUtilsCFStringIndexOf(CFSTR("a"), nullptr, true), -1);
}

TEST(VelmUtilsStrings, EndsWith) {
  struct {
    const char* text;
    const char* suffix;
    bool caseSensitive;
    bool expected;
  } cases[] = {
      {"Name.XML", ".xml", false, true}, {"Name.XML", ".xml", true, false}, {"x.jpg", ".jpg", true, true},
      {"jpg", "x.jpg", false, false},    {"a.jpg.txt", ".jpg", false, false}, {"abc", "", true, true},
  };
  // The suffix must sit at the very end: .jpg inside a.jpg.txt does not count, a suffix longer
  // than the text fails, and the empty suffix matches.
  for (const auto& c : cases) {
    EXPECT_EQ(VelmUtilsCFStringEndsWith(Utf8(c.text), Utf8(c.suffix), c.caseSensitive), c.expected)
        << c.text << " / " << c.suffix;
  }
  EXPECT_FALSE(VelmUtilsCFStringEndsWith(nullptr, CFSTR("a"), true));
}

TEST(VelmUtilsStrings, Chop) {
  struct {
    CFIndex n;
    const char* expected;
  } cases[] = {{2, "abcd"}, {10, ""}, {6, ""}, {0, "abcdef"}, {-1, "abcdef"}};
  // Chop drops n characters from the end of the mutable string. An n of 2 leaves abcd, an n at or
  // past the length empties it, and zero or a negative n leaves the string unchanged.
  for (const auto& c : cases) {
    CFRef<CFMutableStringRef> s =
        CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, CFSTR("abcdef")));
    VelmUtilsCFStringChop(s, c.n);
    EXPECT_EQ(VelmUtilsCFStringToStdString(s), c.expected) << c.n;
  }
  VelmUtilsCFStringChop(nullptr, 1);  // ignored
}

TEST(VelmUtilsStrings, PrecomposedForm) {
  // e followed by a combining acute accent composes into é, so the four input units become three,
  // with é first and last.
  CFRef<CFStringRef> composed =
      CFRef<CFStringRef>::Adopt(VelmUtilsCreatePrecomposedStringWithCanonicalMapping(Units(u"e\u0301t\u00e9")));
  ASSERT_TRUE(composed);
  EXPECT_EQ(CFStringGetLength(composed), 3);
  EXPECT_EQ(CFStringGetCharacterAtIndex(composed, 0), 0xE9);
  EXPECT_EQ(CFStringGetCharacterAtIndex(composed, 2), 0xE9);
  EXPECT_EQ(VelmUtilsCreatePrecomposedStringWithCanonicalMapping(nullptr), nullptr);
}

}  // namespace
