/*
 * Tests VelmQtDateUtils: its fixed format strings, a parser for two fixed English date-time forms,
 * formatting that ignores the default locale, medium locale formats, and conversion between Qt
 * date-times and core date objects. Local builds wall-clock dates so that expected values match
 * what the parser produces. Tests that change the process-wide default locale restore it before
 * they end.
 */
#include "VelmQtDateUtils.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

QDateTime Local(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

TEST(VelmQtDateUtils, FormatConstants) {
  EXPECT_EQ(VelmQtDateUtils::kDateFormat, QStringLiteral("ddd, dd MMM yyyy"));
  EXPECT_EQ(VelmQtDateUtils::kDateTimeFormat, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"));
}

// Each text is parsed, then checked for validity, value and local time spec. Failures cover a
// lowercase month, missing seconds or year, a bad day, April 31, and a month name that is not in
// full. Trailing zone words after the second form are accepted.
TEST(VelmQtDateUtils, ParsesTheFixedEnglishForms) {
  struct Case {
    const char* text;
    QDateTime expected;  // invalid: no match
  } cases[] = {
      {"Thu Jan 5 09:03:07 2023", Local(2023, 1, 5, 9, 3, 7)},
      {"Thur Jan 05 09:03:07 2023", Local(2023, 1, 5, 9, 3, 7)},
      {"Mon Dec 31 23:59:59 1999", Local(1999, 12, 31, 23, 59, 59)},
      {"Thursday, January 5, 2023 09:03:07 PM", Local(2023, 1, 5, 9, 3, 7)},
      {"Thursday, January 5, 2023 09:03:07 PM EST", Local(2023, 1, 5, 9, 3, 7)},
      {"Thursday, January 5, 2023 09:03:07 PM Central European Time", Local(2023, 1, 5, 9, 3, 7)},
      {"Thu jan 5 09:03:07 2023", QDateTime()},
      {"Thu Jan 5 09:03 2023", QDateTime()},
      {"Thu Jan x 09:03:07 2023", QDateTime()},
      {"Thu Jan 5 09:03:07", QDateTime()},
      {"Thu Apr 31 09:03:07 2023", QDateTime()},
      {"Thursday, Janu 5, 2023 09:03:07 PM", QDateTime()},
      {"", QDateTime()},
  };
  for (const Case& c : cases) {
    const QDateTime parsed = parseEnglishStandard(QString::fromLatin1(c.text));
    EXPECT_EQ(parsed.isValid(), c.expected.isValid()) << c.text;
    if (c.expected.isValid()) {
      EXPECT_EQ(parsed, c.expected) << c.text;
      EXPECT_EQ(parsed.timeSpec(), Qt::LocalTime);
    }
    // The multi-format entry point agrees with the fixed parser on every case, including the
    // failures.
    EXPECT_EQ(VelmQtDateUtils::multiformatStringToDate(QString::fromLatin1(c.text)), parsed);
  }
}

TEST(VelmQtDateUtils, SafeDateTextIsIndependentOfTheLocale) {
  // QLocale::setDefault is process-wide, so the old default is saved here and put back to keep
  // later tests unaffected.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QDateTime thursday = Local(2023, 1, 5, 9, 3, 7);
  // Even with a German default locale, the weekday and month come out in English, with Thursday
  // written as Thur.
  EXPECT_EQ(VelmQtDateUtils::safeDateToString(thursday), QStringLiteral("Thur Jan 05 09:03:07 2023"));
  // A UTC value is written with its own fields, 23:00, with no conversion to local time.
  EXPECT_EQ(VelmQtDateUtils::safeDateToString(QDateTime(QDate(2024, 12, 22), QTime(23, 0, 0), Qt::UTC)),
            QStringLiteral("Sun Dec 22 23:00:00 2024"));
  QLocale::setDefault(saved);
  // Round trip through the parser.
  EXPECT_EQ(parseEnglishStandard(VelmQtDateUtils::safeDateToString(thursday)), thursday);
  const QString invalid = VelmQtDateUtils::safeDateToString(QDateTime());
  // An invalid date-time still gives text, and it begins with two spaces.
  EXPECT_TRUE(invalid.startsWith(QStringLiteral("  "))) << invalid.toStdString();
}

TEST(VelmQtDateUtils, MediumFormatWidensTheYearAndDropsTheZone) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // The medium format must use a four-digit year and contain no t, the time-zone field.
  const QString format = VelmQtDateUtils::getLocaleDateTimeFormatMedium();
  EXPECT_TRUE(format.contains(QStringLiteral("yyyy"))) << format.toStdString();
  EXPECT_FALSE(format.contains(QLatin1Char('t'))) << format.toStdString();
  const QString text = VelmQtDateUtils::toLocaleDateTimeStringMedium(QDateTime(QDate(2023, 1, 5), QTime(21, 3, 7), Qt::LocalTime));
  // The formatted text equals its own uppercase.
  EXPECT_EQ(text, text.toUpper());
  EXPECT_TRUE(text.contains(QStringLiteral("2023"))) << text.toStdString();
  EXPECT_EQ(VelmQtDateUtils::getLocalDateFormat(true), QLocale().dateTimeFormat(QLocale::ShortFormat));
  EXPECT_FALSE(VelmQtDateUtils::toLocaleDateTimeString(QDateTime::currentDateTime(), false).isEmpty());
  QLocale::setDefault(saved);
}

TEST(VelmQtDateUtils, CoreDatesCarryComponentsAndOffsets) {
  const QDateTime utc(QDate(2024, 2, 29), QTime(23, 59, 30), Qt::UTC);
  // Trace: 2024-02-29 23:59:30 plus 45 seconds crosses the leap day to 2024-03-01 00:00:15.
  // Because the offset pointer is null, no zone is recorded.
  __VelmDate* moved = VelmQtDateUtils::createONDateRefFromQDateTime(utc, 45, nullptr);
  ASSERT_NE(moved, nullptr);
  VelmDateComponents c{};
  ASSERT_EQ(VelmDateGetComponents(moved, &c), 0);
  EXPECT_EQ(c.year, 2024);
  EXPECT_EQ(c.month, 3);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.hour, 0);
  EXPECT_EQ(c.minute, 0);
  EXPECT_EQ(c.second, 15);
  EXPECT_EQ(c.hasTimeZone, 0);
  EXPECT_EQ(VelmQtDateUtils::createQDateTimeFromONDateRef(moved), utc.addSecs(45));
  // Each created core date is released once its checks are done.
  VelmDateRelease(moved);

  // A local date-time is not moved; the offset is recorded with its flag.
  const int offset = 3600;
  // Passing an offset pointer records 3600 with hasTimeZone set. Converting back yields an
  // OffsetFromUTC value with the wall time 12:00 unchanged.
  __VelmDate* withOffset = VelmQtDateUtils::createONDateRefFromQDateTime(
      QDateTime(QDate(2023, 6, 1), QTime(12, 0, 0), Qt::LocalTime), 45, &offset);
  ASSERT_NE(withOffset, nullptr);
  ASSERT_EQ(VelmDateGetComponents(withOffset, &c), 0);
  EXPECT_EQ(c.second, 0);
  EXPECT_EQ(c.utcOffset, 3600);
  EXPECT_EQ(c.hasTimeZone, 1);
  EXPECT_EQ(c.reserved, 0);
  const QDateTime back = VelmQtDateUtils::createQDateTimeFromONDateRef(withOffset);
  EXPECT_EQ(back.timeSpec(), Qt::OffsetFromUTC);
  EXPECT_EQ(back.offsetFromUtc(), 3600);
  EXPECT_EQ(back.time(), QTime(12, 0, 0));
  VelmDateRelease(withOffset);

  // A date alone gives midnight, and a time alone gives year 0.
  __VelmDate* dateOnly = VelmQtDateUtils::createONDateRefFromQDate(QDate(2020, 5, 17));
  ASSERT_NE(dateOnly, nullptr);
  ASSERT_EQ(VelmDateGetComponents(dateOnly, &c), 0);
  EXPECT_EQ(c.year, 2020);
  EXPECT_EQ(c.hour, 0);
  VelmDateRelease(dateOnly);

  __VelmDate* timeOnly = VelmQtDateUtils::createONDateRefFromQTime(QTime(7, 8, 9));
  ASSERT_NE(timeOnly, nullptr);
  ASSERT_EQ(VelmDateGetComponents(timeOnly, &c), 0);
  EXPECT_EQ(c.year, 0);
  EXPECT_EQ(c.hour, 7);
  EXPECT_EQ(c.second, 9);
  VelmDateRelease(timeOnly);
}

}  // namespace
