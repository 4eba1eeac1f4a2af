/*
 * Checks that CFStringCreateWithFormat prints numeric conversions exactly as printf does, and adds
 * the CF-specific conversions around them. Format builds a CFString format from UTF-8, formats the
 * arguments and reads the result back through Text. Printf produces the reference text with
 * snprintf, and ExpectLikePrintf runs every spec against every value through both. The remaining
 * tests hold written expectations for star widths, text and character conversions, %@ objects,
 * positional arguments, appending to a mutable string, and input that must be refused or ignored.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace cf_string_format_tests {
namespace {

using Str = CFRef<CFStringRef>;

// Sizes the buffer for the encoding's worst case plus one terminator byte, then trims at the first
// NUL, so a string containing U+0000 is cut there. A null string yields "<NULL>", so a failed
// create shows up as a mismatched expectation.
std::string Text(CFStringRef str) {
  if (str == nullptr) return "<NULL>";
  std::string out(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(str), kCFStringEncodingUTF8)) + 1, '\0');
  EXPECT_TRUE(CFStringGetCString(str, out.data(), static_cast<CFIndex>(out.size()), kCFStringEncodingUTF8));
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Arguments pass through C varargs unchanged, so each value's type must match its conversion
// exactly, as with printf.
template <class... Args>
std::string Format(const char* format, Args... args) {
  Str formatString = Str::Adopt(CFStringCreateWithCString(nullptr, format, kCFStringEncodingUTF8));
  Str result = Str::Adopt(CFStringCreateWithFormat(nullptr, nullptr, formatString, args...));
  return Text(result);
}

// snprintf truncates at 511 characters plus the terminator; every reference here is far shorter.
template <class... Args>
std::string Printf(const char* format, Args... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Every numeric conversion prints exactly what printf prints.
template <class T>
void ExpectLikePrintf(const char* const* specs, size_t count, const T* values, size_t valueCount) {
  // Checks count × valueCount pairs; the failure message names the spec and the value's index.
  for (size_t s = 0; s < count; ++s)
    for (size_t v = 0; v < valueCount; ++v)
      EXPECT_EQ(Format(specs[s], values[v]), Printf(specs[s], values[v])) << specs[s] << " value #" << v;
}

// Every spec meets every value, so narrowing specs such as %hhd and %hu receive values like 65535
// and INT_MIN and must truncate exactly as printf does.
TEST(CFStringFormat, IntegersMatchPrintf) {
  const char* intSpecs[] = {"%d", "%i", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%8.3d", "%-+8.3d|",
                            "%u", "%x", "%X", "%#x", "%#o", "%o", "%08X", "%hhd", "%hd", "%hu", "%hhx", "%0d", "%.0d"};
  const int ints[] = {0, 1, -1, 42, -42, 255, 65535, INT_MAX, INT_MIN, 123456};
  ExpectLikePrintf(intSpecs, std::size(intSpecs), ints, std::size(ints));

  const char* longSpecs[] = {"%ld", "%lu", "%lx", "%20ld", "%-20ld|", "%lld", "%llu", "%llX", "%jd", "%ju"};
  const long long longs[] = {0, -1, LLONG_MAX, LLONG_MIN, 1234567890123LL};
  ExpectLikePrintf(longSpecs, std::size(longSpecs), longs, std::size(longs));

  const char* sizeSpecs[] = {"%zu", "%zx", "%zd", "%12zu", "%td"};
  const size_t sizes[] = {0, 1, SIZE_MAX, 4096};
  ExpectLikePrintf(sizeSpecs, std::size(sizeSpecs), sizes, std::size(sizes));

  EXPECT_EQ(Format("%qd", 5LL), "5");
  // %D, %U and %O take long arguments and print like d, u and o, so 8 in octal prints as 10.
  EXPECT_EQ(Format("%D %U %O", 7L, 8UL, 8UL), "7 8 10");
}

TEST(CFStringFormat, FloatsMatchPrintf) {
  const char* specs[] = {"%f", "%.2f", "%10.3f", "%-10.1f|", "%+f", "%e", "%E", "%.3e", "%g", "%G", "%.3g",
                         "%10g", "%#g", "%a", "%A", "%F", "%02.0f", "%.0f", "%012.4f", "%.17g", "%.0e"};
  const double values[] = {0.0, -0.0, 1.0, -1.5, 0.1, 2.5, 3.5, 59.6, 59.4, 1e-7, 123456789.123, 1e300,
                           -2.675, 0.5, 1.0 / 3.0};
  ExpectLikePrintf(specs, std::size(specs), values, std::size(values));
  const char* longSpecs[] = {"%Lf", "%.3Le", "%Lg"};
  const long double longValues[] = {1.5L, -0.1L, 1e100L};
  ExpectLikePrintf(longSpecs, std::size(longSpecs), longValues, std::size(longValues));
  // %f spells infinity in lowercase and %F in uppercase, and the sign is kept.
  EXPECT_EQ(Format("%f %F", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()), "inf -INF");
}

TEST(CFStringFormat, SecondsRoundLikePrintf) {
  // "%02.0f" rounds half to even and carries like printf: 59.6 prints as 60.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{59.6, "60"}, {0.4, "00"}, {0.5, "00"}, {1.5, "02"}, {2.5, "02"}, {9.5, "10"}, {7.0, "07"}};
  for (const auto& c : cases) EXPECT_EQ(Format("%02.0f", c.seconds), c.text) << c.seconds;
  // The formatter does not know the fields form a time, so 59.6 seconds prints as 60 and does not
  // carry into the minutes.
  EXPECT_EQ(Format("%4d-%02d-%02d %d:%02d:%02.0f %@ - ", 2024, 3, 9, 7, 5, 59.6, CFSTR("Velm")),
            "2024-03-09 7:05:60 Velm - ");
}

// Each star row is checked against printf with the same width, precision and value.
TEST(CFStringFormat, StarWidthsAndPrecisions) {
  const struct {
    const char* format;
    int width;
    int precision;
    double value;
  } cases[] = {
      {"%*.*f|", 10, 2, 3.14159}, {"%*.*f|", -10, 2, 3.14159}, {"%*.*f|", 3, -1, 2.5}, {"%-*.*e|", 14, 3, 1234.5},
      {"%*.*g|", 0, 0, 0.001},
  };
  // A negative star width, as in -10, means left-justify in 10 columns; a negative precision
  // counts as omitted, so 2.5 prints with the default six decimals.
  for (const auto& c : cases)
    EXPECT_EQ(Format(c.format, c.width, c.precision, c.value), Printf(c.format, c.width, c.precision, c.value))
        << c.format << " " << c.width << " " << c.precision;
  EXPECT_EQ(Format("[%*d]", 6, 42), "[    42]");
  EXPECT_EQ(Format("[%-*d]", 6, 42), "[42    ]");
  // For %s the precision counts bytes of the C string, so 3 keeps "abc".
  EXPECT_EQ(Format("[%.*s]", 3, "abcdef"), "[abc]");
}

TEST(CFStringFormat, TextConversions) {
  // A zero-terminated UniChar array for %S; 0xD83D and 0xDE00 together form one surrogate pair.
  const UniChar units[] = {u'U', 0xE9, 0xD83D, 0xDE00, 0};
  // Each Format call runs once, while the array is initialised; the loop only compares results.
  // "%.2S" counts UTF-16 units and stops before the pair. "%5%" ignores the width and prints a
  // single percent sign.
  const struct {
    std::string actual;
    std::string expected;
  } cases[] = {
      {Format("%s|%5s|%-5s|", "ab", "ab", "ab"), "ab|   ab|ab   |"},
      {Format("%s", "caf\xC3\xA9 \xF0\x9F\x98\x80"), "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {Format("%.4s|", "caf\xC3\xA9"), "caf|"},  // the precision never cuts a character in two
      {Format("%s", static_cast<const char*>(nullptr)), "(null)"},
      {Format("%s", "bad\xFF"), "bad\xEF\xBF\xBD"},
      {Format("%S", units), "U\xC3\xA9\xF0\x9F\x98\x80"},
      {Format("%.2S", units), "U\xC3\xA9"},
      {Format("%c%c%c", 'a', 'b', 'c'), "abc"},
      {Format("%3c|%-3c|", 'x', 'y'), "  x|y  |"},
      {Format("%C", 0x20AC), "\xE2\x82\xAC"},
      {Format("%lc", static_cast<wint_t>(0x1F600)), "\xF0\x9F\x98\x80"},
      {Format("%ls", L"w\u00E9"), "w\xC3\xA9"},
      {Format("100%%"), "100%"},
      {Format("%5%|"), "%|"},
      {Format("%p", reinterpret_cast<void*>(0x1234)), "0x1234"},
      {Format("%p", static_cast<void*>(nullptr)), "0x0"},
      {Format("%10p|", reinterpret_cast<void*>(0xabc)), "     0xabc|"},
      {Format("no conversions"), "no conversions"},
      {Format("%y %d", 5), "%y 5"},  // an unknown conversion is copied
      {Format("trailing %"), "trailing %"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// %@ prints an object's description. A CFNumber holding the double 0.1 prints 17 significant
// digits. In "%3$*1$.*2$f" the width comes from argument 1 (8) and the precision from argument 2
// (3), giving "   3.142". With "%.1f", 2.25 prints as 2.2.
TEST(CFStringFormat, ObjectsPrintTheirDescriptions) {
  // A mutable copy goes through %@ the same way as a constant string.
  const CFRef<CFMutableStringRef> mutableText =
      CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, CFSTR("m\xC3\xA9")));
  const int integer = -42;
  const double real = 1.5;
  const double tenth = 0.1;
  CFRef<CFNumberRef> intNumber = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberIntType, &integer));
  CFRef<CFNumberRef> realNumber = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberDoubleType, &real));
  CFRef<CFNumberRef> tenthNumber = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberDoubleType, &tenth));
  const struct {
    std::string actual;
    std::string expected;
  } cases[] = {
      {Format("<%@>", CFSTR("text")), "<text>"},
      {Format("<%@>", mutableText.get()), "<m\xC3\xA9>"},
      {Format("<%@>", static_cast<CFTypeRef>(nullptr)), "<(null)>"},
      {Format("%@ %@ %@", intNumber.get(), realNumber.get(), tenthNumber.get()), "-42 1.5 0.10000000000000001"},
      {Format("%@/%@", kCFBooleanTrue, kCFBooleanFalse), "true/false"},
      {Format("[%6@|%-6@]", CFSTR("ab"), CFSTR("cd")), "[    ab|cd    ]"},
      {Format("MoveFile failed %@, %@", CFSTR("a"), CFSTR("b")), "MoveFile failed a, b"},
      {Format("%2$@ %1$@ %2$@", CFSTR("one"), CFSTR("two")), "two one two"},
      {Format("%2$d-%1$s-%3$.1f", "x", 7, 2.25), "7-x-2.2"},
      {Format("%3$*1$.*2$f|", 8, 3, 3.14159), "   3.142|"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(CFStringFormat, AppendFormatAndItsGuards) {
  const CFRef<CFMutableStringRef> str = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, CFSTR("ab")));
  // "ab[ab]" shows the argument is read as it was before the append began.
  CFStringAppendFormat(str, nullptr, CFSTR("[%@]"), str.get());  // the argument is the string itself
  EXPECT_EQ(Text(str), "ab[ab]");
  CFStringAppendFormat(str, nullptr, CFSTR("%d%s"), 1, "x");
  EXPECT_EQ(Text(str), "ab[ab]1x");
  // A null format leaves the string unchanged.
  CFStringAppendFormat(str, nullptr, nullptr);
  EXPECT_EQ(Text(str), "ab[ab]1x");

  int untouched = 99;
  EXPECT_EQ(Format("a%nb", &untouched), "ab");  // "%n" never writes
  EXPECT_EQ(untouched, 99);
  // Creating with a null format returns null rather than an empty string.
  EXPECT_EQ(CFStringCreateWithFormat(nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace cf_string_format_tests
