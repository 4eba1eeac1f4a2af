/*
 * Implements dates as seconds since 2001-01-01 00:00:00 GMT and converts them to and from
 * Gregorian fields. Civil maps calendar dates to day counts from 2001. LocalTime shifts an
 * absolute time by a zone's GMT offset and splits it into a day and the seconds into that day. It
 * also maps wall-clock seconds back through the zone. The Gregorian functions build on these two,
 * and __CFDate wraps one immutable time value as an object.
 */
#include "CFDate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "CFRuntime.h"

// 11323 days of 86400 seconds each, the gap between 1970 and 2001.
const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
const CFTimeInterval kCFAbsoluteTimeIntervalSince1904 = 3061152000.0;

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Days from 1970-01-01 to 2001-01-01.
constexpr int64_t kDays1970To2001 = 11323;
// Beyond this many seconds from 2001 the year no longer fits 32 bits.
constexpr double kTimeLimit = 6.0e16;

// Division that rounds toward negative infinity. FloorDiv(-1, 7) is -1 where C++ / gives 0, which
// keeps days before 2001 in the right week, month or era.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The proleptic Gregorian calendar, counted in days since 2001-01-01.
struct Civil {
  int64_t year;
  int month;  // 1-12
  int day;    // 1-31

  static bool IsLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
  static int DaysInMonth(int64_t year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
  }

  // Years start in March, so January and February count in the previous year and the leap day
  // falls at the end. Example: 2001-01-01 gives y 2000, era 5, yoe 0 and doy 306, so 5*146097 +
  // 306 - 719468 - 11323 = 0.
  int64_t ToDays() const {
    const int64_t y = year - (month <= 2);
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 - kDays1970To2001;
  }

  // Inverse of ToDays; the last step moves January and February back into the next civil year.
  // Example: days 0 gives z 730791, era 5, doe 306, yoe 0, doy 306 and mp 10, hence day 1, month 1
  // and year 2000+1 = 2001.
  static Civil FromDays(int64_t days) {
    const int64_t z = days + kDays1970To2001 + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2), month, day};
  }
};

// A moment as wall-clock time in a zone: the day and the seconds into it.
struct LocalTime {
  int64_t days;
  double seconds;  // [0, 86400)

  static LocalTime Of(CFAbsoluteTime at, CFTimeZoneRef tz) {
    // Non-finite times become 0 and others are clamped to the limit, so the day count and year
    // stay in range. The floor puts times before midnight on the previous day. The two checks
    // below absorb rounding that would leave seconds at 86400 or just below zero.
    if (!std::isfinite(at)) at = 0;
    at = std::clamp(at, -kTimeLimit, kTimeLimit);
    const double local = at + CFTimeZoneGetSecondsFromGMT(tz, at);
    LocalTime result{static_cast<int64_t>(std::floor(local / kSecondsPerDay)), 0};
    result.seconds = local - static_cast<double>(result.days) * kSecondsPerDay;
    if (result.seconds >= kSecondsPerDay) {
      ++result.days;
      result.seconds -= kSecondsPerDay;
    }
    if (result.seconds < 0) result.seconds = 0;
    return result;
  }

  // The absolute time of wall-clock seconds since 2001 in tz. In a gap (clocks going
  // forward) the time moves on by the gap; in an overlap the later moment is taken.
  static CFAbsoluteTime ToAbsolute(double local, CFTimeZoneRef tz) {
    // Without a zone, wall-clock time is taken as GMT.
    if (tz == nullptr) return local;
    // The first offset only estimates the absolute moment. The second reads the offset in force at
    // that moment, which decides the result when the zone's offset changes between the two
    // readings.
    const double guess = CFTimeZoneGetSecondsFromGMT(tz, local);
    const double offset = CFTimeZoneGetSecondsFromGMT(tz, local - guess);
    return local - offset;
  }

  CFGregorianDate Gregorian() const {
    const Civil civil = Civil::FromDays(days);
    CFGregorianDate date{};
    date.year = static_cast<SInt32>(civil.year);
    date.month = static_cast<SInt8>(civil.month);
    date.day = static_cast<SInt8>(civil.day);
    // The caps keep rounding from pushing seconds just under 86400 past hour 23 or minute 59; the
    // remainder stays in second.
    const int hour = std::min(23, static_cast<int>(seconds / 3600));
    const int minute = std::min(59, static_cast<int>((seconds - hour * 3600.0) / 60));
    date.hour = static_cast<SInt8>(hour);
    date.minute = static_cast<SInt8>(minute);
    date.second = seconds - hour * 3600.0 - minute * 60.0;
    return date;
  }
};

}  // namespace

struct __CFDate : cf::Object {
  explicit __CFDate(CFAbsoluteTime at) : cf::Object(cf::kTypeDate), time(at) {}

  bool Equal(const cf::Object& other) const override { return time == static_cast<const __CFDate&>(other).time; }
  CFHashCode Hash() const override {
    const double value = time == 0 ? 0.0 : time;  // -0 and 0 are equal
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The high bits of the double, where sign and exponent live, are folded down into the low
    // bits.
    return static_cast<CFHashCode>(bits ^ (bits >> 29));
  }
  // "2001-01-01 00:00:00 +0000": the time in GMT, whole seconds.
  CFStringRef CopyDescription() const override {
    const CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(std::floor(time), nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d +0000", static_cast<int>(date.year), date.month,
                  date.day, date.hour, date.minute, static_cast<int>(date.second));
    return cf::CreateStringFromUTF8(text);
  }

  const CFAbsoluteTime time;
};

namespace {
const __CFDate* AsDate(CFTypeRef ref) { return cf::As<__CFDate>(ref, cf::kTypeDate); }
}  // namespace

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  // Unix seconds are shifted to the 2001 epoch, and nanoseconds are added as a fraction.
  return static_cast<double>(now.tv_sec) - kCFAbsoluteTimeIntervalSince1970 + now.tv_nsec / 1e9;
}

CFTypeID CFDateGetTypeID(void) { return cf::kTypeDate; }

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) { return new __CFDate(at); }

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate) {
  const __CFDate* date = AsDate(theDate);
  // A non-date or NULL reads as 0, the 2001 epoch itself.
  return date == nullptr ? 0 : date->time;
}

CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef theDate, CFDateRef otherDate) {
  return CFDateGetAbsoluteTime(theDate) - CFDateGetAbsoluteTime(otherDate);
}

CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void*) {
  const CFAbsoluteTime a = CFDateGetAbsoluteTime(theDate);
  const CFAbsoluteTime b = CFDateGetAbsoluteTime(otherDate);
  // A NaN time satisfies neither test and so compares equal.
  if (a < b) return kCFCompareLessThan;
  if (a > b) return kCFCompareGreaterThan;
  return kCFCompareEqualTo;
}

// Only the fields selected by unitFlags are checked. The day limit is the real month length when
// the month is valid, else 31, so 2023-02-29 fails and 2024-02-29 passes. Seconds must lie in [0,
// 60), which rejects 60 and NaN.
Boolean CFGregorianDateIsValid(CFGregorianDate gdate, CFOptionFlags unitFlags) {
  const bool monthValid = gdate.month >= 1 && gdate.month <= 12;
  if ((unitFlags & kCFGregorianUnitsMonths) && !monthValid) return false;
  if (unitFlags & kCFGregorianUnitsDays) {
    const int maxDay = monthValid ? Civil::DaysInMonth(gdate.year, gdate.month) : 31;
    if (gdate.day < 1 || gdate.day > maxDay) return false;
  }
  if ((unitFlags & kCFGregorianUnitsHours) && (gdate.hour < 0 || gdate.hour > 23)) return false;
  if ((unitFlags & kCFGregorianUnitsMinutes) && (gdate.minute < 0 || gdate.minute > 59)) return false;
  if ((unitFlags & kCFGregorianUnitsSeconds) && !(gdate.second >= 0 && gdate.second < 60)) return false;
  return true;
}

CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate gdate, CFTimeZoneRef tz) {
  // Fields out of range carry over (month 13 is January of the next year).
  const int64_t month0 = gdate.month - 1;
  // The month is normalized with floor division. Month 0 gives month0 -1, so December of the
  // previous year; month 14 gives February of the next year.
  const Civil first{gdate.year + FloorDiv(month0, 12), static_cast<int>(month0 - FloorDiv(month0, 12) * 12) + 1, 1};
  // Day and time fields are added as offsets, so day 0 is the last day of the previous month and
  // hour 25 runs into the next day.
  const int64_t days = first.ToDays() + gdate.day - 1;
  const double local = static_cast<double>(days) * kSecondsPerDay + gdate.hour * 3600.0 + gdate.minute * 60.0 +
                       gdate.second;
  return LocalTime::ToAbsolute(local, tz);
}

CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz) {
  return LocalTime::Of(at, tz).Gregorian();
}

CFAbsoluteTime CFAbsoluteTimeAddGregorianUnits(CFAbsoluteTime at, CFTimeZoneRef tz, CFGregorianUnits units) {
  if (units.years != 0 || units.months != 0 || units.days != 0) {
    // Calendar units move the wall-clock date; a day past the end of the new month
    // becomes its last day (January 31 plus one month is February 28 or 29).
    const LocalTime local = LocalTime::Of(at, tz);
    const Civil civil = Civil::FromDays(local.days);
    // Months carry into years as in CFGregorianDateGetAbsoluteTime. The clamp applies to the moved
    // month before units.days are added, so January 31, 2023 plus one month and one day is March
    // 1.
    const int64_t month0 = civil.month - 1 + static_cast<int64_t>(units.months);
    const int64_t year = civil.year + units.years + FloorDiv(month0, 12);
    const int month = static_cast<int>(month0 - FloorDiv(month0, 12) * 12) + 1;
    const Civil moved{year, month, std::min(civil.day, Civil::DaysInMonth(year, month))};
    const int64_t days = moved.ToDays() + units.days;
    // The seconds into the local day are kept, then the whole wall-clock value is mapped back
    // through the zone.
    at = LocalTime::ToAbsolute(static_cast<double>(days) * kSecondsPerDay + local.seconds, tz);
  }
  // Hours, minutes and seconds are added to the absolute time, so across a zone change they count
  // elapsed time rather than wall-clock time.
  return at + units.hours * 3600.0 + units.minutes * 60.0 + units.seconds;
}

SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef tz) {
  // 2001-01-01 was a Monday.
  const int64_t days = LocalTime::Of(at, tz).days;
  // Day 0 is Monday, so the result runs from 1 (Monday) to 7 (Sunday). FloorDiv keeps earlier days
  // in range: day -1 gives 7.
  return static_cast<SInt32>(days - FloorDiv(days, 7) * 7 + 1);
}

SInt32 CFAbsoluteTimeGetDayOfYear(CFAbsoluteTime at, CFTimeZoneRef tz) {
  const int64_t days = LocalTime::Of(at, tz).days;
  const Civil civil = Civil::FromDays(days);
  // Counts from January 1 of the same civil year, so 2001-01-01 gives 1 and December 31 of a leap
  // year gives 366.
  return static_cast<SInt32>(days - Civil{civil.year, 1, 1}.ToDays() + 1);
}
