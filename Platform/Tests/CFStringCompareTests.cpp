/*
 * Checks CoreFoundation string comparison, searching and prefix/suffix tests against tables of
 * expected results. Each table row is built into CFStrings through Make and passed to
 * CFStringCompare or CFStringFindWithOptions with its flags. The parameterised fixtures run one
 * gtest instance per row, and the PrintTo overloads make a failing row readable. Comparison rows
 * are also run with the operands swapped, so each expected result doubles as an antisymmetry
 * check. A separate loop checks that flag sets with forced ordering report equality exactly when
 * CFEqual does.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace cf_string_compare_tests {
namespace {

using Str = CFRef<CFStringRef>;

// Adopt takes over the +1 reference that the Create call returns, so the string is released once,
// when the Str is destroyed.
Str Make(const char* utf8) { return Str::Adopt(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8)); }

// Short aliases keep each table row on one line; rows combine them with | to test options
// together.
constexpr CFStringCompareFlags kCI = kCFCompareCaseInsensitive;
constexpr CFStringCompareFlags kNum = kCFCompareNumerically;
constexpr CFStringCompareFlags kWidth = kCFCompareWidthInsensitive;
constexpr CFStringCompareFlags kNonlit = kCFCompareNonliteral;
constexpr CFStringCompareFlags kForced = kCFCompareForcedOrdering;
constexpr CFStringCompareFlags kDiacritic = kCFCompareDiacriticInsensitive;

// One comparison row: a and b are UTF-8 literals, options go straight to CFStringCompare, and
// expected is the result for a against b. The result for b against a is derived, not stored.
struct CompareCase {
  const char* a;
  const char* b;
  CFStringCompareFlags options;
  CFComparisonResult expected;
};

// gtest finds this overload by argument-dependent lookup and uses it to name a failing parameter.
// Without it, a struct of raw pointers would print as a byte dump.
void PrintTo(const CompareCase& c, std::ostream* os) {
  *os << '"' << c.a << "\" vs \"" << c.b << "\" options " << c.options;
}

class CFStringCompareTable : public testing::TestWithParam<CompareCase> {};

// Builds both strings once per row and checks the comparison in both directions under the same
// flags.
TEST_P(CFStringCompareTable, ComparesAndIsAntisymmetric) {
  const CompareCase& c = GetParam();
  Str a = Make(c.a), b = Make(c.b);
  EXPECT_EQ(CFStringCompare(a, b, c.options), c.expected);
  // CFComparisonResult values are -1, 0 and 1, so negating the expected value gives the swapped
  // result; kCFCompareEqualTo negates to itself.
  EXPECT_EQ(CFStringCompare(b, a, c.options), static_cast<CFComparisonResult>(-c.expected));
}

// Worked rows: literally, "img10" sorts below "img2" because '1' (0x31) precedes '2' (0x32) at the
// fourth unit, while kNum compares the digit runs 10 and 2 by value. "B" precedes "a" literally
// (0x42 < 0x61) but follows it once kCI folds B to b. Under kNum, "007" equals "7" by value;
// adding kForced breaks that tie literally, where '7' (0x37) exceeds '0' (0x30).
INSTANTIATE_TEST_SUITE_P(
    Options, CFStringCompareTable,
    testing::Values(
        // Literal: UTF-16 unit order.
        CompareCase{"abc", "abc", 0, kCFCompareEqualTo}, CompareCase{"abc", "abd", 0, kCFCompareLessThan},
        CompareCase{"ab", "abc", 0, kCFCompareLessThan}, CompareCase{"B", "a", 0, kCFCompareLessThan},
        CompareCase{"a", "A", 0, kCFCompareGreaterThan}, CompareCase{"", "", 0, kCFCompareEqualTo},
        CompareCase{"img10", "img2", 0, kCFCompareLessThan},
        CompareCase{"\xEF\xBF\xBD", "\xF0\x9F\x98\x80", 0, kCFCompareGreaterThan},  // U+FFFD above a high surrogate
        // Case folding per code point.
        CompareCase{"HeLLo", "hello", kCI, kCFCompareEqualTo}, CompareCase{"B", "a", kCI, kCFCompareGreaterThan},
        CompareCase{"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", kCI, kCFCompareEqualTo},
        CompareCase{"\xCE\xA3", "\xCF\x82", kCI, kCFCompareEqualTo},  // capital sigma, final sigma
        CompareCase{"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", kCI, kCFCompareEqualTo},  // Deseret outside the BMP
        CompareCase{"stra\xC3\x9F" "e", "STRASSE", kCI, kCFCompareGreaterThan},  // simple folding keeps sharp s
        // Digit runs by value.
        CompareCase{"img2", "img10", kNum, kCFCompareLessThan}, CompareCase{"img2", "Img3", kCI | kNum, kCFCompareLessThan},
        CompareCase{"Img3", "img10", kCI | kNum, kCFCompareLessThan}, CompareCase{"img2", "img10", kCI | kNum, kCFCompareLessThan},
        CompareCase{"Img3", "img10", kNum, kCFCompareLessThan},  // "I" < "i" decides first
        CompareCase{"v1.10", "v1.9", kNum, kCFCompareGreaterThan}, CompareCase{"007", "7", kNum, kCFCompareEqualTo},
        CompareCase{"a0010b", "a10c", kNum, kCFCompareLessThan},
        CompareCase{"99999999999999999999999", "100000000000000000000000", kNum, kCFCompareLessThan},
        CompareCase{"a1", "ab", kNum, kCFCompareLessThan}, CompareCase{"x9", "x10", kNum, kCFCompareLessThan},
        // Full-width forms.
        CompareCase{"\xEF\xBC\xA1\xEF\xBC\xA2", "AB", kWidth, kCFCompareEqualTo},
        CompareCase{"\xEF\xBC\xA1\xEF\xBC\xA2", "AB", 0, kCFCompareGreaterThan},
        CompareCase{"\xEF\xBD\x81", "A", kWidth | kCI, kCFCompareEqualTo},
        CompareCase{"file\xEF\xBC\x91\xEF\xBC\x90", "file9", kWidth | kNum, kCFCompareGreaterThan},
        // Canonical equivalence.
        CompareCase{"caf\xC3\xA9", "cafe\xCC\x81", kNonlit, kCFCompareEqualTo},
        CompareCase{"caf\xC3\xA9", "cafe\xCC\x81", 0, kCFCompareGreaterThan},
        CompareCase{"\xC3\x89", "e\xCC\x81", kNonlit | kCI, kCFCompareEqualTo},
        CompareCase{"a\xCC\xA3\xCC\x81", "a\xCC\x81\xCC\xA3", kNonlit, kCFCompareEqualTo},  // mark order
        // Diacritics ignored.
        CompareCase{"r\xC3\xA9sum\xC3\xA9", "resume", kDiacritic, kCFCompareEqualTo},
        CompareCase{"r\xC3\xA9sum\xC3\xA9", "RESUME", kDiacritic | kCI, kCFCompareEqualTo},
        // Forced ordering breaks ties with a literal compare.
        CompareCase{"abc", "ABC", kCI | kForced, kCFCompareGreaterThan},
        CompareCase{"7", "007", kNum | kForced, kCFCompareGreaterThan},
        CompareCase{"img2", "Img3", kCI | kNum | kForced, kCFCompareLessThan},
        CompareCase{"caf\xC3\xA9", "cafe\xCC\x81", kNonlit | kForced, kCFCompareGreaterThan},
        CompareCase{"same", "same", kCI | kForced, kCFCompareEqualTo}));

// Sorts mixed-case numbered names with kCI | kNum. Expected order: IMG1, then img2 before img2a
// because the shorter string is a prefix. img2a comes before img02b because the runs 2 and 02 are
// equal in value and 'a' precedes 'b'. Then Img3, then img10.
TEST(CFStringCompare, CaseInsensitiveNumericSortOrder) {
  std::vector<const char*> names = {"img10", "Img3", "img2", "IMG1", "img02b", "img2a"};
  std::vector<Str> strings;
  for (const char* name : names) strings.push_back(Make(name));
  // The comparator answers true only for kCFCompareLessThan, which gives std::stable_sort the
  // strict weak ordering it needs; ties keep their input order.
  std::stable_sort(strings.begin(), strings.end(), [](const Str& a, const Str& b) {
    return CFStringCompare(a, b, kCI | kNum) == kCFCompareLessThan;
  });
  std::vector<std::string> sorted;
  for (const Str& s : strings) {
    // 32 bytes is enough for these ASCII names; the ASSERT stops the test rather than keeping an
    // unfilled buffer.
    char buffer[32];
    ASSERT_TRUE(CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8));
    sorted.emplace_back(buffer);
  }
  EXPECT_EQ(sorted, (std::vector<std::string>{"IMG1", "img2", "img2a", "img02b", "Img3", "img10"}));
}

// Compares every ordered pair of the twelve texts, each text against itself included, under four
// flag sets that all contain kForced: 576 comparisons per direction. Equality must then match
// CFEqual, so a case, width or normalisation tie between different texts can never end as
// kCFCompareEqualTo.
TEST(CFStringCompare, ForcedOrderingIsTotal) {
  const char* texts[] = {"a", "A", "a1", "a01", "A1", "\xEF\xBD\x81", "\xC3\xA1", "a\xCC\x81", "b", "", "B2", "b10"};
  const CFStringCompareFlags options[] = {kCI | kForced, kCI | kNum | kForced, kWidth | kCI | kForced,
                                          kNonlit | kDiacritic | kCI | kNum | kForced};
  for (CFStringCompareFlags option : options) {
    for (const char* x : texts) {
      for (const char* y : texts) {
        Str a = Make(x), b = Make(y);
        const CFComparisonResult ab = CFStringCompare(a, b, option);
        // The streamed text names the failing pair and flags, since the loops give gtest no
        // parameter to print.
        EXPECT_EQ(ab == kCFCompareEqualTo, CFEqual(a, b)) << x << " vs " << y << " options " << option;
        EXPECT_EQ(ab, static_cast<CFComparisonResult>(-CFStringCompare(b, a, option))) << x << " vs " << y;
      }
    }
  }
}

// Only the first string is limited by the range; the second is compared whole. Range (2,5) of
// "xxHELLOyy" is "HELLO". It equals "hello" case-insensitively, but compares less literally
// because 'H' (0x48) < 'h' (0x68). Range (2,6) is "HELLOy", which matches the second string
// exactly.
TEST(CFStringCompare, RangeOfTheFirstString) {
  Str str = Make("xxHELLOyy");
  EXPECT_EQ(CFStringCompareWithOptions(str, CFSTR("hello"), CFRangeMake(2, 5), kCI), kCFCompareEqualTo);
  EXPECT_EQ(CFStringCompareWithOptions(str, CFSTR("hello"), CFRangeMake(2, 5), 0), kCFCompareLessThan);
  EXPECT_EQ(CFStringCompareWithOptionsAndLocale(str, CFSTR("HELLOy"), CFRangeMake(2, 6), 0, nullptr),
            kCFCompareEqualTo);
}

// One search row. The searched range starts at location; foundLength can differ from the pattern's
// length when folding or normalisation matches a different number of units.
struct FindCase {
  const char* text;
  const char* pattern;
  CFIndex location;
  CFIndex length;  // -1: to the end
  CFStringCompareFlags options;
  CFIndex foundLocation;  // kCFNotFound when absent
  CFIndex foundLength;
};

void PrintTo(const FindCase& c, std::ostream* os) {
  *os << '"' << c.pattern << "\" in \"" << c.text << "\" from " << c.location << " options " << c.options;
}

class CFStringFindTable : public testing::TestWithParam<FindCase> {};

// Runs the ranged search and, when the row covers the whole string, also runs CFStringFind on it.
TEST_P(CFStringFindTable, FindsInRange) {
  const FindCase& c = GetParam();
  Str text = Make(c.text), pattern = Make(c.pattern);
  // Expands the -1 length to the rest of the text: "hello world" has 11 units, so location 5 gives
  // length 6.
  const CFIndex length = c.length < 0 ? CFStringGetLength(text) - c.location : c.length;
  // Preset to an impossible range, so a call that reports success without writing the result fails
  // the location checks.
  CFRange found = CFRangeMake(-7, -7);
  const bool ok = CFStringFindWithOptions(text, pattern, CFRangeMake(c.location, length), c.options, &found);
  EXPECT_EQ(ok, c.foundLocation != kCFNotFound);
  if (ok) {
    EXPECT_EQ(found.location, c.foundLocation);
    EXPECT_EQ(found.length, c.foundLength);
  }
  // CFStringFind always searches the whole string and reports kCFNotFound as the location on a
  // miss, so it is compared only for whole-string rows.
  if (c.location == 0 && c.length < 0) {
    const CFRange whole = CFStringFind(text, pattern, c.options);
    EXPECT_EQ(whole.location, c.foundLocation);
  }
}

// In "hello world", "o" sits at 4 and 7, so range (0,4) ("hell") finds nothing. With
// kCFCompareAnchored the match must start at the range start, or end at the range end when
// searching backwards. "world" ends at 11 and is found at 6. Range (1,6) ends at 7, where "lo w"
// (units 3 to 6) ends, so it is found; range (1,7) ends at 8 and misses. In the surrogate row,
// each pair takes two units, so the second x is at 5.
INSTANTIATE_TEST_SUITE_P(
    Options, CFStringFindTable,
    testing::Values(
        FindCase{"hello world", "o", 0, -1, 0, 4, 1}, FindCase{"hello world", "o", 0, -1, kCFCompareBackwards, 7, 1},
        FindCase{"hello world", "o", 5, -1, 0, 7, 1}, FindCase{"hello world", "o", 0, 4, 0, kCFNotFound, 0},
        FindCase{"hello world", "o", 0, 5, kCFCompareBackwards, 4, 1},
        FindCase{"hello world", "hello", 0, -1, kCFCompareAnchored, 0, 5},
        FindCase{"hello world", "world", 0, -1, kCFCompareAnchored, kCFNotFound, 0},
        FindCase{"hello world", "world", 0, -1, kCFCompareAnchored | kCFCompareBackwards, 6, 5},
        FindCase{"hello world", "hello", 0, -1, kCFCompareAnchored | kCFCompareBackwards, kCFNotFound, 0},
        FindCase{"hello world", "lo w", 1, 7, kCFCompareAnchored | kCFCompareBackwards, kCFNotFound, 0},
        FindCase{"hello world", "lo w", 1, 6, kCFCompareAnchored | kCFCompareBackwards, 3, 4},
        FindCase{"Hello World", "WORLD", 0, -1, kCI, 6, 5},
        FindCase{"Hello World", "WORLD", 0, -1, kCI | kCFCompareAnchored, kCFNotFound, 0},
        FindCase{"aXbxc", "x", 0, -1, kCI | kCFCompareBackwards, 3, 1},
        FindCase{"hello", "", 0, -1, 0, kCFNotFound, 0}, FindCase{"", "a", 0, -1, 0, kCFNotFound, 0},
        FindCase{"abc", "abcd", 0, -1, kCI, kCFNotFound, 0},
        // Indices are UTF-16 units, a pair counts two.
        FindCase{"\xF0\x9F\x98\x80x\xF0\x9F\x98\x80x", "x", 0, -1, kCFCompareBackwards, 5, 1},
        FindCase{"\xF0\x9F\x98\x80\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", 0, -1, kCI, 2, 2},
        // Canonical equivalence maps back to the original units.
        FindCase{"cafe\xCC\x81!", "caf\xC3\xA9", 0, -1, kNonlit, 0, 5},
        FindCase{"x caf\xC3\xA9", "cafe\xCC\x81", 0, -1, kNonlit, 2, 4},
        FindCase{"cafe\xCC\x81", "cafe", 0, -1, kNonlit, kCFNotFound, 0},  // never half a character
        FindCase{"cafe\xCC\x81", "cafe", 0, -1, 0, 0, 4},
        FindCase{"r\xC3\xA9sum\xC3\xA9", "resume", 0, -1, kDiacritic, 0, 6},
        FindCase{"RE\xCC\x81SUME\xCC\x81!", "resume", 0, -1, kDiacritic | kCI, 0, 8},
        // Full-width forms.
        FindCase{"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "bc", 0, -1, kWidth | kCI, 1, 2},
        FindCase{"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "BC", 0, -1, 0, kCFNotFound, 0}));

// Both functions compare literally, so "FILE" is not a prefix of "file.txt", and an empty affix
// matches neither end. A four-byte character used as a prefix matches its whole surrogate pair.
TEST(CFStringCompare, PrefixAndSuffix) {
  const struct {
    const char* text;
    const char* affix;
    bool prefix;
    bool suffix;
  } cases[] = {
      {"file.txt", "file", true, false}, {"file.txt", ".txt", false, true}, {"file.txt", "file.txt", true, true},
      {"file.txt", "FILE", false, false}, {"a", "ab", false, false},       {"abc", "", false, false},
      {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80", true, false},
  };
  for (const auto& c : cases) {
    // Boolean is a CF integer type; the cast makes EXPECT_EQ compare and print bool against bool.
    // The temporary strings are released at the end of each full expression.
    EXPECT_EQ(static_cast<bool>(CFStringHasPrefix(Make(c.text), Make(c.affix))), c.prefix) << c.text << " " << c.affix;
    EXPECT_EQ(static_cast<bool>(CFStringHasSuffix(Make(c.text), Make(c.affix))), c.suffix) << c.text << " " << c.affix;
  }
}

}  // namespace
}  // namespace cf_string_compare_tests
