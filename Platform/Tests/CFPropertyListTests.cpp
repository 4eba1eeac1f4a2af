/*
 * Checks CFPropertyList reading and writing in XML and binary form: a fixed dictionary against an
 * expected file, and round trips of every value type. It checks the exact text of reals and dates,
 * and the rejection of malformed input with kCFPropertyListReadCorruptError. It also checks the
 * limits on how far shared objects may expand when read, written or deep copied, and agreement
 * with libplist as an independent reader and writer. Values come from the small constructors Str,
 * Int, Real, Date, Bytes, Array and Dict, each returning an adopted Ref. Serialise and Parse wrap
 * the library calls. BinaryList assembles binary lists byte by byte, so malformed layouts and
 * exact patterns of sharing can be fed to the reader.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <dirent.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "HeapMeter.h"
#include "HostilePropertyLists.h"
#include "ResidentMemory.h"
#include "TestRoot.h"

namespace cf_property_list_tests {
namespace {

using Ref = CFRef<CFTypeRef>;

Ref Str(const char* text) { return Ref::Adopt(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8)); }
Ref Int(int64_t value) { return Ref::Adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value)); }
Ref Real(double value) { return Ref::Adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &value)); }
Ref Date(double at) { return Ref::Adopt(CFDateCreate(nullptr, at)); }
Ref Bytes(const std::string& bytes) {
  return Ref::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}
// The array takes raw pointers, but its callbacks retain each element, so the vector of Refs may
// be destroyed after the call.
Ref Array(std::vector<Ref> values) {
  std::vector<const void*> raw;
  for (auto& value : values) raw.push_back(value.get());
  return Ref::Adopt(CFArrayCreate(nullptr, raw.data(), static_cast<CFIndex>(raw.size()), &kCFTypeArrayCallBacks));
}
// The dictionary is created raw and adopted only at the end. Each key Ref is released at once
// because the key callbacks retain it. A repeated key keeps its last value.
Ref Dict(std::vector<std::pair<const char*, Ref>> entries) {
  CFMutableDictionaryRef dict =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (auto& [key, value] : entries) CFDictionarySetValue(dict, Str(key).get(), value.get());
  return Ref::Adopt(dict);
}

// Copies exactly CFDataGetLength bytes, so embedded NUL bytes are kept.
std::string Text(CFDataRef data) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}
// Yields "" when conversion fails, for example when the text needs more than 4095 bytes of UTF-8.
std::string Text(CFStringRef str) {
  char buffer[4096];
  return CFStringGetCString(str, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "";
}

// Callers treat an empty result as a refused write, since a failed call gives null data.
std::string Serialise(CFTypeRef plist, CFPropertyListFormat format) {
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(CFPropertyListCreateData(nullptr, plist, format, 0, nullptr));
  return data ? Text(data) : std::string();
}

// Parses bytes; on failure returns NULL and the error's code and description.
Ref Parse(const std::string& bytes, CFOptionFlags options = kCFPropertyListImmutable,
          CFPropertyListFormat* format = nullptr, CFIndex* code = nullptr, std::string* why = nullptr) {
  // Bytes returns a Ref. release hands its one reference to the typed CFRef, so the data is still
  // released exactly once.
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(static_cast<CFDataRef>(Bytes(bytes).release()));
  CFErrorRef error = nullptr;
  Ref result = Ref::Adopt(CFPropertyListCreateWithData(nullptr, data, options, format, &error));
  // An error returned through the out parameter belongs to the caller. Adopting it at once
  // releases it on every path.
  const CFRef<CFErrorRef> heldError = CFRef<CFErrorRef>::Adopt(error);
  // code and why are written only on failure, so callers set them beforehand and check them only
  // when the parse fails.
  if (error != nullptr) {
    if (code != nullptr) *code = CFErrorGetCode(error);
    CFRef<CFStringRef> description = CFRef<CFStringRef>::Adopt(CFErrorCopyDescription(error));
    if (why != nullptr) *why = Text(description);
  }
  return result;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Bytes 0, 1, ..., n-1, each converted to char. Range(256) holds every byte value once.
std::string Range(int n) {
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// 2024-02-29T13:45:30Z
constexpr double kLeapDay = 730907130.0;

// The keys cover every value type: markup that XML must escape, UTF-8 of two, three and four
// bytes, and 9007199254740993 (2^53+1), which a double cannot hold exactly. They also cover reals
// with and without a fraction, and an empty string and empty data next to non-empty ones.
Ref FixedDictionary() {
  return Dict({
      {"Array", Array({Int(1), Str("two"), Array({}), Dict({})})},
      {"Data", Bytes(Range(100))},
      {"Date", Date(kLeapDay)},
      {"Empty", Str("")},
      {"Escaped", Str("a & b < c > d \"q\" 'a'")},
      {"False", Ref(kCFBooleanFalse)},
      {"Integer", Int(-42)},
      {"Large", Int(9007199254740993LL)},
      {"Nested", Dict({{"Deep Data", Bytes(Range(100))}, {"Empty Data", Bytes("")}, {"True", Ref(kCFBooleanTrue)}})},
      {"Real", Real(0.1)},
      {"Third", Real(1.0 / 3)},
      {"Unicode", Str("Gr\xC3\xBC\xC3\x9F" "e, \xE6\x97\xA5\xE6\x9C\xAC, \xF0\x9F\x98\x80")},
      {"Whole", Real(3.0)},
      {"lower", Str("sorted after upper case")},
  });
}

// Fixtures are read from the folder that the VELM_PLATFORM_TEST_DATA macro names.
std::string Fixture(const char* name) { return VelmTest::ReadFile(std::string(VELM_PLATFORM_TEST_DATA) + "/" + name); }

}  // namespace

// Bytes are compared exactly, so any change in indentation, key order, escaping or line breaks
// shows up here.
TEST(CFPropertyList, XMLOfAFixedDictionaryMatchesTheExpectedFile) {
  const std::string expected = Fixture("PropertyListExpected.plist");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Serialise(FixedDictionary(), kCFPropertyListXMLFormat_v1_0), expected);
}

TEST(CFPropertyList, ExpectedFileReadsBackAsTheDictionary) {
  // format starts at binary, so reading the XML file must overwrite it.
  CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
  Ref parsed = Parse(Fixture("PropertyListExpected.plist"), kCFPropertyListImmutable, &format);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
  EXPECT_TRUE(CFEqual(parsed, FixedDictionary()));
}

// ---------------------------------------------------------------------------------------
// Round trips of every value type through both formats and all mutability options.

struct RoundTripCase {
  const char* name;
  // A function rather than a value, so every parameter combination builds fresh objects shared
  // with no other case.
  Ref (*make)();
};
// Lets gtest print the case name in failure output instead of raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// Integers sit at each byte-width boundary: 255, 65535, 2^32-1 and 2^32. Reals cover double's
// extremes, -0 and infinity. Dates fall on both sides of the reference time. SharedLeaves holds
// repeated strings and one value 7 as an integer, a real and a date, all of which must come back
// as the types they were.
const RoundTripCase kRoundTripCases[] = {
    {"AsciiString", [] { return Str("hello, world"); }},
    {"LongAsciiString", [] { return Str("a string longer than fifteen characters"); }},
    {"EmptyString", [] { return Str(""); }},
    {"UnicodeString", [] { return Str("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC"); }},
    {"MarkupString", [] { return Str("<key>&amp;</key> ]]> \t\r\n"); }},
    {"Zero", [] { return Int(0); }},
    {"OneByte", [] { return Int(255); }},
    {"TwoBytes", [] { return Int(65535); }},
    {"FourBytes", [] { return Int(4294967295LL); }},
    {"EightBytes", [] { return Int(4294967296LL); }},
    {"Negative", [] { return Int(-1); }},
    {"Minimum", [] { return Int(std::numeric_limits<int64_t>::min()); }},
    {"Maximum", [] { return Int(std::numeric_limits<int64_t>::max()); }},
    {"Tenth", [] { return Real(0.1); }},
    {"NegativeZero", [] { return Real(-0.0); }},
    {"Huge", [] { return Real(1.7976931348623157e308); }},
    {"Subnormal", [] { return Real(5e-324); }},
    {"Infinity", [] { return Real(-std::numeric_limits<double>::infinity()); }},
    {"True", [] { return Ref(kCFBooleanTrue); }},
    {"False", [] { return Ref(kCFBooleanFalse); }},
    {"EmptyData", [] { return Bytes(""); }},
    {"Data", [] { return Bytes(Range(256)); }},
    {"DateAtEpoch", [] { return Date(0); }},
    {"DateBefore1970", [] { return Date(-1e9); }},
    {"DateLeapDay", [] { return Date(kLeapDay); }},
    {"DateBeforeYearZero", [] { return Date(-63300000000.0); }},
    {"DateFarFuture", [] { return Date(9e11); }},
    {"EmptyArray", [] { return Array({}); }},
    {"EmptyDictionary", [] { return Dict({}); }},
    {"Nested", [] { return Array({Dict({{"k", Array({Int(1), Str("x"), Dict({})})}}), Array({Array({})})}); }},
    {"SharedLeaves", [] { return Array({Str("same"), Str("same"), Int(7), Int(7), Real(7), Date(7)}); }},
    {"Fixed", [] { return FixedDictionary(); }},
    {"ManyEntries",
     [] {
       std::vector<Ref> values;
       // i * 7919 keeps the strings distinct. Root, 300 arrays, 300 integers and 300 strings make
       // 901 objects, more than one-byte references can index.
       for (int i = 0; i < 300; ++i) values.push_back(Array({Int(i), Str(std::to_string(i * 7919).c_str())}));
       return Array(values);
     }},
};

// Pairs the format that is written with the mutability option used to read it back.
struct FormatAndOption {
  CFPropertyListFormat format;
  CFOptionFlags options;
};
void PrintTo(const FormatAndOption& m, std::ostream* os) { *os << m.format << "/" << m.options; }

class CFPropertyListRoundTrip : public ::testing::TestWithParam<std::tuple<RoundTripCase, FormatAndOption>> {};

TEST_P(CFPropertyListRoundTrip, ReadsBackEqual) {
  const auto& [testCase, mode] = GetParam();
  Ref value = testCase.make();
  const std::string bytes = Serialise(value, mode.format);
  ASSERT_FALSE(bytes.empty());
  // OpenStep is neither written format, so a read that failed to report the format would fail the
  // check.
  CFPropertyListFormat format = kCFPropertyListOpenStepFormat;
  std::string why;
  Ref parsed = Parse(bytes, mode.options, &format, nullptr, &why);
  ASSERT_TRUE(parsed) << why;
  EXPECT_EQ(format, mode.format);
  EXPECT_TRUE(CFEqual(parsed, value));
  // A second trip gives the same bytes, whatever the value (NaN and -0 included).
  EXPECT_EQ(Serialise(parsed, mode.format), bytes);
}

// XML is read immutable and with mutable leaves, and binary with all three options: five modes for
// each case.
INSTANTIATE_TEST_SUITE_P(
    AllValues, CFPropertyListRoundTrip,
    ::testing::Combine(::testing::ValuesIn(kRoundTripCases),
                       ::testing::Values(FormatAndOption{kCFPropertyListXMLFormat_v1_0, kCFPropertyListImmutable},
                                         FormatAndOption{kCFPropertyListXMLFormat_v1_0,
                                                         kCFPropertyListMutableContainersAndLeaves},
                                         FormatAndOption{kCFPropertyListBinaryFormat_v1_0, kCFPropertyListImmutable},
                                         FormatAndOption{kCFPropertyListBinaryFormat_v1_0,
                                                         kCFPropertyListMutableContainers},
                                         FormatAndOption{kCFPropertyListBinaryFormat_v1_0,
                                                         kCFPropertyListMutableContainersAndLeaves})),
    [](const auto& info) {
      // Names join the case, the format and the option number, for example Zero_Binary_0 for an
      // immutable binary read.
      const auto& mode = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) +
             (mode.format == kCFPropertyListXMLFormat_v1_0 ? "_XML" : "_Binary") + "_" +
             std::to_string(mode.options);
    });

// An SInt8 and a float both widen when written: integers read back as SInt64 and reals as Float64.
// The whole real 2.0 stays a real instead of becoming an integer.
TEST(CFPropertyList, NumbersComeBackAsSixtyFourBitIntegersAndDoubles) {
  for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    const int8_t small = -5;
    const float single = 1.5f;
    Ref in = Array({Ref::Adopt(CFNumberCreate(nullptr, kCFNumberSInt8Type, &small)),
                    Ref::Adopt(CFNumberCreate(nullptr, kCFNumberFloatType, &single)), Real(2.0)});
    Ref out = Parse(Serialise(in, format));
    ASSERT_TRUE(out);
    auto number = [&](CFIndex i) { return (CFNumberRef)CFArrayGetValueAtIndex((CFArrayRef)out.get(), i); };
    EXPECT_EQ(CFNumberGetType(number(0)), kCFNumberSInt64Type);
    EXPECT_EQ(CFNumberGetType(number(1)), kCFNumberFloat64Type);
    EXPECT_TRUE(CFNumberIsFloatType(number(2))) << "a whole real stays a real";
    double value = 0;
    CFNumberGetValue(number(1), kCFNumberFloat64Type, &value);
    EXPECT_EQ(value, 1.5);
  }
}

TEST(CFPropertyList, NaNSurvivesBothFormats) {
  for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    // Only isnan is checked, not the NaN's bits; the random loop below skips NaNs for the same
    // reason.
    Ref out = Parse(Serialise(Real(std::nan("")), format));
    ASSERT_TRUE(out);
    double value = 0;
    CFNumberGetValue((CFNumberRef)out.get(), kCFNumberFloat64Type, &value);
    EXPECT_TRUE(std::isnan(value));
  }
}

TEST(CFPropertyList, RealsAreWrittenAsTheShortestTextThatReadsBack) {
  // The shortest text that reads back: 0.1 rather than 17 digits, 3.0 as 3, exponents with a sign
  // and at least two digits (1e-07), -0 kept, and infinities written as words.
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"},       {3.0, "3"},           {-0.5, "-0.5"},          {1e20, "1e+20"},
               {1e-7, "1e-07"},    {-0.0, "-0"},          {123456.789, "123456.789"},
               {std::numeric_limits<double>::infinity(), "+infinity"},
               {-std::numeric_limits<double>::infinity(), "-infinity"}};
  for (const auto& c : cases) {
    const std::string xml = Serialise(Real(c.value), kCFPropertyListXMLFormat_v1_0);
    EXPECT_NE(xml.find(std::string("<real>") + c.text + "</real>"), std::string::npos) << xml;
  }
  // Every double reads back bit for bit.
  std::mt19937_64 random(42);
  // Random 64-bit patterns reach subnormals, infinities and extreme exponents. Comparison is by
  // bytes, so -0 and 0 are told apart.
  for (int i = 0; i < 2000; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isnan(value)) continue;
    Ref out = Parse(Serialise(Real(value), kCFPropertyListXMLFormat_v1_0));
    ASSERT_TRUE(out);
    double back = 0;
    CFNumberGetValue((CFNumberRef)out.get(), kCFNumberFloat64Type, &back);
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << value;
  }
}

TEST(CFPropertyList, DatesAreWrittenInUTCWithWholeSeconds) {
  // Fractions are dropped by rounding down, not toward zero. 0.999 writes the same second as 0,
  // while -0.5 writes the same second as -1.
  const struct {
    double at;
    const char* text;
  } cases[] = {{0, "2001-01-01T00:00:00Z"},         {-1, "2000-12-31T23:59:59Z"},
               {0.999, "2001-01-01T00:00:00Z"},     {-0.5, "2000-12-31T23:59:59Z"},
               {kLeapDay, "2024-02-29T13:45:30Z"},  {-978307200, "1970-01-01T00:00:00Z"},
               {3124137599, "2099-12-31T23:59:59Z"}};
  for (const auto& c : cases) {
    const std::string xml = Serialise(Date(c.at), kCFPropertyListXMLFormat_v1_0);
    EXPECT_NE(xml.find(std::string("<date>") + c.text + "</date>"), std::string::npos) << xml;
  }
}

// Base64 lines at t tabs may hold at most 76 - 8t characters, never fewer than 16, and always a
// multiple of 4. From 9 tabs on, 76 - 8t is 4 or less, so the floor of 16 applies deep in these 12
// wrapping arrays.
TEST(CFPropertyList, DataLinesFitTheColumnsAtEveryDepth) {
  Ref value = Bytes(Range(200));
  for (int depth = 0; depth < 12; ++depth) value = Array({value});
  const std::string xml = Serialise(value, kCFPropertyListXMLFormat_v1_0);
  size_t lines = 0;
  for (size_t at = 0; at < xml.size();) {
    const size_t end = xml.find('\n', at);
    const std::string line = xml.substr(at, end - at);
    at = end + 1;
    const size_t tabs = line.find_first_not_of('\t');
    const std::string body = line.substr(tabs);
    // Lines that start with a tag, or hold only tabs, are skipped, so only base64 lines are
    // measured.
    if (body.empty() || body[0] == '<') continue;
    ++lines;
    // The subtraction is guarded because 76 - 8 * tabs would wrap around as a size_t once tabs
    // passes 9.
    const size_t expected = std::max<size_t>(16, 76 > 8 * tabs ? 76 - 8 * tabs : 0);
    EXPECT_LE(body.size(), expected) << "depth " << tabs;
    EXPECT_EQ(body.size() % 4, 0u);
  }
  // Proves the loop measured at least one data line, and that the deeply indented XML still reads.
  EXPECT_GT(lines, 0u);
  EXPECT_TRUE(Parse(xml));
}

TEST(CFPropertyList, MutabilityOptionsDecideWhatCanChange) {
  const std::string bytes = Serialise(Array({Str("leaf"), Bytes("ab"), Dict({})}), kCFPropertyListBinaryFormat_v1_0);
  const std::string xml = Serialise(Array({Str("leaf"), Bytes("ab"), Dict({})}), kCFPropertyListXMLFormat_v1_0);
  // Mutations on immutable objects leave them unchanged here, so the lengths show which option
  // allowed what. Immutable keeps the array at 3 and the dict at 0. Mutable containers raise those
  // to 4 and 1. Only mutable leaves let the string reach 5 and the data 3.
  for (const std::string& input : {bytes, xml}) {
    for (CFOptionFlags options : {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                  kCFPropertyListMutableContainersAndLeaves}) {
      Ref parsed = Parse(input, options);
      ASSERT_TRUE(parsed);
      auto array = (CFMutableArrayRef)parsed.get();
      auto string = (CFMutableStringRef)CFArrayGetValueAtIndex(array, 0);
      auto data = (CFMutableDataRef)CFArrayGetValueAtIndex(array, 1);
      auto dict = (CFMutableDictionaryRef)CFArrayGetValueAtIndex(array, 2);
      CFStringAppend(string, CFSTR("!"));
      CFDataAppendBytes(data, reinterpret_cast<const UInt8*>("c"), 1);
      CFDictionarySetValue(dict, CFSTR("k"), CFSTR("v"));
      CFArrayAppendValue(array, kCFBooleanTrue);
      const bool containers = options != kCFPropertyListImmutable;
      const bool leaves = options == kCFPropertyListMutableContainersAndLeaves;
      EXPECT_EQ(CFArrayGetCount(array), containers ? 4 : 3) << options;
      EXPECT_EQ(CFDictionaryGetCount(dict), containers ? 1 : 0) << options;
      EXPECT_EQ(CFStringGetLength(string), leaves ? 5 : 4) << options;
      EXPECT_EQ(CFDataGetLength(data), leaves ? 3 : 2) << options;
    }
  }
}

// ---------------------------------------------------------------------------------------
// XML reading.

TEST(CFPropertyList, AcceptsTheXMLThatOtherWritersProduce) {
  // Accepted variations: no DOCTYPE or plist element, comments and CDATA inside a string, and
  // numeric and named references, with &#x1F600; giving a four-byte character. Also accepted:
  // spaces and hex in integers (0x1F is 31), wrapped or unpadded base64, a byte-order mark, and
  // UTF-16 little endian. Rounding these out are a quoted > inside an attribute, a repeated key
  // keeping its last value, and a declared but unused entity.
  const struct {
    const char* name;
    std::string xml;
    Ref expected;
  } cases[] = {
      {"no document type", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<plist version=\"1.0\">\n<dict/>\n</plist>\n",
       Dict({})},
      {"no plist element", "<array><integer>1</integer></array>", Array({Int(1)})},
      {"comments and CDATA", "<plist><!-- c --><string>a<![CDATA[<&>]]><!-- x -->b</string><!-- d --></plist>",
       Str("a<&>b")},
      {"references", "<string>&#x41;&#66;&quot;&apos;&amp;&lt;&gt;&#x1F600;</string>",
       Str("AB\"'&<>\xF0\x9F\x98\x80")},
      {"spaces in numbers", "<array><integer> -12 </integer><integer>0x1F</integer><real> +1.5e3 </real></array>",
       Array({Int(-12), Int(31), Real(1500)})},
      {"wrapped base64", "<data>\n  AAEC\n\tAw==  \n</data>", Bytes(std::string("\0\1\2\3", 4))},
      {"base64 without padding", "<data>AAECAw</data>", Bytes(std::string("\0\1\2\3", 4))},
      {"byte-order mark", "\xEF\xBB\xBF<string>x</string>", Str("x")},
      {"UTF-16 little endian", std::string("\xFF\xFE<\0s\0t\0r\0i\0n\0g\0>\0\xE9\0<\0/\0s\0t\0r\0i\0n\0g\0>\0", 38),
       Str("\xC3\xA9")},
      {"attributes", "<plist version='1.0' note=\"a > b\"><true/></plist>", Ref(kCFBooleanTrue)},
      {"duplicate keys", "<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>",
       Dict({{"a", Int(2)}})},
      {"document type with subset",
       "<!DOCTYPE plist [ <!ENTITY e \"boom\"> ]><plist><string>ok</string></plist>", Str("ok")},
  };
  for (const auto& c : cases) {
    std::string why;
    Ref parsed = Parse(c.xml, kCFPropertyListImmutable, nullptr, nullptr, &why);
    ASSERT_TRUE(parsed) << c.name << ": " << why;
    EXPECT_TRUE(CFEqual(parsed, c.expected)) << c.name;
  }
  // Both empty forms read: self-closing tags and open-close pairs give empty values and true.
  Ref empties = Parse("<array><string/><data/><dict></dict><array></array><true></true></array>");
  ASSERT_TRUE(empties);
  EXPECT_TRUE(CFEqual(empties, Array({Str(""), Bytes(""), Dict({}), Array({}), Ref(kCFBooleanTrue)})));
  // Reals also accept the words nan, +infinity and the short -inf.
  Ref words = Parse("<array><real>nan</real><real>+infinity</real><real>-inf</real></array>");
  ASSERT_TRUE(words);
  double values[3];
  for (CFIndex i = 0; i < 3; ++i)
    CFNumberGetValue((CFNumberRef)CFArrayGetValueAtIndex((CFArrayRef)words.get(), i), kCFNumberFloat64Type, &values[i]);
  EXPECT_TRUE(std::isnan(values[0]));
  EXPECT_EQ(values[1], std::numeric_limits<double>::infinity());
  EXPECT_EQ(values[2], -std::numeric_limits<double>::infinity());
}

TEST(CFPropertyList, RejectsMalformedXMLWithAnError) {
  // Each case must fail with the corrupt-read code and a non-empty description.
  // 9223372036854775808 is one past INT64_MAX, and the 29th of February is refused in a non-leap
  // year. Five base64 characters leave a sextet that makes no byte. References to NUL or a lone
  // surrogate are refused, and 600 nested arrays pass the depth limit that 500 stay within.
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"empty", ""},
      {"only white space", " \n\t"},
      {"plain text", "hello"},
      {"only a declaration", "<?xml version=\"1.0\"?>"},
      {"empty plist", "<plist version=\"1.0\"/>"},
      {"plist without value", "<plist></plist>"},
      {"unterminated dict", "<plist><dict><key>a</key><string>b</string>"},
      {"unterminated string", "<string>abc"},
      {"mismatched tag", "<array><string>a</integer></array>"},
      {"unknown tag", "<plist><set/></plist>"},
      {"key outside dict", "<array><key>a</key></array>"},
      {"key without value", "<dict><key>a</key></dict>"},
      {"value without key", "<dict><string>a</string></dict>"},
      {"text in dict", "<dict>oops<key>a</key><true/></dict>"},
      {"text in array", "<array><true/>x</array>"},
      {"element in string", "<string>a<b/>c</string>"},
      {"malformed integer", "<integer>12a</integer>"},
      {"empty integer", "<integer></integer>"},
      {"integer overflow", "<integer>9223372036854775808</integer>"},
      {"integer underflow", "<integer>-9223372036854775809</integer>"},
      {"malformed real", "<real>1.5.2</real>"},
      {"double sign real", "<real>+-1</real>"},
      {"month 13", "<date>2024-13-01T00:00:00Z</date>"},
      {"February 30", "<date>2023-02-29T00:00:00Z</date>"},
      {"date without zone", "<date>2024-01-01T00:00:00</date>"},
      {"bad base64", "<data>AA@A</data>"},
      {"base64 after padding", "<data>AA==AA==</data>"},
      {"base64 single sextet", "<data>AAAAA</data>"},
      {"unknown entity", "<string>&nbsp;</string>"},
      {"entity from the subset", "<!DOCTYPE plist [ <!ENTITY e \"boom\"> ]><string>&e;</string>"},
      {"NUL reference", "<string>&#0;</string>"},
      {"surrogate reference", "<string>&#xD800;</string>"},
      {"unterminated reference", "<string>&amp</string>"},
      {"text after the list", "<plist><true/></plist>junk"},
      {"second root", "<true/><false/>"},
      {"invalid UTF-8", "<string>\xC3\x28</string>"},
      {"overlong UTF-8", "<string>\xC0\xAF</string>"},
      {"unterminated comment", "<plist><!-- <true/></plist>"},
      {"unterminated tag", "<plist version=\"1.0\""},
      {"unsupported encoding", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><string>a</string>"},
      {"broken UTF-16", std::string("\xFE\xFF\xD8\x00\x00<", 6)},
      {"too deep", Repeat("<array>", 600)},
  };
  for (const auto& c : cases) {
    CFIndex code = 0;
    std::string why;
    Ref parsed = Parse(c.xml, kCFPropertyListImmutable, nullptr, &code, &why);
    EXPECT_FALSE(parsed) << c.name;
    EXPECT_EQ(code, kCFPropertyListReadCorruptError) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

TEST(CFPropertyList, XMLErrorsNameTheLine) {
  std::string why;
  EXPECT_FALSE(Parse("<plist>\n<dict>\n<key>a</key>\n<bogus/>\n</dict>\n</plist>", 0, nullptr, nullptr, &why));
  EXPECT_NE(why.find("bogus"), std::string::npos) << why;
  EXPECT_NE(why.find("line 4"), std::string::npos) << why;
}

TEST(CFPropertyList, NestingUpToTheLimitIsRead) {
  // 500 levels read, which brackets the limit with the 600 refused above.
  EXPECT_TRUE(Parse(Repeat("<array>", 500) + Repeat("</array>", 500)));
}

// ---------------------------------------------------------------------------------------
// Binary reading.

namespace {

// A binary list assembled by hand: objects (each a byte string), the root and the sizes.
std::string BinaryList(const std::vector<std::string>& objects, uint64_t top = 0, int offsetSize = 1,
                       int refSize = 1, int64_t countOverride = -1) {
  // The layout: the 8-byte header, the objects back to back, and a table of offsetSize-byte
  // big-endian offsets. Then comes a 32-byte trailer of six zero bytes, the offset size, the
  // reference size, and three big-endian 64-bit values: object count, root index and table offset.
  // countOverride lets a case write a count that disagrees with the objects.
  std::string out = "bplist00";
  std::vector<uint64_t> offsets;
  for (const auto& object : objects) {
    offsets.push_back(out.size());
    out += object;
  }
  const uint64_t table = out.size();
  for (uint64_t offset : offsets)
    for (int shift = (offsetSize - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>(offset >> shift));
  out.append(6, '\0');
  out.push_back(static_cast<char>(offsetSize));
  out.push_back(static_cast<char>(refSize));
  auto be64 = [&](uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
  };
  be64(countOverride >= 0 ? static_cast<uint64_t>(countOverride) : objects.size());
  be64(top);
  be64(table);
  return out;
}

// Takes ints so cases can mix numeric bytes and character literals in one list.
std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

}  // namespace

TEST(CFPropertyList, HandAssembledBinaryListsRead) {
  // ["ab", 1, {"ab": true}] with the shared string written once.
  Ref parsed = Parse(BinaryList({B({0xA3, 1, 2, 3}), B({0x52, 'a', 'b'}), B({0x10, 1}), B({0xD1, 1, 4}), B({0x09})}));
  ASSERT_TRUE(parsed);
  // Object 1 is referenced by the array and again as the dictionary's key, and object 4 is the
  // dictionary's value.
  EXPECT_TRUE(CFEqual(parsed, Array({Str("ab"), Int(1), Dict({{"ab", Ref(kCFBooleanTrue)}})})));
  // Wide sizes, a 16-byte integer within range, a 4-byte real and a UTF-16 string.
  Ref wide = Parse(BinaryList({B({0xA3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}),
                               B({0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 42}), B({0x22, 0x3F, 0xC0, 0, 0}),
                               B({0x61, 0x00, 0xE9})},
                              0, 8, 4));
  // Offset size 8 and reference size 4, so each array element takes four bytes: 0, 0, 0, 1 refers
  // to object 1.
  ASSERT_TRUE(wide);
  EXPECT_TRUE(CFEqual(wide, Array({Int(42), Real(1.5), Str("\xC3\xA9")})));
  // A repeated key keeps its last value, whatever the mutability.
  for (CFOptionFlags options :
       {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
    // The dictionary's two key references both point at object 1, so the same key appears twice.
    Ref repeated = Parse(BinaryList({B({0xD2, 1, 1, 2, 3}), B({0x52, 'a', 'b'}), B({0x10, 1}), B({0x09})}), options);
    ASSERT_TRUE(repeated) << options;
    EXPECT_TRUE(CFEqual(repeated, Dict({{"ab", Ref(kCFBooleanTrue)}}))) << options;
  }
}

// Key objects of equal text read as the first of them, whatever the options: dictionaries
// then compare their keys by identity, so a list that alternates such keys, or uses one key
// object for every entry, costs no more than its references.
TEST(CFPropertyList, KeyObjectsOfEqualTextReadAsOneKey) {
  const std::string text(300, 'k');
  const std::string key = B({0x5F, 0x11, 0x01, 0x2C}) + text;  // a string of 300 characters
  // [{A: 1}, {B: true}, {A: 1, B: true, A: 1, B: true}, B]: A and B are objects of one text.
  const std::string list =
      BinaryList({B({0xA4, 1, 2, 3, 5}), B({0xD1, 4, 6}), B({0xD1, 5, 7}), B({0xD4, 4, 5, 4, 5, 6, 7, 6, 7}), key, key,
                  B({0x10, 1}), B({0x09})},
                 0, 2);
  // Offsets are two bytes wide because the second 300-character key starts past byte 255. With
  // every option, all three dictionaries must end up holding one key object.
  for (CFOptionFlags options :
       {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
    SCOPED_TRACE(options);
    Ref parsed = Parse(list, options);
    ASSERT_TRUE(parsed);
    const auto array = static_cast<CFArrayRef>(parsed.get());
    ASSERT_EQ(CFArrayGetCount(array), 4);
    const void* keys[3] = {};
    for (CFIndex i = 0; i < 3; ++i) {
      const auto dict = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(array, i));
      ASSERT_EQ(CFDictionaryGetCount(dict), 1) << i;
      CFDictionaryGetKeysAndValues(dict, &keys[i], nullptr);
    }
    // Compared by pointer, not CFEqual: the key objects themselves are the same across
    // dictionaries.
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(keys[0], keys[2]);
    EXPECT_EQ(Text(static_cast<CFStringRef>(keys[0])), text);
    // The third dictionary has four entries over keys of one text, so it collapses to one entry
    // whose last value, true, wins.
    EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(array, 2), Dict({{text.c_str(), Ref(kCFBooleanTrue)}})));
    // A value of that text is a value as read.
    EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(array, 3), Str(text.c_str())));
    // What reads writes, and reads back equal.
    for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0})
      EXPECT_TRUE(CFEqual(Parse(Serialise(parsed, format)), parsed)) << format;
  }
}

// Each pairing of offset and reference widths from 1 to 8. References are padded with leading
// zeros to refSize, so index 1 at width 3 is 0, 0, 1.
TEST(CFPropertyList, EveryOffsetAndReferenceWidthReads) {
  for (int offsetSize = 1; offsetSize <= 8; ++offsetSize) {
    for (int refSize = 1; refSize <= 8; ++refSize) {
      std::string array = B({0xA2});
      for (int index : {1, 2}) {
        array.append(static_cast<size_t>(refSize - 1), '\0');
        array.push_back(static_cast<char>(index));
      }
      Ref parsed = Parse(BinaryList({array, B({0x51, 'x'}), B({0x10, 7})}, 0, offsetSize, refSize));
      ASSERT_TRUE(parsed) << offsetSize << " " << refSize;
      EXPECT_TRUE(CFEqual(parsed, Array({Str("x"), Int(7)}))) << offsetSize << " " << refSize;
    }
  }
}

TEST(CFPropertyList, RejectsMalformedBinaryWithAnError) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"only the header", "bplist00"},
      {"other version", BinaryList({B({0x09})}).replace(6, 2, "01")},
      {"zero objects", BinaryList({B({0x09})}, 0, 1, 1, 0)},
      {"object count beyond the table", BinaryList({B({0x09})}, 0, 1, 1, 1000000)},
      {"huge object count", BinaryList({B({0x09})}, 0, 1, 1, std::numeric_limits<int64_t>::max())},
      {"root out of range", BinaryList({B({0x09})}, 5)},
      {"offset size 0", BinaryList({B({0x09})}, 0, 0, 1)},
      {"offset size 9", [] {
         std::string s = BinaryList({B({0x09})});
         // The offset size sits 26 bytes from the end: only the reference size and three 8-byte
         // fields follow it.
         s[s.size() - 26] = 9;
         return s;
       }()},
      {"reference size 0", BinaryList({B({0x09})}, 0, 1, 0)},
      {"reference size 9", BinaryList({B({0x09})}, 0, 1, 9)},
      {"table offset inside the header", [] {
         std::string s = BinaryList({B({0x09})});
         // The last byte is the low byte of the table offset. Setting it to 2 points the table
         // into the 8-byte header.
         s[s.size() - 1] = 2;
         return s;
       }()},
      {"table offset past the trailer", [] {
         std::string s = BinaryList({B({0x09})});
         // Setting the second-lowest byte adds 0x7F00 to the table offset, far past the end of
         // this short list.
         s[s.size() - 2] = 0x7F;
         return s;
       }()},
      {"object offset in the table", [] {
         std::string s = BinaryList({B({0x09})});
         // The header takes 8 bytes and the one object 1 byte, so the table, and its only offset,
         // starts at byte 9.
         s[9] = 9;  // the single offset points at the table itself
         return s;
       }()},
      {"string longer than the data", BinaryList({B({0x5F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})})},
      {"negative count", BinaryList({B({0x4F, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})})},
      {"count with a bad marker", BinaryList({B({0x5F, 0x22, 0, 0, 0, 1, 'a'})})},
      {"array longer than the data", BinaryList({B({0xAF, 0x12, 0x10, 0, 0, 0, 1})})},
      {"dictionary longer than the data", BinaryList({B({0xDF, 0x10, 0x40, 1})})},
      {"reference out of range", BinaryList({B({0xA1, 7})})},
      {"array holding itself", BinaryList({B({0xA1, 0})})},
      {"indirect cycle", BinaryList({B({0xA1, 1}), B({0xD1, 2, 0}), B({0x51, 'k'})})},
      {"key that is not a string", BinaryList({B({0xD1, 1, 1}), B({0x10, 1})})},
      {"UID", BinaryList({B({0x80, 1})})},
      {"set", BinaryList({B({0xC0})})},
      {"null", BinaryList({B({0x00})})},
      {"fill", BinaryList({B({0x0F})})},
      {"unknown type", BinaryList({B({0x70})})},
      {"integer beyond 64 bits", BinaryList({B({0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})})},
      {"integer of 32 bytes", BinaryList({B({0x15, 0})})},
      {"truncated integer", BinaryList({B({0x13, 0, 0})})},
      {"real of 2 bytes", BinaryList({B({0x21, 0, 0})})},
      {"truncated date", BinaryList({B({0x33, 0, 0, 0})})},
      {"date marker with size", BinaryList({B({0x32, 0, 0, 0, 0})})},
  };
  for (const auto& c : cases) {
    CFIndex code = 0;
    std::string why;
    CFPropertyListFormat format = kCFPropertyListXMLFormat_v1_0;
    Ref parsed = Parse(c.bytes, kCFPropertyListImmutable, &format, &code, &why);
    EXPECT_FALSE(parsed) << c.name;
    EXPECT_EQ(code, kCFPropertyListReadCorruptError) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

namespace {

// Each array holds its successor twice, levels deep, down to a string: 2^levels strings
// once expanded, from a few bytes a level.
std::string DoublingArraysList(int levels) {
  std::vector<std::string> objects;
  // Object i refers to object i + 1 twice with one-byte references. The last object is a
  // 180-character string.
  for (int i = 0; i < levels; ++i) objects.push_back(B({0xA2, i + 1, i + 1}));
  objects.push_back(B({0x5F, 0x10, 0xB4}) + std::string(180, 's'));
  return BinaryList(objects);
}

}  // namespace

TEST(CFPropertyList, SharedContainersCannotInflateAnyResult) {
  // A few levels: immutable results share the containers, as the data does.
  Ref small = Parse(DoublingArraysList(4), kCFPropertyListImmutable);
  ASSERT_TRUE(small);
  // Both elements are the same pointer: an immutable read keeps the sharing the data has.
  EXPECT_EQ(CFArrayGetValueAtIndex((CFArrayRef)small.get(), 0), CFArrayGetValueAtIndex((CFArrayRef)small.get(), 1));
  // 22 levels (300 bytes) would write hundreds of megabytes, 40 levels terabytes: refused
  // whatever the mutability, mutable results before anything is made.
  for (int levels : {22, 40}) {
    // 22 levels spell out 2^22 strings of 180 bytes, about 755 MB. 40 levels reach about 2^40
    // times that string.
    const std::string bytes = DoublingArraysList(levels);
    for (CFOptionFlags options :
         {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
      CFIndex code = 0;
      std::string why;
      EXPECT_FALSE(Parse(bytes, options, nullptr, &code, &why)) << levels << " " << options;
      EXPECT_EQ(code, kCFPropertyListReadCorruptError) << levels << " " << options;
      // A refusal names expansion in its description, which sets it apart from other corruption.
      EXPECT_NE(why.find("expand"), std::string::npos) << why;
    }
  }
}

namespace {

// One data object of size bytes and an array that refers to it size times: copying the
// leaf for every reference would take memory in the square of the input.
std::string QuadraticList(uint32_t size) {
  // Writes the marker, a width byte and the count as four big-endian bytes, so counts past 65535
  // fit.
  auto withCount = [](int marker, uint32_t count) {
    return B({marker, 0x12, int(count >> 24), int((count >> 16) & 0xFF), int((count >> 8) & 0xFF), int(count & 0xFF)});
  };
  // Offset size 4 because the data object alone can exceed 64 KB. Each array element is the
  // one-byte reference 1, which names the data object.
  return BinaryList({withCount(0xAF, size) + std::string(size, '\x01'), withCount(0x4F, size) + std::string(size, 'x')},
                    0, 4, 1);
}

}  // namespace

TEST(CFPropertyList, SharedLeavesCannotInflateAnyResult) {
  // Mutable leaves are copied for every reference, so even a small list exceeds the read
  // budget; shared, the leaf reads until writing it out for every reference would exceed
  // the write budget (60 KB that would write 4.8 GB of XML).
  const struct {
    uint32_t size;
    CFOptionFlags options;
    bool reads;
  } cases[] = {
      {1500, kCFPropertyListImmutable, true},
      {1500, kCFPropertyListMutableContainers, true},
      {1500, kCFPropertyListMutableContainersAndLeaves, false},
      {60000, kCFPropertyListImmutable, false},
      {60000, kCFPropertyListMutableContainers, false},
      {60000, kCFPropertyListMutableContainersAndLeaves, false},
  };
  for (const auto& c : cases) {
    const std::string bytes = QuadraticList(c.size);
    // The input grows linearly, about two bytes per element plus fixed overhead.
    ASSERT_LT(bytes.size(), 2 * c.size + 1000);
    // The peak is reset before each case, so growth is measured for this read alone.
    ASSERT_TRUE(VelmTest::ResetPeak());
    const long before = VelmTest::PeakKiB();
    CFIndex code = 0;
    std::string why;
    Ref parsed = Parse(bytes, c.options, nullptr, &code, &why);
    const long grown = VelmTest::PeakKiB() - before;
    // Linear: a few bytes per input byte, far from the square of the input.
    if (VelmTest::ResidentGrowthChecked()) {
      EXPECT_LT(grown, 32 * 1024) << c.size << " " << c.options;
    }
    if (c.reads) {
      ASSERT_TRUE(parsed) << c.options << " " << why;
      ASSERT_EQ(CFArrayGetCount((CFArrayRef)parsed.get()), CFIndex{c.size});
      CFTypeRef first = CFArrayGetValueAtIndex((CFArrayRef)parsed.get(), 0);
      // The last element is the same object as the first, so the leaf was not copied for each
      // reference.
      EXPECT_EQ(CFArrayGetValueAtIndex((CFArrayRef)parsed.get(), c.size - 1), first) << "the leaf is shared";
      EXPECT_EQ(CFDataGetLength((CFDataRef)first), CFIndex{c.size});
      // Whatever reads must also write, so the read and write budgets agree.
      EXPECT_FALSE(Serialise(parsed, kCFPropertyListXMLFormat_v1_0).empty()) << c.size << " " << c.options;
    } else {
      EXPECT_FALSE(parsed) << c.size << " " << c.options;
      EXPECT_EQ(code, kCFPropertyListReadCorruptError);
      EXPECT_NE(why.find("expand"), std::string::npos) << why;
    }
  }
}

TEST(CFPropertyList, SharedEmptyContainersCannotInflateAnyResult) {
  // 1 MB that would make 255 million mutable arrays: each one created is charged, so the
  // read stops after a small multiple of the input. Immutable, the three arrays read, and
  // what writing them would take is measured and refused.
  const std::string bytes = VelmTest::SharedEmptyArraysList(999683);
  // One million bytes exactly, the input size the 64 MiB bound below is measured against.
  ASSERT_EQ(bytes.size(), 1000000u);
  for (CFOptionFlags options :
       {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
    ASSERT_TRUE(VelmTest::ResetPeak());
    const long before = VelmTest::PeakKiB();
    CFIndex code = 0;
    std::string why;
    Ref parsed = Parse(bytes, options, nullptr, &code, &why);
    const long grown = VelmTest::PeakKiB() - before;
    EXPECT_FALSE(parsed) << options;
    EXPECT_EQ(code, kCFPropertyListReadCorruptError) << options;
    EXPECT_NE(why.find("expand"), std::string::npos) << why;
    if (VelmTest::ResidentGrowthChecked()) {
      // 64 MiB, a small multiple of the 1 MB input.
      EXPECT_LT(grown, 64 * 1024) << options;
    }
  }
}

TEST(CFPropertyList, EveryObjectCreatedIsCharged) {
  // One reference a byte to a shared object that a mutable result copies for each: objects
  // without slots or bytes of their own, which alone once cost nothing, now exhaust the
  // budget. Read immutable, the object is shared and the list reads.
  const struct {
    const char* name;
    std::vector<std::string> shared;  // object 1, and what it refers to
    CFOptionFlags options;
  } cases[] = {
      {"empty array", {B({0xA0})}, kCFPropertyListMutableContainers},
      {"empty dictionary", {B({0xD0})}, kCFPropertyListMutableContainers},
      {"dictionary of a number", {B({0xD1, 2, 3}), B({0x51, 'k'}), B({0x10, 1})},
       kCFPropertyListMutableContainersAndLeaves},
  };
  // 200000 one-byte references to object 1. An immutable read shares object 1, so the list reads.
  // Each case's option makes a copy per reference, which must hit the budget.
  const uint32_t count = 200000;
  for (const auto& c : cases) {
    // The root array: a width byte, the count as four big-endian bytes, then count references to
    // object 1.
    std::vector<std::string> objects = {
        B({0xAF, 0x12, int(count >> 24), int((count >> 16) & 0xFF), int((count >> 8) & 0xFF), int(count & 0xFF)}) +
        std::string(count, '\x01')};
    objects.insert(objects.end(), c.shared.begin(), c.shared.end());
    // Offset size 4 because the root array alone is over 200000 bytes long.
    const std::string bytes = BinaryList(objects, 0, 4, 1);
    Ref immutable = Parse(bytes, kCFPropertyListImmutable);
    ASSERT_TRUE(immutable) << c.name;
    EXPECT_EQ(CFArrayGetCount((CFArrayRef)immutable.get()), CFIndex{count}) << c.name;
    CFIndex code = 0;
    std::string why;
    EXPECT_FALSE(Parse(bytes, c.options, nullptr, &code, &why)) << c.name;
    EXPECT_EQ(code, kCFPropertyListReadCorruptError) << c.name;
    EXPECT_NE(why.find("expand"), std::string::npos) << c.name << ": " << why;
  }
}

TEST(CFPropertyList, DamagedBinaryNeverCrashes) {
  const std::string good = Serialise(FixedDictionary(), kCFPropertyListBinaryFormat_v1_0);
  ASSERT_TRUE(Parse(good));
  // Every truncation fails cleanly (the trailer sits at the end).
  for (size_t length = 0; length < good.size(); ++length) EXPECT_FALSE(Parse(good.substr(0, length))) << length;
  // Every byte set to a few values either parses or fails cleanly.
  for (size_t at = 0; at < good.size(); ++at) {
    for (int value : {0x00, 0x0F, 0x7F, 0xFF}) {
      std::string damaged = good;
      damaged[at] = static_cast<char>(value);
      // Results are not checked, since a damaged byte may still leave a readable list. Only
      // reaching the end without a crash counts.
      for (CFOptionFlags options : {kCFPropertyListImmutable, kCFPropertyListMutableContainersAndLeaves})
        Parse(damaged, options);
    }
  }
}

TEST(CFPropertyList, DamagedXMLNeverCrashes) {
  const std::string good = Serialise(FixedDictionary(), kCFPropertyListXMLFormat_v1_0);
  // Every seventh prefix lacks at least the closing tags and must fail. Every third byte is then
  // overwritten with markup or bytes that are not valid UTF-8.
  for (size_t length = 0; length < good.size(); length += 7) EXPECT_FALSE(Parse(good.substr(0, length))) << length;
  for (size_t at = 0; at < good.size(); at += 3) {
    for (char value : {'<', '>', '&', '/', '\0', '\xFF'}) {
      std::string damaged = good;
      damaged[at] = value;
      Parse(damaged, kCFPropertyListMutableContainersAndLeaves);
    }
  }
}

TEST(CFPropertyList, FuzzSeedsAndRegressionInputsKeepTheirProperties) {
  // The fuzz target's seeds, and every input it ever failed on (kept beside them), must
  // either fail with an error or write in both forms and read back to the same bytes.
  const std::string folder = std::string(VELM_PLATFORM_TEST_DATA) + "/../Fuzz/corpus/PropertyList";
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr) << folder;
  size_t inputs = 0, parsed = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    ++inputs;
    const std::string bytes = VelmTest::ReadFile(folder + "/" + entry->d_name);
    CFIndex code = 0;
    // bytes.size() % 3 gives 0, 1 or 2, spreading the immutable, mutable-container and
    // mutable-leaf options over the files.
    Ref value = Parse(bytes, bytes.size() % 3, nullptr, &code);
    if (!value) {
      EXPECT_EQ(code, kCFPropertyListReadCorruptError) << entry->d_name;
      continue;
    }
    ++parsed;
    // A list that parsed must write in both forms, and write the same bytes again after a second
    // read.
    for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
      const std::string first = Serialise(value, format);
      ASSERT_FALSE(first.empty()) << entry->d_name;
      Ref again = Parse(first);
      ASSERT_TRUE(again) << entry->d_name;
      EXPECT_EQ(Serialise(again, format), first) << entry->d_name;
    }
  }
  closedir(dir);
  // Guards against an empty or unreadable corpus passing with nothing checked.
  EXPECT_GE(inputs, 6u);
  EXPECT_GE(parsed, 6u);
}

// ---------------------------------------------------------------------------------------
// Validity, writing errors, deep copies and the legacy calls.

TEST(CFPropertyList, ValidityFollowsTheFormat) {
  const int one = 1;
  Ref numberKey = Ref::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                       &kCFTypeDictionaryValueCallBacks));
  Ref key = Ref::Adopt(CFNumberCreate(nullptr, kCFNumberIntType, &one));
  CFDictionarySetValue((CFMutableDictionaryRef)numberKey.get(), key.get(), key.get());
  Ref set = Ref::Adopt(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
  Ref deep = Str("leaf");
  // 600 levels go past the nesting limit that 500 levels stay within.
  for (int i = 0; i < 600; ++i) deep = Array({deep});

  // OpenStep holds only strings, data, arrays and dictionaries, so numbers and dates are valid for
  // XML and binary but not for OpenStep.
  const struct {
    const char* name;
    Ref value;
    bool xml;
    bool openStep;
  } cases[] = {
      {"string", Str("s"), true, true},
      {"number", Int(1), true, false},
      {"date", Date(1), true, false},
      {"fixed dictionary", FixedDictionary(), true, false},
      {"strings and data", Array({Str("a"), Bytes("b"), Dict({{"c", Array({})}})}), true, true},
      {"null", Ref(), false, false},
      {"kCFNull", Ref(kCFNull), false, false},
      {"set", set, false, false},
      {"number key", numberKey, false, false},
      {"set inside an array", Array({Str("a"), set}), false, false},
      {"too deep", deep, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CFPropertyListIsValid(c.value, kCFPropertyListXMLFormat_v1_0), c.xml) << c.name;
    EXPECT_EQ(CFPropertyListIsValid(c.value, kCFPropertyListBinaryFormat_v1_0), c.xml) << c.name;
    EXPECT_EQ(CFPropertyListIsValid(c.value, kCFPropertyListOpenStepFormat), c.openStep) << c.name;
    // Every value invalid for XML must also fail to write, with the write-stream code, and fail
    // through the legacy XML call.
    if (!c.xml) {
      CFErrorRef error = nullptr;
      EXPECT_EQ(CFPropertyListCreateData(nullptr, c.value, kCFPropertyListBinaryFormat_v1_0, 0, &error), nullptr);
      const CFRef<CFErrorRef> heldError = CFRef<CFErrorRef>::Adopt(error);
      ASSERT_NE(error, nullptr) << c.name;
      EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListWriteStreamError);
      EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, c.value), nullptr) << c.name;
    }
  }
  // An unknown format value makes even a plain string invalid.
  EXPECT_FALSE(CFPropertyListIsValid(Str("s"), static_cast<CFPropertyListFormat>(7)));
}

TEST(CFPropertyList, ContainersHoldingThemselvesAreInvalid) {
  const auto array = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  const auto inner = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(array, inner);
  CFArrayAppendValue(inner, array);
  // array holds inner and inner holds array. Validity, writing and deep copy all refuse the cycle
  // instead of recursing.
  EXPECT_FALSE(CFPropertyListIsValid(array, kCFPropertyListXMLFormat_v1_0));
  EXPECT_EQ(CFPropertyListCreateData(nullptr, array, kCFPropertyListXMLFormat_v1_0, 0, nullptr), nullptr);
  EXPECT_EQ(CFPropertyListCreateDeepCopy(nullptr, array, kCFPropertyListImmutable), nullptr);
  // Otherwise the two arrays would retain each other and never be freed once their Refs release
  // them.
  CFArrayRemoveAllValues(inner);  // breaks the cycle
  // The same container twice (no cycle) is fine.
  Ref shared = Array({Str("x")});
  Ref twice = Array({shared, shared});
  EXPECT_TRUE(CFPropertyListIsValid(twice, kCFPropertyListXMLFormat_v1_0));
}

namespace {

// levels arrays, each holding the next twice, down to leaf.
Ref DoublingArrays(int levels, Ref leaf) {
  Ref value = leaf;
  for (int i = 0; i < levels; ++i) value = Array({value, value});
  return value;
}

}  // namespace

TEST(CFPropertyList, SharingIsValidatedOncePerContainer) {
  // 2^100 paths: checked once per container, the list is valid at once.
  EXPECT_TRUE(CFPropertyListIsValid(DoublingArrays(100, Str("x")), kCFPropertyListXMLFormat_v1_0));
  // A container met first near the top counts its depth where it is met again: three
  // levels of arrays fit at depths 509 to 511, not one level lower.
  for (const auto& [depth, valid] : {std::pair{508, true}, std::pair{509, false}}) {
    // Three levels of arrays, placed at the top and again under depth wrappers.
    Ref shared = Array({Array({Array({})})});
    Ref deep = shared;
    for (int i = 0; i < depth; ++i) deep = Array({deep});
    Ref root = Array({shared, deep});  // the deep copy sits at depth depth + 1
    // With depth 508 the copy under the wrappers starts at depth 509, and its three levels end at
    // 511. At 509 they would end at 512, one past the limit, and writing fails with validity.
    EXPECT_EQ(CFPropertyListIsValid(root, kCFPropertyListBinaryFormat_v1_0), valid) << depth;
    EXPECT_EQ(Serialise(root, kCFPropertyListBinaryFormat_v1_0).empty(), !valid) << depth;
  }
}

TEST(CFPropertyList, SharedObjectsAreNotWrittenBeyondTheBudget) {
  std::vector<Ref> equalData;
  // 128 separate data objects of equal bytes, not one shared object.
  for (int i = 0; i < 128; ++i) equalData.push_back(Bytes(std::string(65536, 'd')));
  const struct {
    const char* name;
    Ref value;
    bool xml;     // written as XML, and deep copied
    bool binary;  // written in binary form
  } cases[] = {
      // Writing spells out every reference: 2^20 arrays, and 1024 copies of 64 KB.
      {"arrays holding the next twice", DoublingArrays(20, Ref(kCFBooleanTrue)), false, false},
      {"data shared 1024 times", Array(std::vector<Ref>(1024, Bytes(std::string(65536, 'd')))), false, false},
      // Within the budget: fewer levels and fewer references.
      {"fewer levels", DoublingArrays(12, Ref(kCFBooleanTrue)), true, true},
      {"data shared 64 times", Array(std::vector<Ref>(64, Bytes(std::string(65536, 'd')))), true, true},
      // Equal but not shared: XML spells out what the list holds; the binary form would
      // keep the data once and read back as the shared list, beyond the budget.
      {"equal data in 128 objects", Array(equalData), true, false},
  };
  // Every case is valid in both formats, so only the write budget decides whether data comes back.
  for (const auto& c : cases) {
    for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
      const bool written = format == kCFPropertyListXMLFormat_v1_0 ? c.xml : c.binary;
      ASSERT_TRUE(CFPropertyListIsValid(c.value, format)) << c.name;
      CFErrorRef error = nullptr;
      CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(CFPropertyListCreateData(nullptr, c.value, format, 0, &error));
      const CFRef<CFErrorRef> heldError = CFRef<CFErrorRef>::Adopt(error);
      EXPECT_EQ(bool(data), written) << c.name << " " << format;
      if (written) {
        EXPECT_EQ(error, nullptr);
        // A written list must read back equal to the value written.
        EXPECT_TRUE(CFEqual(Parse(Text(data)), c.value)) << c.name << " " << format;
      } else {
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListWriteStreamError);
        CFRef<CFStringRef> description = CFRef<CFStringRef>::Adopt(CFErrorCopyDescription(error));
        EXPECT_NE(Text(description).find("expand"), std::string::npos) << Text(description);
      }
    }
    // The legacy XML call follows the same budget as XML writes.
    EXPECT_EQ(bool(CFRef<CFDataRef>::Adopt(CFPropertyListCreateXMLData(nullptr, c.value))), c.xml) << c.name;
    // A deep copy spells every reference out as well.
    Ref copy = Ref::Adopt(CFPropertyListCreateDeepCopy(nullptr, c.value, kCFPropertyListMutableContainers));
    EXPECT_EQ(bool(copy), c.xml) << c.name;
  }
}

namespace {

// An array of refs references to one array of count references to one integer, under depth
// arrays of one element each.
Ref DeepSharedIntegers(int depth, int refs, int count) {
  Ref value = Array(std::vector<Ref>(static_cast<size_t>(refs), Array(std::vector<Ref>(static_cast<size_t>(count), Int(0)))));
  for (int i = 0; i < depth; ++i) value = Array({value});
  return value;
}

// The same list in binary form, each object once (our writer spells shared containers out).
std::string DeepSharedIntegersList(int depth, int refs, int count) {
  // Every array uses the 4-byte count form and 4-byte references, so any size and index can be
  // written.
  auto array = [](const std::vector<uint32_t>& elements) {
    const auto size = static_cast<uint32_t>(elements.size());
    std::string out = B({0xAF, 0x12, int(size >> 24), int((size >> 16) & 0xFF), int((size >> 8) & 0xFF), int(size & 0xFF)});
    for (uint32_t element : elements)
      out += B({int(element >> 24), int((element >> 16) & 0xFF), int((element >> 8) & 0xFF), int(element & 0xFF)});
    return out;
  };
  std::vector<std::string> objects;
  const auto shared = static_cast<uint32_t>(depth);
  // Objects 0 to depth-1 are one-element wrappers, each pointing at the next. Then come the array
  // of refs references, the array of count references, and the integer.
  for (uint32_t i = 0; i < shared; ++i) objects.push_back(array({i + 1}));
  objects.push_back(array(std::vector<uint32_t>(static_cast<size_t>(refs), shared + 1)));
  objects.push_back(array(std::vector<uint32_t>(static_cast<size_t>(count), shared + 2)));
  objects.push_back(B({0x10, 0}));
  // Offsets and references are four bytes wide to reach every object.
  return BinaryList(objects, 0, 4, 4);
}

}  // namespace

TEST(CFPropertyList, XMLTextIsNotWrittenBeyondItsBudgetAtAnyDepth) {
  // XML indents each line with a tab a level: 500 levels down, each reference to a small
  // shared object writes hundreds of bytes. Within the write budget three references to an
  // array of 40,000 references would write 63 MB of XML (the binary form, 0.3 MB); refused,
  // the write holds little. Shallow, or referred to once, the same lists write.
  const struct {
    const char* name;
    int depth, refs, count;
    bool xml;  // written as XML, and read from the binary form
  } cases[] = {
      {"deep, shared three times", 500, 3, 40000, false},
      {"deep, shared once", 500, 1, 20000, true},
      {"shallow, shared three times", 8, 3, 40000, true},
  };
  for (const auto& c : cases) {
    const Ref value = DeepSharedIntegers(c.depth, c.refs, c.count);
    CFErrorRef error = nullptr;
    CFRef<CFDataRef> xml;
    int64_t held = 0;
    {
      // Measures the heap peak only while the XML write runs.
      const VelmTest::HeapPeak peak;
      xml.reset(CFPropertyListCreateData(nullptr, value, kCFPropertyListXMLFormat_v1_0, 0, &error));
      held = peak.Bytes();
    }
    const CFRef<CFErrorRef> heldError = CFRef<CFErrorRef>::Adopt(error);
    EXPECT_EQ(bool(xml), c.xml) << c.name;
    if (c.xml) {
      ASSERT_TRUE(xml) << c.name;
      EXPECT_TRUE(CFEqual(Parse(Text(xml)), value)) << c.name;
    } else {
      ASSERT_NE(error, nullptr) << c.name;
      EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListWriteStreamError) << c.name;
      CFRef<CFStringRef> description = CFRef<CFStringRef>::Adopt(CFErrorCopyDescription(error));
      EXPECT_NE(Text(description).find("expand"), std::string::npos) << Text(description);
      if (VelmTest::HeapPeak::Works()) {
        // Refused early: under 4 MiB held, against 63 MB of text that a full write would produce.
        EXPECT_LT(held, int64_t{4} << 20) << c.name;
      }
    }
    // No indentation in the binary form: it is written. Binary data of the list is read
    // only where its XML is within the budget, so that whatever reads writes in either form.
    EXPECT_FALSE(Serialise(value, kCFPropertyListBinaryFormat_v1_0).empty()) << c.name;
    const std::string binary = DeepSharedIntegersList(c.depth, c.refs, c.count);
    // Under 200 KiB: 40000 references of 4 bytes make 160000 bytes of the largest array.
    ASSERT_LT(binary.size(), size_t{200} << 10) << c.name;
    CFIndex code = 0;
    std::string why;
    Ref parsed = Parse(binary, kCFPropertyListImmutable, nullptr, &code, &why);
    EXPECT_EQ(bool(parsed), c.xml) << c.name << ": " << why;
    if (parsed) {
      EXPECT_TRUE(CFEqual(parsed, value)) << c.name;
    } else {
      EXPECT_EQ(code, kCFPropertyListReadCorruptError) << c.name;
      EXPECT_NE(why.find("expand"), std::string::npos) << why;
    }
  }
  // XML that shares nothing (but the booleans) writes at any depth.
  const std::string deep = Repeat("<array>", 500) + Repeat("<true/>", 20000) + Repeat("</array>", 500);
  Ref parsed = Parse(deep);
  ASSERT_TRUE(parsed);
  const std::string written = Serialise(parsed, kCFPropertyListXMLFormat_v1_0);
  ASSERT_FALSE(written.empty());
  EXPECT_TRUE(CFEqual(Parse(written), parsed));
}

TEST(CFPropertyList, SharedObjectsWriteAsTheirCopiesDo) {
  // One long string (characters to escape and of every UTF-8 length), one data and one
  // array of both, each referred to many times, at one depth and at several, as values and
  // as keys: the XML is the text of a copy that shares nothing, and reads back equal.
  std::string text;
  // 4000 repetitions, each with characters XML must escape and UTF-8 characters of one to four
  // bytes.
  for (int i = 0; i < 4000; ++i) text += "a & b < c > d \xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 ";
  const Ref longString = Str(text.c_str());
  const Ref data = Bytes(Repeat(Range(256), 160));
  const Ref both = Array({longString, data, Int(7)});
  std::vector<Ref> row(12, longString);
  row.push_back(data);
  row.push_back(both);
  row.push_back(both);
  CFMutableDictionaryRef keyed =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(keyed, longString.get(), longString.get());
  CFDictionarySetValue(keyed, Str("array").get(), both.get());
  const Ref dict = Ref::Adopt(keyed);
  const Ref value = Array({Array(row), Array({Array({both, data, dict})}), both, dict, longString});
  const std::string xml = Serialise(value, kCFPropertyListXMLFormat_v1_0);
  ASSERT_FALSE(xml.empty());
  // With mutable containers and leaves the copy makes separate objects. This is checked by
  // comparing two positions that hold the same longString in value.
  const Ref copy = Ref::Adopt(CFPropertyListCreateDeepCopy(nullptr, value, kCFPropertyListMutableContainersAndLeaves));
  ASSERT_TRUE(copy);
  ASSERT_NE(CFArrayGetValueAtIndex((CFArrayRef)copy.get(), 4),
            CFArrayGetValueAtIndex((CFArrayRef)CFArrayGetValueAtIndex((CFArrayRef)copy.get(), 0), 0))
      << "the copy shares nothing";
  // Byte-for-byte equal: shared objects write exactly as their unshared copies do.
  EXPECT_TRUE(xml == Serialise(copy, kCFPropertyListXMLFormat_v1_0));
  EXPECT_TRUE(CFEqual(Parse(xml), value));
  EXPECT_TRUE(CFEqual(Parse(Serialise(value, kCFPropertyListBinaryFormat_v1_0)), value));
}

TEST(CFPropertyList, LargeListsOfRealDataReadAndWrite) {
  // 64 MiB in binary form: records of unique names, numbers, dates and data, with values
  // that many records share (the keys, a kind, a licence text, a default icon, tags).
  std::mt19937_64 random(7);
  auto randomBytes = [&](size_t size) {
    std::string bytes(size, '\0');
    for (size_t at = 0; at < size; at += 8) {
      const uint64_t word = random();
      std::memcpy(&bytes[at], &word, std::min<size_t>(8, size - at));
    }
    return bytes;
  };
  const Ref kinds[] = {Str("application"), Str("plug-in"), Str("font"), Str("profile")};
  const Ref licence = Str(Repeat("Permission is granted to use this software as licensed. ", 8).c_str());
  const Ref icon = Bytes(randomBytes(4096));
  std::vector<Ref> tags;
  for (int i = 0; i < 64; ++i) tags.push_back(Str(("tag-" + std::to_string(i)).c_str()));
  std::vector<Ref> records;
  for (int i = 0; i < 36000; ++i) {
    std::vector<Ref> recordTags;
    // (i * 7 + t * 13) % 64 picks six of the 64 shared tags for each record.
    for (int t = 0; t < 6; ++t) recordTags.push_back(tags[(i * 7 + t * 13) % 64]);
    const std::string name = "com.example.product" + std::to_string(i);
    records.push_back(Dict({
        {"name", Str(name.c_str())},
        {"kind", kinds[i % 4]},
        {"licence", licence},
        {"icon", i % 3 == 0 ? icon : Bytes(randomBytes(2600))},
        {"size", Int(static_cast<int64_t>(random() >> 24))},
        {"ratio", Real(i / 7.0)},
        {"installed", Ref(i % 2 == 0 ? kCFBooleanTrue : kCFBooleanFalse)},
        {"modified", Date(kLeapDay + i)},
        {"tags", Array(recordTags)},
    }));
  }
  Ref list = Dict({{"records", Array(records)}, {"count", Int(36000)}});
  const std::string binary = Serialise(list, kCFPropertyListBinaryFormat_v1_0);
  // Bounds keep the list between 64 and 72 MiB, the size intended.
  ASSERT_GE(binary.size(), size_t{64} << 20);
  ASSERT_LT(binary.size(), size_t{72} << 20);
  std::string why;
  Ref parsed = Parse(binary, kCFPropertyListImmutable, nullptr, nullptr, &why);
  ASSERT_TRUE(parsed) << why;
  // Written again to the same bytes: every value read back as it was. The binary form
  // passes the stricter budget (equal values counted once in what the list holds).
  EXPECT_TRUE(Serialise(parsed, kCFPropertyListBinaryFormat_v1_0) == binary);
  EXPECT_TRUE(CFPropertyListIsValid(parsed, kCFPropertyListXMLFormat_v1_0));
}

// Writing OpenStep form is refused, and the error is set.
TEST(CFPropertyList, OpenStepFormatIsNotWritten) {
  CFErrorRef error = nullptr;
  EXPECT_EQ(CFPropertyListCreateData(nullptr, Str("s"), kCFPropertyListOpenStepFormat, 0, &error), nullptr);
  const CFRef<CFErrorRef> heldError = CFRef<CFErrorRef>::Adopt(error);
  ASSERT_NE(error, nullptr);
}

// Removing a nested key and appending to a string change only the mutable copy. The original still
// equals a freshly built dictionary.
TEST(CFPropertyList, DeepCopiesAreIndependent) {
  Ref original = FixedDictionary();
  Ref copy = Ref::Adopt(CFPropertyListCreateDeepCopy(nullptr, original, kCFPropertyListMutableContainersAndLeaves));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(CFEqual(copy, original));
  auto nested = (CFMutableDictionaryRef)CFDictionaryGetValue((CFDictionaryRef)copy.get(), CFSTR("Nested"));
  CFDictionaryRemoveValue(nested, CFSTR("True"));
  CFStringAppend((CFMutableStringRef)CFDictionaryGetValue((CFDictionaryRef)copy.get(), CFSTR("Empty")), CFSTR("x"));
  EXPECT_FALSE(CFEqual(copy, original));
  EXPECT_TRUE(CFEqual(original, FixedDictionary()));
  Ref immutable = Ref::Adopt(CFPropertyListCreateDeepCopy(nullptr, original, kCFPropertyListImmutable));
  EXPECT_TRUE(CFEqual(immutable, original));
}

// The legacy writer produces the same bytes as the expected file.
TEST(CFPropertyList, LegacyCallsReportProblemsAsText) {
  CFRef<CFDataRef> xml = CFRef<CFDataRef>::Adopt(CFPropertyListCreateXMLData(nullptr, FixedDictionary()));
  ASSERT_TRUE(xml);
  EXPECT_EQ(Text(xml), Fixture("PropertyListExpected.plist"));

  // problem starts non-null, so a successful read must clear it to null.
  CFStringRef problem = CFSTR("untouched");
  Ref parsed = Ref::Adopt(CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListImmutable, &problem));
  EXPECT_TRUE(parsed);
  EXPECT_EQ(problem, nullptr);

  CFRef<CFDataRef> binary = CFRef<CFDataRef>::Adopt(
      CFPropertyListCreateData(nullptr, FixedDictionary(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
  // The legacy reader also accepts binary data and gives the same value.
  Ref fromBinary = Ref::Adopt(CFPropertyListCreateFromXMLData(nullptr, binary, kCFPropertyListImmutable, nullptr));
  EXPECT_TRUE(CFEqual(fromBinary, parsed));

  CFRef<CFDataRef> bad = CFRef<CFDataRef>::Adopt(static_cast<CFDataRef>(Bytes("<dict><key>a</key>").release()));
  EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, bad, kCFPropertyListImmutable, &problem), nullptr);
  // On failure the problem text belongs to the caller, so it is adopted and released.
  const CFRef<CFStringRef> heldProblem = CFRef<CFStringRef>::Adopt(problem);
  ASSERT_NE(problem, nullptr);
  EXPECT_GT(CFStringGetLength(problem), 0);
  // A null problem pointer is accepted, and the read still fails.
  EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, bad, kCFPropertyListImmutable, nullptr), nullptr);
}

// Null data gives null and sets an error. The option value 7 is refused. Writing null gives null.
TEST(CFPropertyList, NullAndBadArgumentsFailCleanly) {
  CFErrorRef error = nullptr;
  EXPECT_EQ(CFPropertyListCreateWithData(nullptr, nullptr, 0, nullptr, &error), nullptr);
  const CFRef<CFErrorRef> heldError = CFRef<CFErrorRef>::Adopt(error);
  ASSERT_NE(error, nullptr);
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(static_cast<CFDataRef>(Bytes("<true/>").release()));
  EXPECT_EQ(CFPropertyListCreateWithData(nullptr, data, 7, nullptr, nullptr), nullptr);
  EXPECT_EQ(CFPropertyListCreateData(nullptr, nullptr, kCFPropertyListXMLFormat_v1_0, 0, nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------
// libplist as an independent reader and writer.

namespace {

// The CoreFoundation value of a libplist node.
Ref FromLibplist(plist_t node) {
  // Converts recursively. Unsigned integers are cast to int64_t, so a node made from -5 as
  // uint64_t comes back as -5. Dates add microseconds as a fraction. Any other node type gives a
  // null Ref.
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return Ref(value ? kCFBooleanTrue : kCFBooleanFalse);
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return Int(static_cast<int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return Real(value);
    }
    case PLIST_STRING: {
      char* value = nullptr;
      plist_get_string_val(node, &value);
      Ref str = Str(value);
      free(value);
      return str;
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      return Bytes(std::string(bytes, length));
    }
    case PLIST_DATE: {
      int32_t seconds = 0, micro = 0;
      plist_get_date_val(node, &seconds, &micro);
      return Date(seconds + micro / 1e6);
    }
    case PLIST_ARRAY: {
      std::vector<Ref> values;
      for (uint32_t i = 0; i < plist_array_get_size(node); ++i) values.push_back(FromLibplist(plist_array_get_item(node, i)));
      return Array(values);
    }
    case PLIST_DICT: {
      CFMutableDictionaryRef dict =
          CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        // A null key marks the end of the iteration. Each returned key, and the iterator
        // afterwards, is freed here.
        if (key == nullptr) break;
        CFDictionarySetValue(dict, Str(key).get(), FromLibplist(value).get());
        free(key);
      }
      free(iter);
      return Ref::Adopt(dict);
    }
    default:
      return Ref();
  }
}

// Frees the held node when the holder leaves scope, including after a failed ASSERT returns early.
struct Libplist {
  plist_t node = nullptr;
  ~Libplist() {
    if (node != nullptr) plist_free(node);
  }
};

// A libplist tree holding every type, and the same values as CoreFoundation objects.
plist_t LibplistSample() {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "string", plist_new_string("caf\xC3\xA9 & <b> \xF0\x9F\x98\x80"));
  plist_dict_set_item(dict, "ascii", plist_new_string("a long enough ascii string"));
  plist_dict_set_item(dict, "small", plist_new_uint(7));
  plist_dict_set_item(dict, "large", plist_new_uint(1ULL << 40));
  // -5 is stored as its unsigned bit pattern, and FromLibplist's cast brings it back.
  plist_dict_set_item(dict, "negative", plist_new_uint(static_cast<uint64_t>(-5)));
  plist_dict_set_item(dict, "real", plist_new_real(0.1));
  plist_dict_set_item(dict, "yes", plist_new_bool(1));
  plist_dict_set_item(dict, "no", plist_new_bool(0));
  const std::string bytes = Range(100);
  plist_dict_set_item(dict, "data", plist_new_data(bytes.data(), bytes.size()));
  // The same whole number of seconds as kLeapDay.
  plist_dict_set_item(dict, "date", plist_new_date(730907130, 0));
  plist_t array = plist_new_array();
  // Twenty integers, then an empty dict and an empty array: 22 elements.
  for (int i = 0; i < 20; ++i) plist_array_append_item(array, plist_new_uint(static_cast<uint64_t>(i * 1000)));
  plist_array_append_item(array, plist_new_dict());
  plist_array_append_item(array, plist_new_array());
  plist_dict_set_item(dict, "array", array);
  return dict;
}

}  // namespace

// Adds INT64_MAX, a negative integer and dates on both sides of the reference to the fixed
// dictionary.
TEST(CFPropertyList, LibplistReadsWhatWeWrite) {
  Ref value = Dict({{"fixed", FixedDictionary()},
                    {"negative", Int(-5)},
                    {"wide", Int(std::numeric_limits<int64_t>::max())},
                    {"dates", Array({Date(0), Date(-1e9)})}});
  for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    const std::string bytes = Serialise(value, format);
    Libplist parsed;
    // libplist's own parser for each format, independent of the reader checked elsewhere.
    if (format == kCFPropertyListXMLFormat_v1_0)
      plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed.node);
    else
      plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed.node);
    ASSERT_NE(parsed.node, nullptr) << format;
    EXPECT_TRUE(CFEqual(FromLibplist(parsed.node), value)) << format;
  }
}

TEST(CFPropertyList, WeReadWhatLibplistWrites) {
  Libplist sample;
  sample.node = LibplistSample();
  Ref expected = FromLibplist(sample.node);
  ASSERT_TRUE(expected);
  // Eleven keys, as set in LibplistSample.
  EXPECT_EQ(CFDictionaryGetCount((CFDictionaryRef)expected.get()), 11);
  {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(sample.node, &xml, &length);
    ASSERT_NE(xml, nullptr);
    // format starts as the other format, so the reader must report XML itself.
    CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
    std::string why;
    Ref parsed = Parse(std::string(xml, length), kCFPropertyListImmutable, &format, nullptr, &why);
    plist_to_xml_free(xml);
    ASSERT_TRUE(parsed) << why;
    EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
    EXPECT_TRUE(CFEqual(parsed, expected));
  }
  {
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(sample.node, &bin, &length);
    ASSERT_NE(bin, nullptr);
    CFPropertyListFormat format = kCFPropertyListXMLFormat_v1_0;
    std::string why;
    // Binary is read with mutable containers and leaves, and must still compare equal.
    Ref parsed = Parse(std::string(bin, length), kCFPropertyListMutableContainersAndLeaves, &format, nullptr, &why);
    plist_to_bin_free(bin);
    ASSERT_TRUE(parsed) << why;
    EXPECT_EQ(format, kCFPropertyListBinaryFormat_v1_0);
    EXPECT_TRUE(CFEqual(parsed, expected));
  }
}

TEST(CFPropertyList, LargeListsCrossWithLibplistBothWays) {
  // Enough dictionaries that libplist writes 3-byte offsets.
  Libplist sample;
  sample.node = plist_new_array();
  for (int i = 0; i < 10000; ++i) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "name", plist_new_string(("item " + std::to_string(i)).c_str()));
    plist_dict_set_item(dict, "index", plist_new_uint(static_cast<uint64_t>(i)));
    plist_dict_set_item(dict, "even", plist_new_bool(i % 2 == 0));
    plist_array_append_item(sample.node, dict);
  }
  Ref expected = FromLibplist(sample.node);
  ASSERT_EQ(CFArrayGetCount((CFArrayRef)expected.get()), 10000);

  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(sample.node, &bin, &length);
  ASSERT_NE(bin, nullptr);
  const std::string written(bin, length);
  plist_to_bin_free(bin);
  // 26 bytes from the end is the offset size, as in BinaryList's trailer.
  EXPECT_EQ(written[written.size() - 26], 3) << "offset size in the trailer";
  // Whatever the mutability: the keys shared by every dictionary stay within the budget.
  for (CFOptionFlags options :
       {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
    std::string why;
    Ref parsed = Parse(written, options, nullptr, nullptr, &why);
    ASSERT_TRUE(parsed) << options << " " << why;
    EXPECT_TRUE(CFEqual(parsed, expected)) << options;
  }

  // Our binary output, read back by libplist.
  const std::string ours = Serialise(expected, kCFPropertyListBinaryFormat_v1_0);
  Libplist back;
  plist_from_bin(ours.data(), static_cast<uint32_t>(ours.size()), &back.node);
  ASSERT_NE(back.node, nullptr);
  EXPECT_TRUE(CFEqual(FromLibplist(back.node), expected));
}
}  // namespace cf_property_list_tests
