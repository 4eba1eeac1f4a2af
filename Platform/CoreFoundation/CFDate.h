/*
 * Declares the C interface for time values: absolute times as double seconds, date objects that
 * wrap one, time zones that give an offset and a daylight-saving state for an instant, and
 * conversions between absolute time and Gregorian fields. The Gregorian functions each take a
 * zone, so one absolute time yields different fields in different zones, and
 * CFAbsoluteTimeAddGregorianUnits applies calendar amounts relative to that zone.
 */
#pragma once
// Absolute time (seconds since 2001-01-01 00:00:00 GMT), dates, time zones and the
// Gregorian breakdown.
#include "CFBase.h"

CF_EXTERN_C_BEGIN

typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;

// Adding this to an absolute time gives seconds since the Unix epoch; for example, absolute time 0
// plus 978307200 is the Unix time of the reference instant.
CF_EXPORT const CFTimeInterval kCFAbsoluteTimeIntervalSince1970;  // 978307200
CF_EXPORT const CFTimeInterval kCFAbsoluteTimeIntervalSince1904;  // 3061152000

CF_EXPORT CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);

typedef const struct __CFDate* CFDateRef;
CF_EXPORT CFTypeID CFDateGetTypeID(void);
CF_EXPORT CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
CF_EXPORT CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate);
CF_EXPORT CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef theDate, CFDateRef otherDate);
CF_EXPORT CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void* context);

typedef const struct __CFTimeZone* CFTimeZoneRef;
CF_EXPORT CFTypeID CFTimeZoneGetTypeID(void);
// The zone of the TZ variable (or the system's), read anew after CFTimeZoneResetSystem.
CF_EXPORT CFTimeZoneRef CFTimeZoneCopyDefault(void);
CF_EXPORT CFTimeZoneRef CFTimeZoneCopySystem(void);
CF_EXPORT void CFTimeZoneResetSystem(void);
CF_EXPORT CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT(CFAllocatorRef allocator, CFTimeInterval ti);
CF_EXPORT CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef allocator, CFStringRef name,
                                                 Boolean tryAbbrev);
CF_EXPORT CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz);
// The offset is asked for at an instant rather than once per zone, so a zone whose offset changes
// during the year can answer each instant separately.
CF_EXPORT CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at);
CF_EXPORT Boolean CFTimeZoneIsDaylightSavingTime(CFTimeZoneRef tz, CFAbsoluteTime at);

typedef struct {
  SInt32 year;
  SInt8 month;   // 1-12
  SInt8 day;     // 1-31
  SInt8 hour;    // 0-23
  SInt8 minute;  // 0-59
  double second; // 0 up to 60, with its fraction
} CFGregorianDate;

// Amounts to add, not a date: each field is an SInt32 count, wider than the SInt8 fields of
// CFGregorianDate.
typedef struct {
  SInt32 years;
  SInt32 months;
  SInt32 days;
  SInt32 hours;
  SInt32 minutes;
  double seconds;
} CFGregorianUnits;

typedef CFOptionFlags CFGregorianUnitFlags;
// One bit per field of CFGregorianDate, combined to tell CFGregorianDateIsValid which fields to
// check; kCFGregorianAllUnits sets the low 24 bits and so covers all six defined bits.
enum : CFGregorianUnitFlags {
  kCFGregorianUnitsYears = (1UL << 0),
  kCFGregorianUnitsMonths = (1UL << 1),
  kCFGregorianUnitsDays = (1UL << 2),
  kCFGregorianUnitsHours = (1UL << 3),
  kCFGregorianUnitsMinutes = (1UL << 4),
  kCFGregorianUnitsSeconds = (1UL << 5),
  kCFGregorianAllUnits = 0x00FFFFFF
};

// A NULL zone means GMT.
CF_EXPORT Boolean CFGregorianDateIsValid(CFGregorianDate gdate, CFOptionFlags unitFlags);
CF_EXPORT CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate gdate, CFTimeZoneRef tz);
CF_EXPORT CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz);
CF_EXPORT CFAbsoluteTime CFAbsoluteTimeAddGregorianUnits(CFAbsoluteTime at, CFTimeZoneRef tz,
                                                         CFGregorianUnits units);
// 1 = Monday ... 7 = Sunday.
CF_EXPORT SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef tz);
// 1 = January 1st.
CF_EXPORT SInt32 CFAbsoluteTimeGetDayOfYear(CFAbsoluteTime at, CFTimeZoneRef tz);

CF_EXTERN_C_END
