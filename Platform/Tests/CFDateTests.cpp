/*
 * Checks CoreFoundation absolute time, which counts seconds from 2001-01-01 00:00:00 GMT. It is
 * tested against Gregorian breakdowns, field validation, unit arithmetic, date objects and their
 * descriptions. Table rows are run through conversion in both directions, so breakdown and
 * reassembly must agree. A null time zone stands for GMT, FixedZone supplies fixed-offset zones,
 * and one test uses a named zone with daylight saving. Text takes ownership of the string it is
 * given.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace cf_date_tests {
namespace {

using Zone = CFRef<CFTimeZoneRef>;

std::string Text(CFStringRef str) {
  CFRef<CFStringRef> held = CFRef<CFStringRef>::Adopt(str);
  if (!held) return "(null)";
  // Allows four bytes per UTF-16 unit plus the terminator, which is enough for any UTF-8
  // conversion of the string.
  std::vector<char> buffer(static_cast<size_t>(CFStringGetLength(held)) * 4 + 1);
  CFStringGetCString(held, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8);
  return buffer.data();
}

// The offset is in seconds east of GMT, so 19800 is five and a half hours ahead and gives 05:30 at
// absolute time 0.
Zone FixedZone(double seconds) { return Zone::Adopt(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, seconds)); }

TEST(CFDate, EpochConstants) {
  EXPECT_EQ(kCFAbsoluteTimeIntervalSince1970, 978307200.0);
  EXPECT_EQ(kCFAbsoluteTimeIntervalSince1904, 3061152000.0);
}

TEST(CFDate, CurrentTimeIsUnixTimeShiftedWithFraction) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  // This is Unix time with nanoseconds. Subtracting the 1970 interval converts it to absolute
  // time, and half a second allows for the gap between the two clock reads.
  const double unix = static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
  EXPECT_NEAR(CFAbsoluteTimeGetCurrent(), unix - kCFAbsoluteTimeIntervalSince1970, 0.5);
  bool fraction = false;
  // Up to ten samples guard against a reading landing on a whole second by chance. A clock with
  // only whole-second resolution would fail every sample.
  for (int i = 0; i < 10 && !fraction; ++i) {
    const CFAbsoluteTime t = CFAbsoluteTimeGetCurrent();
    fraction = t != std::floor(t);
  }
  EXPECT_TRUE(fraction);
}

struct BreakdownCase {
  CFAbsoluteTime at;
  CFGregorianDate date;
  SInt32 dayOfWeek;  // 1 = Monday
  // Day 60 is March 1 in a common year (31 + 28 + 1) and February 29 in a leap year. In the rows,
  // 1900 is a common year, while 2000 and 1600 are leap years.
  SInt32 dayOfYear;
};

// Rows cover both sides of the reference moment, negative fractions such as -0.25 that borrow from
// the previous second, the Unix epoch, and century leap rules. For example, 5097600 is 59 days of
// 86400 seconds, giving 2001-03-01.
const BreakdownCase kGMTCases[] = {
    {0, {2001, 1, 1, 0, 0, 0}, 1, 1},
    {0.5, {2001, 1, 1, 0, 0, 0.5}, 1, 1},
    {-1, {2000, 12, 31, 23, 59, 59}, 7, 366},
    {-0.25, {2000, 12, 31, 23, 59, 59.75}, 7, 366},
    {-978307200, {1970, 1, 1, 0, 0, 0}, 4, 1},
    {-978307201, {1969, 12, 31, 23, 59, 59}, 3, 365},
    {730902896.125, {2024, 2, 29, 12, 34, 56.125}, 4, 60},
    {-26524800, {2000, 2, 29, 0, 0, 0}, 2, 60},
    {5097600, {2001, 3, 1, 0, 0, 0}, 4, 60},
    {-3182198400, {1900, 3, 1, 0, 0, 0}, 4, 60},
    {3155673599, {2100, 12, 31, 23, 59, 59}, 5, 365},
    {-12649283572, {1600, 2, 29, 6, 7, 8}, 2, 60},
};

void ExpectDate(const CFGregorianDate& actual, const CFGregorianDate& expected) {
  EXPECT_EQ(actual.year, expected.year);
  EXPECT_EQ(actual.month, expected.month);
  EXPECT_EQ(actual.day, expected.day);
  EXPECT_EQ(actual.hour, expected.hour);
  EXPECT_EQ(actual.minute, expected.minute);
  // Seconds get a few units of floating tolerance because they carry fractions such as 59.75.
  EXPECT_DOUBLE_EQ(actual.second, expected.second);
}

TEST(CFDate, GregorianBreakdownInGMT) {
  for (const BreakdownCase& c : kGMTCases) {
    SCOPED_TRACE(c.at);
    ExpectDate(CFAbsoluteTimeGetGregorianDate(c.at, nullptr), c.date);
    EXPECT_EQ(CFAbsoluteTimeGetDayOfWeek(c.at, nullptr), c.dayOfWeek);
    EXPECT_EQ(CFAbsoluteTimeGetDayOfYear(c.at, nullptr), c.dayOfYear);
    // Reassembling the expected date must give back exactly the same absolute time, not just a
    // near one.
    EXPECT_EQ(CFGregorianDateGetAbsoluteTime(c.date, nullptr), c.at);
    EXPECT_TRUE(CFGregorianDateIsValid(c.date, kCFGregorianAllUnits));
    // A GMT zone object answers as NULL does.
    Zone gmt = FixedZone(0);
    ExpectDate(CFAbsoluteTimeGetGregorianDate(c.at, gmt), c.date);
  }
}

TEST(CFDate, GregorianBreakdownInFixedZones) {
  struct Case {
    double offset;
    CFAbsoluteTime at;
    CFGregorianDate date;
    SInt32 dayOfWeek;
  } const cases[] = {
      {19800, 0, {2001, 1, 1, 5, 30, 0}, 1},
      {-18000, 0, {2000, 12, 31, 19, 0, 0}, 7},
      {-18000, 18000.5, {2001, 1, 1, 0, 0, 0.5}, 1},
      {50400, 730902896, {2024, 3, 1, 2, 34, 56}, 5},
  };
  // With offset 50400 (14 hours), 2024-02-29 12:34:56 GMT becomes 2024-03-01 02:34:56, a Friday.
  // With -18000, absolute time 0 falls on the Sunday evening before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Zone zone = FixedZone(c.offset);
    ASSERT_TRUE(zone);
    ExpectDate(CFAbsoluteTimeGetGregorianDate(c.at, zone), c.date);
    EXPECT_EQ(CFAbsoluteTimeGetDayOfWeek(c.at, zone), c.dayOfWeek);
    EXPECT_EQ(CFGregorianDateGetAbsoluteTime(c.date, zone), c.at);
  }
}

TEST(CFDate, OutOfRangeFieldsCarryOver) {
  // Month 13 is January of the next year; day 0 the last day of the month before.
  EXPECT_EQ(CFGregorianDateGetAbsoluteTime({2000, 13, 1, 0, 0, 0}, nullptr), 0);
  // 5097600 is 2001-03-01, so day 0 of March is one day of 86400 seconds earlier, February 28.
  EXPECT_EQ(CFGregorianDateGetAbsoluteTime({2001, 3, 0, 0, 0, 0}, nullptr), 5097600 - 86400);
  EXPECT_EQ(CFGregorianDateGetAbsoluteTime({2001, 1, 1, 0, 0, -1}, nullptr), -1);
  // Month 0 is December 2000, whose first day lies 31 days before the reference date.
  EXPECT_EQ(CFGregorianDateGetAbsoluteTime({2001, 0, 1, 0, 0, 0}, nullptr), -31 * 86400);
}

TEST(CFDate, GregorianValidity) {
  struct Case {
    CFGregorianDate date;
    CFOptionFlags units;
    bool valid;
  } const cases[] = {
      {{2024, 2, 29, 0, 0, 0}, kCFGregorianAllUnits, true},
      {{2023, 2, 29, 0, 0, 0}, kCFGregorianAllUnits, false},
      {{1900, 2, 29, 0, 0, 0}, kCFGregorianAllUnits, false},
      {{2000, 2, 29, 0, 0, 0}, kCFGregorianAllUnits, true},
      {{2024, 4, 31, 0, 0, 0}, kCFGregorianAllUnits, false},
      {{2024, 13, 1, 0, 0, 0}, kCFGregorianAllUnits, false},
      {{2024, 0, 1, 0, 0, 0}, kCFGregorianAllUnits, false},
      {{2024, 1, 0, 0, 0, 0}, kCFGregorianAllUnits, false},
      {{2024, 1, 1, 24, 0, 0}, kCFGregorianAllUnits, false},
      {{2024, 1, 1, 23, 60, 0}, kCFGregorianAllUnits, false},
      {{2024, 1, 1, 23, 59, 60}, kCFGregorianAllUnits, false},
      {{2024, 1, 1, 23, 59, 59.999}, kCFGregorianAllUnits, true},
      {{2024, 1, 1, 0, 0, -0.5}, kCFGregorianAllUnits, false},
      {{2024, 1, 1, 0, 0, NAN}, kCFGregorianAllUnits, false},
      // Only the units asked for are checked.
      {{2024, 13, 1, 0, 0, 0}, kCFGregorianUnitsHours | kCFGregorianUnitsDays, true},
      {{2024, 1, 1, 24, 0, 0}, kCFGregorianUnitsMonths, true},
      {{2024, 1, 1, 24, 0, 0}, kCFGregorianUnitsHours, false},
  };
  // The index is traced because the rows have no names. 1900 fails as a century not divisible by
  // 400, and negative or NaN seconds fail too.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CFGregorianDateIsValid(cases[i].date, cases[i].units), cases[i].valid);
  }
}

TEST(CFDate, AddingGregorianUnits) {
  struct Case {
    CFGregorianDate from;
    CFGregorianUnits units;
    CFGregorianDate to;
  } const cases[] = {
      {{2024, 1, 31, 10, 0, 0}, {0, 1, 0, 0, 0, 0}, {2024, 2, 29, 10, 0, 0}},
      {{2023, 1, 31, 10, 0, 0}, {0, 1, 0, 0, 0, 0}, {2023, 2, 28, 10, 0, 0}},
      {{2024, 2, 29, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {2025, 2, 28, 0, 0, 0}},
      {{2024, 3, 1, 0, 0, 0}, {0, 0, -1, 0, 0, 0}, {2024, 2, 29, 0, 0, 0}},
      {{2024, 3, 15, 0, 0, 0}, {0, -13, 0, 0, 0, 0}, {2023, 2, 15, 0, 0, 0}},
      {{2024, 12, 31, 23, 0, 0}, {0, 0, 0, 1, 30, 0.5}, {2025, 1, 1, 0, 30, 0.5}},
      {{2001, 1, 1, 0, 0, 0}, {0, 0, 0, -25, 0, 0}, {2000, 12, 30, 23, 0, 0}},
      {{2024, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {2024, 1, 1, 0, 0, 0}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Month and year steps clamp the day to the target month's length, so January 31 plus one
    // month is February 29 in 2024 and February 28 in 2023. Hour steps carry across midnight and
    // year ends: -25 hours from the reference moment lands on 2000-12-30 23:00.
    const CFAbsoluteTime at = CFGregorianDateGetAbsoluteTime(cases[i].from, nullptr);
    const CFAbsoluteTime moved = CFAbsoluteTimeAddGregorianUnits(at, nullptr, cases[i].units);
    ExpectDate(CFAbsoluteTimeGetGregorianDate(moved, nullptr), cases[i].to);
  }
}

TEST(CFDate, AddingDaysKeepsTheWallClockAcrossDaylightSaving) {
  Zone paris = Zone::Adopt(CFTimeZoneCreateWithName(nullptr, CFSTR("Europe/Paris"), false));
  ASSERT_TRUE(paris);
  const CFAbsoluteTime saturdayNoon = CFGregorianDateGetAbsoluteTime({2024, 3, 30, 12, 0, 0}, paris);
  const CFAbsoluteTime sundayNoon = CFAbsoluteTimeAddGregorianUnits(saturdayNoon, paris, {0, 0, 1, 0, 0, 0});
  // The test expects this Paris day to be 23 hours long, so a one-day step keeps the noon
  // wall-clock time while the elapsed seconds shrink.
  EXPECT_EQ(sundayNoon - saturdayNoon, 23 * 3600);
  ExpectDate(CFAbsoluteTimeGetGregorianDate(sundayNoon, paris), {2024, 3, 31, 12, 0, 0});
  // Hours count elapsed time.
  const CFAbsoluteTime later = CFAbsoluteTimeAddGregorianUnits(saturdayNoon, paris, {0, 0, 0, 24, 0, 0});
  ExpectDate(CFAbsoluteTimeGetGregorianDate(later, paris), {2024, 3, 31, 13, 0, 0});
}

TEST(CFDate, DateObjects) {
  CFRef<CFDateRef> a = CFRef<CFDateRef>::Adopt(CFDateCreate(nullptr, 100.5));
  CFRef<CFDateRef> b = CFRef<CFDateRef>::Adopt(CFDateCreate(nullptr, 100.5));
  CFRef<CFDateRef> c = CFRef<CFDateRef>::Adopt(CFDateCreate(nullptr, -3.25));
  EXPECT_EQ(CFGetTypeID(a), CFDateGetTypeID());
  EXPECT_EQ(CFDateGetAbsoluteTime(a), 100.5);
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_EQ(CFHash(a), CFHash(b));
  EXPECT_FALSE(CFEqual(a, c));
  EXPECT_EQ(CFDateCompare(a, b, nullptr), kCFCompareEqualTo);
  EXPECT_EQ(CFDateCompare(c, a, nullptr), kCFCompareLessThan);
  EXPECT_EQ(CFDateCompare(a, c, nullptr), kCFCompareGreaterThan);
  // 100.5 minus -3.25 gives 103.75; the interval is the first date minus the second.
  EXPECT_EQ(CFDateGetTimeIntervalSinceDate(a, c), 103.75);
  CFRef<CFDateRef> zero = CFRef<CFDateRef>::Adopt(CFDateCreate(nullptr, 0.0));
  CFRef<CFDateRef> negativeZero = CFRef<CFDateRef>::Adopt(CFDateCreate(nullptr, -0.0));
  // Positive and negative zero compare equal as doubles, and that equality must carry over to the
  // hash.
  EXPECT_TRUE(CFEqual(zero, negativeZero));
  EXPECT_EQ(CFHash(zero), CFHash(negativeZero));
}

TEST(CFDate, DescriptionIsGMT) {
  struct Case {
    CFAbsoluteTime at;
    const char* text;
  } const cases[] = {
      {0, "2001-01-01 00:00:00 +0000"},
      {-0.5, "2000-12-31 23:59:59 +0000"},
      {730902896.875, "2024-02-29 12:34:56 +0000"},
      {-978307200, "1970-01-01 00:00:00 +0000"},
  };
  // Fractions are dropped toward earlier time. So -0.5 shows as the previous second, 23:59:59, and
  // .875 does not round up to 57.
  for (const Case& c : cases) {
    CFRef<CFDateRef> date = CFRef<CFDateRef>::Adopt(CFDateCreate(nullptr, c.at));
    // Text adopts the copied description, so it is released there.
    EXPECT_EQ(Text(CFCopyDescription(date)), c.text);
  }
}

}  // namespace
}  // namespace cf_date_tests
