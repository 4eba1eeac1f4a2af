/*
 * Writes and reads English date texts that do not depend on the user's locale, builds display
 * texts from the default locale's formats, and copies date and time fields between Qt values and
 * core date handles. safeDateToString and parseEnglishStandard share the abbreviation tables, so a
 * five-word text the first writes, such as "Thur Jan 05 09:03:07 2023", is one the second reads
 * back. The handle functions fill a zeroed component record and let the core create or read the
 * handle.
 */
#include "VelmQtDateUtils.h"

#include <QRegularExpression>
#include <QStringList>

#include "VelmQtLocale.h"

const QString VelmQtDateUtils::kDateFormat = QStringLiteral("ddd, dd MMM yyyy");
const QString VelmQtDateUtils::kDateTimeFormat = QStringLiteral("ddd, dd MMM yyyy hh:mm:ss");

namespace {

const QString kThreadSafeFormat = QStringLiteral("ddd MMM d hh:mm:ss yyyy");

// Indexed from 0, so a found name's index plus 1 is its month number: "March" gives 3. indexOf is
// case-sensitive and returns -1 for no match, which becomes month 0 and rejects the text.
const QStringList kMonthNames = {
    QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),     QStringLiteral("April"),
    QStringLiteral("May"),     QStringLiteral("June"),     QStringLiteral("July"),      QStringLiteral("August"),
    QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};

const QStringList kMonthAbbreviations = {
    QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
    QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};

// Monday first; Thursday has four letters.
const QStringList kDayAbbreviations = {QStringLiteral("Mon"), QStringLiteral("Tue"),  QStringLiteral("Wed"),
                                       QStringLiteral("Thur"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                       QStringLiteral("Sun")};

// Base 10 only; letters or an empty part make it fail, and value is then 0.
bool ToInt(const QString& text, int& value) {
  bool ok = false;
  value = text.toInt(&ok, 10);
  return ok;
}

// "hh:mm:ss[:...]" into its first three numbers.
bool ParseTime(const QString& text, int& hour, int& minute, int& second) {
  // Parts past the third are ignored, so "09:03:07:15" reads as 9, 3, 7; fewer than three parts
  // fails.
  const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
  return parts.size() >= 3 && ToInt(parts[0], hour) && ToInt(parts[1], minute) && ToInt(parts[2], second);
}

// Pads to at least two digits: 5 gives "05", and 123 stays "123".
QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QDateTime parseEnglishStandard(const QString& text) {
  // Commas are dropped before splitting on single blanks, and empty parts are kept. Two blanks in
  // a row therefore add a part and shift the count out of the expected shape. "Thursday, January
  // 5, 2023 09:03:07" gives six parts.
  const QStringList parts = QString(text).remove(QLatin1Char(',')).split(QLatin1Char(' '), Qt::KeepEmptyParts);
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // Five parts are read as day name (not checked), abbreviated month, day, time, year. Six to nine
  // parts are read as weekday, full month name, day, year, time, then trailing words that are not
  // read.
  if (parts.size() == 5) {
    month = static_cast<int>(kMonthAbbreviations.indexOf(parts[1])) + 1;
    if (month == 0 || !ToInt(parts[2], day) || !ToInt(parts[4], year) || !ParseTime(parts[3], hour, minute, second))
      return QDateTime();
  } else if (parts.size() >= 6 && parts.size() <= 9) {
    month = static_cast<int>(kMonthNames.indexOf(parts[1])) + 1;
    if (month == 0 || !ToInt(parts[2], day) || !ToInt(parts[3], year) || !ParseTime(parts[4], hour, minute, second))
      return QDateTime();
  } else {
    return QDateTime();
  }
  // QDate and QTime are invalid for out-of-range fields such as February 30 or hour 24, giving an
  // invalid result rather than a rolled-over date.
  const QDate date(year, month, day);
  const QTime time(hour, minute, second, 0);
  if (!date.isValid() || !time.isValid()) return QDateTime();
  return QDateTime(date, time, Qt::LocalTime);
}

QDateTime VelmQtDateUtils::multiformatStringToDate(const QString& text) { return parseEnglishStandard(text); }

QString VelmQtDateUtils::safeDateToString(const QDateTime& dateTime) {
  const QDate date = dateTime.date();
  const QTime time = dateTime.time();
  const int weekday = date.dayOfWeek();
  const int month = date.month();
  const QString dayName = weekday >= 1 && weekday <= 7 ? kDayAbbreviations[weekday - 1] : QString();
  const QString monthName = month >= 1 && month <= 12 ? kMonthAbbreviations[month - 1] : QString();
  return QStringLiteral("%1 %2 %3 %4:%5:%6 %7")
      .arg(dayName, monthName, TwoDigits(date.day()), TwoDigits(time.hour()), TwoDigits(time.minute()),
           TwoDigits(time.second()), QString::number(date.year()));
}

QString VelmQtDateUtils::getLocalDateFormat(bool) {
  const VelmQtLocale locale;
  return QLocale(locale.language(), locale.territory()).dateTimeFormat(QLocale::ShortFormat);
}

QString VelmQtDateUtils::toLocaleDateTimeString(const QDateTime& dateTime, bool unused) {
  return VelmQtLocale().toString(dateTime.toLocalTime(), getLocalDateFormat(unused));
}

QString VelmQtDateUtils::getLocaleDateTimeFormatMedium() {
  // The \b boundaries keep "yyyy" from matching, so only a two-digit year field is widened:
  // "dd/MM/yy" becomes "dd/MM/yyyy".
  static const QRegularExpression kTwoDigitYear(QStringLiteral("\\b(yy)\\b"));
  const QLocale locale;
  QString date = locale.dateFormat(QLocale::ShortFormat);
  const QRegularExpressionMatch match = kTwoDigitYear.match(date);
  if (match.hasMatch()) date.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("yyyy"));
  // Removing 't' drops the zone field and can leave a trailing blank, which
  // toLocaleDateTimeStringMedium trims.
  const QString time = locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t'));
  return date + QLatin1Char(' ') + time;
}

QString VelmQtDateUtils::toLocaleDateTimeStringMedium(const QDateTime& dateTime) {
  return VelmQtLocale().toString(dateTime.toLocalTime(), getLocaleDateTimeFormatMedium()).trimmed().toUpper();
}

QDateTime VelmQtDateUtils::createQDateTimeFromONDateRef(__VelmDate* date) {
  VelmDateComponents c{};
  if (VelmDateGetComponents(date, &c) != 0) return QDateTime();
  const QDate day(c.year, c.month, c.day);
  const QTime time(c.hour, c.minute, c.second);
  // A zero offset gives a UTC date-time; any other value goes to Qt, which reads it as seconds
  // east of UTC.
  if (c.utcOffset != 0) return QDateTime(day, time, Qt::OffsetFromUTC, c.utcOffset);
  return QDateTime(day, time, Qt::UTC);
}

__VelmDate* VelmQtDateUtils::createONDateRefFromQDateTime(const QDateTime& dateTime, int seconds,
                                                           const int* utcOffset) {
  // Only a UTC date-time is shifted; for any other time spec the seconds argument has no effect.
  const QDateTime moved = dateTime.timeSpec() == Qt::UTC ? dateTime.addSecs(seconds) : dateTime;
  VelmDateComponents c{};
  c.year = moved.date().year();
  c.month = moved.date().month();
  c.day = moved.date().day();
  c.hour = moved.time().hour();
  c.minute = moved.time().minute();
  c.second = moved.time().second();
  if (utcOffset != nullptr) {
    c.utcOffset = *utcOffset;
    c.hasTimeZone = 1;
  }
  __VelmDate* result = nullptr;
  VelmDateCreate(&c, &result);
  return result;
}

__VelmDate* VelmQtDateUtils::createONDateRefFromQDate(const QDate& date) {
  VelmDateComponents c{};
  c.year = date.year();
  c.month = date.month();
  c.day = date.day();
  __VelmDate* result = nullptr;
  VelmDateCreate(&c, &result);
  return result;
}

__VelmDate* VelmQtDateUtils::createONDateRefFromQTime(const QTime& time) {
  VelmDateComponents c{};
  c.hour = time.hour();
  c.minute = time.minute();
  c.second = time.second();
  __VelmDate* result = nullptr;
  VelmDateCreate(&c, &result);
  return result;
}
