/*
 * Checks CFNumber and CFBoolean: creation from every integer and real width, equality and hashing
 * across types, and conversion through CFNumberGetValue with its loss flag. It also covers
 * ordering by CFNumberCompare, the shared constants, kept types and descriptions. Values come from
 * MakeInt, MakeDouble and MakeFloat, which adopt each new number so the Number wrapper releases
 * it. MakeInt passes a variable of the width its type names, so the library never reads more bytes
 * than the caller gave. Tables of cases drive most checks, with SCOPED_TRACE naming the failing
 * row.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace cf_number_tests {
namespace {

using Number = CFRef<CFNumberRef>;

// The casts keep only the low bits: 300 as int8_t becomes 44. The callers here pass values that
// fit every width they ask for.
Number MakeInt(CFNumberType type, int64_t value) {
  // Every integer type is read from its own width.
  int8_t i8 = static_cast<int8_t>(value);
  int16_t i16 = static_cast<int16_t>(value);
  int32_t i32 = static_cast<int32_t>(value);
  switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return Number::Adopt(CFNumberCreate(nullptr, type, &i8));
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return Number::Adopt(CFNumberCreate(nullptr, type, &i16));
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return Number::Adopt(CFNumberCreate(nullptr, type, &i32));
    default:
      // Long, long long, CFIndex and NSInteger are passed as the full int64_t. This matches the
      // 8-byte size TypesAreKeptAsFixedWidths expects for them.
      return Number::Adopt(CFNumberCreate(nullptr, type, &value));
  }
}

Number MakeDouble(double value) { return Number::Adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &value)); }
Number MakeFloat(float value) { return Number::Adopt(CFNumberCreate(nullptr, kCFNumberFloat32Type, &value)); }

std::string Text(CFStringRef str) {
  char buffer[256] = {};
  if (str == nullptr || !CFStringGetCString(str, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<none>";
  return buffer;
}

// CFCopyDescription returns a new string. Adopting it releases the string once its text has been
// copied out.
std::string Describe(CFTypeRef value) {
  auto description = CFRef<CFStringRef>::Adopt(CFCopyDescription(value));
  return Text(description);
}

// All eleven integer type names, aliases included, so equality is checked across every pairing of
// widths.
const CFNumberType kIntegerTypes[] = {kCFNumberSInt8Type,  kCFNumberSInt16Type, kCFNumberSInt32Type,
                                      kCFNumberSInt64Type, kCFNumberCharType,   kCFNumberShortType,
                                      kCFNumberIntType,    kCFNumberLongType,   kCFNumberLongLongType,
                                      kCFNumberCFIndexType, kCFNumberNSIntegerType};

}  // namespace

TEST(CFNumber, IntegersOfEveryWidthAndEqualRealsAreEqualAndHashAlike) {
  // Every value fits int8_t, the narrowest width, so all eleven integers hold the same number.
  // With the double and the float that makes 13 numbers and 169 ordered pairs, each number also
  // compared with itself.
  for (int64_t value : {int64_t{0}, int64_t{5}, int64_t{-7}, int64_t{127}, int64_t{-128}}) {
    std::vector<Number> numbers;
    for (CFNumberType type : kIntegerTypes) numbers.push_back(MakeInt(type, value));
    numbers.push_back(MakeDouble(static_cast<double>(value)));
    numbers.push_back(MakeFloat(static_cast<float>(value)));
    for (const Number& a : numbers) {
      for (const Number& b : numbers) {
        SCOPED_TRACE(::testing::Message() << value << ": type " << CFNumberGetType(a) << " vs " << CFNumberGetType(b));
        EXPECT_TRUE(CFEqual(a, b));
        // Equal numbers of different types must hash alike, or a dictionary keyed by one type
        // would miss a lookup made with another.
        EXPECT_EQ(CFHash(a), CFHash(b));
      }
    }
  }
  // -0.0 equals integer 0 and hashes alike. 5.5 is not 5, so equality does not truncate. Integer 1
  // never equals the boolean true.
  EXPECT_TRUE(CFEqual(MakeDouble(-0.0), MakeInt(kCFNumberIntType, 0)));
  EXPECT_EQ(CFHash(MakeDouble(-0.0)), CFHash(MakeInt(kCFNumberIntType, 0)));
  EXPECT_FALSE(CFEqual(MakeDouble(5.5), MakeInt(kCFNumberIntType, 5)));
  EXPECT_FALSE(CFEqual(MakeInt(kCFNumberSInt64Type, 6), MakeInt(kCFNumberSInt8Type, 5)));
  EXPECT_FALSE(CFEqual(MakeInt(kCFNumberIntType, 1), kCFBooleanTrue));
}

TEST(CFNumber, RealsAndIntegersFindEachOtherAsDictionaryKeys) {
  auto dict = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(dict, MakeInt(kCFNumberSInt16Type, 2), CFSTR("two"));
  CFDictionarySetValue(dict, MakeDouble(2.5), CFSTR("two and a half"));
  CFDictionarySetValue(dict, MakeDouble(2.0), CFSTR("two again"));  // same key as 2
  // Two entries: the key 2.0 matched the SInt16 key 2 and replaced its value instead of adding a
  // third entry.
  EXPECT_EQ(CFDictionaryGetCount(dict), 2);
  // Lookups made with other widths find the same entries, while 2.25 and 3 match nothing.
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict, MakeInt(kCFNumberSInt64Type, 2)), CFSTR("two again")));
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict, MakeFloat(2.5f)), CFSTR("two and a half")));
  EXPECT_EQ(CFDictionaryGetValue(dict, MakeDouble(2.25)), nullptr);
  EXPECT_EQ(CFDictionaryGetValue(dict, MakeInt(kCFNumberIntType, 3)), nullptr);
}

// One conversion. sourceIsReal chooses which source field is used. expected is what reads back in
// the target width, and lossless is the success flag CFNumberGetValue must return.
struct Conversion {
  const char* name;
  bool sourceIsReal;
  int64_t sourceInteger;
  double sourceReal;
  CFNumberType target;
  double expected;  // every expected integer here is exact as a double
  bool lossless;
};

TEST(CFNumber, GetValueConvertsTruncatesAndReportsLoss) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Reals truncate toward zero, so -1.7 gives -1. Integers too wide for the target wrap to their
  // low bits: 300 mod 256 is 44, and 2^40 has zero low 32 bits. Reals out of range saturate, so
  // 70000.0 to short gives 32767. NaN gives 0. An integer past 53 bits rounds as a double, so
  // 2^53+1 becomes 2^53. Every such change reports loss.
  const Conversion cases[] = {
      {"1.7 to int", true, 0, 1.7, kCFNumberIntType, 1, false},
      {"-1.7 to int", true, 0, -1.7, kCFNumberSInt32Type, -1, false},
      {"3.0 to int", true, 0, 3.0, kCFNumberIntType, 3, true},
      {"-0.5 to long", true, 0, -0.5, kCFNumberLongType, 0, false},
      {"300 to SInt8 wraps", false, 300, 0, kCFNumberSInt8Type, 44, false},
      {"-128 to SInt8", false, -128, 0, kCFNumberSInt8Type, -128, true},
      {"2^40 to SInt32", false, int64_t{1} << 40, 0, kCFNumberSInt32Type, 0, false},
      {"70000.0 to short saturates", true, 0, 70000.0, kCFNumberShortType, 32767, false},
      {"-1e10 to SInt32 saturates", true, 0, -1e10, kCFNumberSInt32Type, -2147483648.0, false},
      {"NaN to int", true, 0, nan, kCFNumberIntType, 0, false},
      {"7 to double", false, 7, 0, kCFNumberDoubleType, 7.0, true},
      {"2^53+1 to double", false, (int64_t{1} << 53) + 1, 0, kCFNumberFloat64Type, 9007199254740992.0, false},
      {"0.5 to float", true, 0, 0.5, kCFNumberFloat32Type, 0.5, true},
      {"0.1 to float", true, 0, 0.1, kCFNumberFloatType, static_cast<double>(0.1f), false},
      {"1e300 to float", true, 0, 1e300, kCFNumberFloat32Type, HUGE_VAL, false},
      {"2^24+1 to float", false, (int64_t{1} << 24) + 1, 0, kCFNumberFloat32Type, 16777216.0, false},
      {"1e15 to SInt64", true, 0, 1e15, kCFNumberSInt64Type, 1e15, true},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    // Integer sources are made as SInt64, so every conversion starts from the full 64-bit value.
    Number number = c.sourceIsReal ? MakeDouble(c.sourceReal) : MakeInt(kCFNumberSInt64Type, c.sourceInteger);
    ASSERT_TRUE(number);
    union {
      int8_t i8;
      int16_t i16;
      int32_t i32;
      int64_t i64;
      float f;
      double d;
    } out;
    // Fills the output with a filler pattern first, so a conversion that writes nothing, or writes
    // the wrong width, shows as a wrong value rather than a stale zero.
    std::memset(&out, 0xAB, sizeof out);
    // The call returns nonzero for a conversion without loss, so its result is compared as a bool.
    EXPECT_EQ(CFNumberGetValue(number, c.target, &out) != 0, c.lossless);
    double got = 0;
    // Reads only the union member of the target's width. The default covers the 64-bit integer
    // types.
    switch (c.target) {
      case kCFNumberSInt8Type: got = out.i8; break;
      case kCFNumberSInt16Type:
      case kCFNumberShortType: got = out.i16; break;
      case kCFNumberSInt32Type:
      case kCFNumberIntType: got = out.i32; break;
      case kCFNumberFloat32Type:
      case kCFNumberFloatType: got = out.f; break;
      case kCFNumberFloat64Type:
      case kCFNumberDoubleType: got = out.d; break;
      default: got = static_cast<double>(out.i64); break;
    }
    EXPECT_EQ(got, c.expected);
  }
}

// 2^63 as a double is one past INT64_MAX, so it saturates and reports loss. -2^63 is exactly
// INT64_MIN and converts cleanly. Negative infinity saturates to INT64_MIN with loss. The other
// way, INT64_MAX rounds up to 2^63 as a double and is lossy, while INT64_MIN is exact.
TEST(CFNumber, GetValueAtTheEdgesOf64Bits) {
  int64_t out = 0;
  EXPECT_FALSE(CFNumberGetValue(MakeDouble(9223372036854775808.0), kCFNumberSInt64Type, &out));
  EXPECT_EQ(out, INT64_MAX);
  EXPECT_TRUE(CFNumberGetValue(MakeDouble(-9223372036854775808.0), kCFNumberSInt64Type, &out));
  EXPECT_EQ(out, INT64_MIN);
  EXPECT_FALSE(CFNumberGetValue(kCFNumberNegativeInfinity, kCFNumberSInt64Type, &out));
  EXPECT_EQ(out, INT64_MIN);
  double real = 0;
  EXPECT_FALSE(CFNumberGetValue(MakeInt(kCFNumberSInt64Type, INT64_MAX), kCFNumberFloat64Type, &real));
  EXPECT_TRUE(CFNumberGetValue(MakeInt(kCFNumberSInt64Type, INT64_MIN), kCFNumberFloat64Type, &real));
  EXPECT_EQ(real, -9223372036854775808.0);
}

TEST(CFNumber, GetValueRefusesNonNumbersAndUnknownTypes) {
  int32_t out = 99;
  // Every refused call must leave out at 99, checked once after the batch. The refused inputs are
  // a string, a boolean, null, and the type values 0 and 17.
  EXPECT_FALSE(CFNumberGetValue(reinterpret_cast<CFNumberRef>(CFSTR("12")), kCFNumberIntType, &out));
  EXPECT_FALSE(CFNumberGetValue(reinterpret_cast<CFNumberRef>(kCFBooleanTrue), kCFNumberIntType, &out));
  EXPECT_FALSE(CFNumberGetValue(nullptr, kCFNumberIntType, &out));
  EXPECT_FALSE(CFNumberGetValue(MakeInt(kCFNumberIntType, 1), static_cast<CFNumberType>(0), &out));
  EXPECT_FALSE(CFNumberGetValue(MakeInt(kCFNumberIntType, 1), static_cast<CFNumberType>(17), &out));
  EXPECT_EQ(out, 99);
  // Creating with an unknown type gives null instead of a number.
  EXPECT_EQ(CFNumberCreate(nullptr, static_cast<CFNumberType>(99), &out), nullptr);
}

TEST(CFNumber, CompareIsATotalOrder) {
  // Ascending: NaN sorts below everything and equals itself.
  const std::vector<Number> ascending = {
      Number(kCFNumberNaN),
      Number(kCFNumberNegativeInfinity),
      MakeInt(kCFNumberSInt64Type, INT64_MIN),
      MakeDouble(-1.5),
      MakeInt(kCFNumberCharType, -1),
      MakeDouble(-0.25),
      MakeInt(kCFNumberIntType, 0),
      MakeDouble(0.5),
      MakeInt(kCFNumberShortType, 1),
      MakeDouble(1.0000000000000002),
      MakeInt(kCFNumberSInt64Type, INT64_MAX),
      MakeDouble(9223372036854775808.0),
      Number(kCFNumberPositiveInfinity),
  };
  // Index order is the expected order for every ordered pair. CFEqual must hold only on the
  // diagonal, so close neighbours differ: INT64_MAX and 2^63, or 1 and 1.0000000000000002.
  for (size_t i = 0; i < ascending.size(); ++i) {
    for (size_t j = 0; j < ascending.size(); ++j) {
      SCOPED_TRACE(::testing::Message() << i << " vs " << j);
      const CFComparisonResult expected =
          i < j ? kCFCompareLessThan : (i > j ? kCFCompareGreaterThan : kCFCompareEqualTo);
      EXPECT_EQ(CFNumberCompare(ascending[i], ascending[j], nullptr), expected);
      EXPECT_EQ(CFEqual(ascending[i], ascending[j]) != 0, i == j);
    }
  }
  // Any NaN compares equal to the NaN constant, -0.0 compares equal to 0.0, and a float equals the
  // SInt8 of the same value.
  EXPECT_EQ(CFNumberCompare(MakeDouble(NAN), kCFNumberNaN, nullptr), kCFCompareEqualTo);
  EXPECT_EQ(CFNumberCompare(MakeDouble(-0.0), MakeDouble(0.0), nullptr), kCFCompareEqualTo);
  EXPECT_EQ(CFNumberCompare(MakeFloat(3.0f), MakeInt(kCFNumberSInt8Type, 3), nullptr), kCFCompareEqualTo);
}

TEST(CFNumber, ConstantsAreImmortal) {
  for (CFTypeRef constant : {static_cast<CFTypeRef>(kCFNumberNaN), static_cast<CFTypeRef>(kCFNumberPositiveInfinity),
                             static_cast<CFTypeRef>(kCFNumberNegativeInfinity), static_cast<CFTypeRef>(kCFBooleanTrue),
                             static_cast<CFTypeRef>(kCFBooleanFalse)}) {
    // Net one release would lower a counted object's count. Finding the same count afterwards
    // shows the constants ignore both calls.
    const CFIndex before = CFGetRetainCount(constant);
    CFRelease(constant);
    CFRelease(constant);
    CFRetain(constant);
    EXPECT_EQ(CFGetRetainCount(constant), before);
  }
  double value = 0;
  EXPECT_TRUE(CFNumberGetValue(kCFNumberPositiveInfinity, kCFNumberDoubleType, &value));
  EXPECT_EQ(value, HUGE_VAL);
  EXPECT_TRUE(CFNumberGetValue(kCFNumberNegativeInfinity, kCFNumberDoubleType, &value));
  EXPECT_EQ(value, -HUGE_VAL);
  EXPECT_TRUE(CFNumberGetValue(kCFNumberNaN, kCFNumberDoubleType, &value));
  EXPECT_TRUE(std::isnan(value));
  // The NaN constant reports itself as a float type.
  EXPECT_TRUE(CFNumberIsFloatType(kCFNumberNaN));
}

TEST(CFNumber, TypesAreKeptAsFixedWidths) {
  struct Case {
    CFNumberType created;
    CFNumberType kept;
    CFIndex size;
    bool isFloat;
  };
  // Each C or platform type is kept as the fixed-width type of its size. char is 1 byte, short 2
  // and int 4. long, long long, CFIndex and NSInteger are 8. float is 4, and double and CGFloat
  // are 8.
  const Case cases[] = {
      {kCFNumberCharType, kCFNumberSInt8Type, 1, false},     {kCFNumberShortType, kCFNumberSInt16Type, 2, false},
      {kCFNumberIntType, kCFNumberSInt32Type, 4, false},     {kCFNumberLongType, kCFNumberSInt64Type, 8, false},
      {kCFNumberLongLongType, kCFNumberSInt64Type, 8, false}, {kCFNumberCFIndexType, kCFNumberSInt64Type, 8, false},
      {kCFNumberNSIntegerType, kCFNumberSInt64Type, 8, false}, {kCFNumberFloatType, kCFNumberFloat32Type, 4, true},
      {kCFNumberDoubleType, kCFNumberFloat64Type, 8, true},  {kCFNumberCGFloatType, kCFNumberFloat64Type, 8, true},
  };
  // The 8-byte zeroed, aligned buffer is large enough for every type, so each creation reads a
  // valid zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.created);
    alignas(8) unsigned char zero[8] = {};
    Number number = Number::Adopt(CFNumberCreate(nullptr, c.created, zero));
    EXPECT_EQ(CFNumberGetType(number), c.kept);
    EXPECT_EQ(CFNumberGetByteSize(number), c.size);
    EXPECT_EQ(CFNumberIsFloatType(number) != 0, c.isFloat);
    EXPECT_EQ(CFGetTypeID(number), CFNumberGetTypeID());
  }
}

TEST(CFNumber, DescriptionsShowTheValue) {
  struct Case {
    CFTypeRef value;
    const char* expected;
  };
  // Held in named locals so the numbers outlive the table below, which keeps only raw CFTypeRefs.
  Number fortyTwo = MakeInt(kCFNumberIntType, 42);
  Number negative = MakeInt(kCFNumberSInt64Type, INT64_MIN);
  Number oneAndHalf = MakeDouble(1.5);
  Number tenth = MakeDouble(0.1);
  Number two = MakeDouble(2.0);
  Number floatTenth = MakeFloat(0.1f);
  // The texts match 17 significant digits with trailing zeros dropped. 1.5 and 2 print exactly,
  // 0.1 shows its rounding error, and 0.1f widened to double shows 0.10000000149011612.
  const Case cases[] = {
      {fortyTwo, "42"},
      {negative, "-9223372036854775808"},
      {oneAndHalf, "1.5"},
      {tenth, "0.10000000000000001"},
      {two, "2"},
      {floatTenth, "0.10000000149011612"},
      {kCFBooleanTrue, "true"},
      {kCFBooleanFalse, "false"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.value), c.expected);
}

TEST(CFBoolean, ValuesAndTypes) {
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
  // An object that is not a boolean reads as false rather than as an error.
  EXPECT_FALSE(CFBooleanGetValue(reinterpret_cast<CFBooleanRef>(CFSTR("true"))));
  EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
  EXPECT_NE(CFBooleanGetTypeID(), CFNumberGetTypeID());
  EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));
  // The two booleans are unequal and, as checked here, hash differently.
  EXPECT_NE(CFHash(kCFBooleanTrue), CFHash(kCFBooleanFalse));
}
}  // namespace cf_number_tests
