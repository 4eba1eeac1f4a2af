#pragma once
// Fixed English date texts (independent of the user's locale) for the system's own
// records and protocols, dates formatted for display in the user's locale, and
// conversions between Qt dates and the core's date handles.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmDate.h"

// Parses "Thu Jan 5 09:03:07 2023" (a day name, month abbreviation, day, time, year) and
// "Thursday, January 5, 2023 09:03:07 PM ..." (weekday, full month name, day, year, time,
// then up to four words that are ignored) as a local date-time; an invalid QDateTime when
// the text does not match. Month names must match in case.
VELM_EXPORT QDateTime parseEnglishStandard(const QString& text);

class VELM_EXPORT VelmQtDateUtils {
 public:
  VelmQtDateUtils() = delete;

  static const QString kDateFormat;      // "ddd, dd MMM yyyy"
  static const QString kDateTimeFormat;  // "ddd, dd MMM yyyy hh:mm:ss"

  static QDateTime multiformatStringToDate(const QString& text);
  // "Thur Jan 05 09:03:07 2023" from the date-time as it is (no zone conversion).
  static QString safeDateToString(const QDateTime& dateTime);
  // The default locale's short date-time format; the argument has no effect.
  static QString getLocalDateFormat(bool unused);
  static QString toLocaleDateTimeString(const QDateTime& dateTime, bool unused);
  // The short date format with a four-digit year, a blank, the long time format without
  // its time-zone letters.
  static QString getLocaleDateTimeFormatMedium();
  static QString toLocaleDateTimeStringMedium(const QDateTime& dateTime);

  static QDateTime createQDateTimeFromONDateRef(__VelmDate* date);
  // A new core date (the caller releases it); null when the components are out of range.
  // A UTC date-time is moved by seconds first; a non-null utcOffset is recorded with the
  // time-zone flag set.
  static __VelmDate* createONDateRefFromQDateTime(const QDateTime& dateTime, int seconds, const int* utcOffset);
  static __VelmDate* createONDateRefFromQDate(const QDate& date);
  static __VelmDate* createONDateRefFromQTime(const QTime& time);
};
