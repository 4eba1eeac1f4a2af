/*
 * Checks CBaseDate through its public calls: isValid against field ranges, a setComponents and
 * getComponents round trip that keeps the three extra fields, a refused date that leaves the
 * stored one as it was, clear, Unix seconds turned into UTC components, and the text that show
 * gives. Every date is made with new and handed to a CoreRef through Adopt, and components come
 * from MakeDateComponents.
 */
#include "Base/CBaseDate.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <string>

#include "DateTestSupport.h"
#include "LogCapture.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

TEST(CBaseDate, RangeChecks) {
  // All-zero components count as valid; otherwise years 1701 to 2200 pass, and hour 24, minute 60
  // and second 60 are accepted while 25 and 61 are not.
  struct {
    VelmDateComponents components;
    bool valid;
  } cases[] = {
      {MakeDateComponents(0, 0, 0), true},
      {MakeDateComponents(1701, 1, 1), true},
      {MakeDateComponents(2200, 12, 31, 24, 60, 60), true},
      {MakeDateComponents(1700, 1, 1), false},
      {MakeDateComponents(2201, 1, 1), false},
      {MakeDateComponents(2000, 13, 1), false},
      {MakeDateComponents(2000, 1, 32), false},
      {MakeDateComponents(2000, 1, 1, 25), false},
      {MakeDateComponents(2000, 1, 1, 0, 61), false},
      {MakeDateComponents(2000, 1, 1, 0, 0, 61), false},
      {MakeDateComponents(2000, -1, 1), false},
      {MakeDateComponents(-2000, 1, 1), false},
  };
  // On a mismatch the streamed fields name the failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(CBaseDate::isValid(c.components), c.valid)
        << c.components.year << "-" << c.components.month << "-" << c.components.day << " " << c.components.hour
        << ":" << c.components.minute << ":" << c.components.second;
  }
}

// reserved, utcOffset and hasTimeZone come back as given, even a hasTimeZone of 7 rather than 0 or
// 1.
TEST(CBaseDate, SetComponentsKeepsAllNineFields) {
  CoreRef<CBaseDate> date = CoreRef<CBaseDate>::Adopt(new CBaseDate);
  VelmDateComponents in = MakeDateComponents(2024, 3, 5, 9, 7, 3);
  in.reserved = 11;
  in.utcOffset = 3600;
  in.hasTimeZone = 7;
  EXPECT_EQ(date->setComponents(in), kVelmNoErr);
  VelmDateComponents out{};
  EXPECT_EQ(date->getComponents(out), kVelmNoErr);
  EXPECT_EQ(out.year, 2024);
  EXPECT_EQ(out.second, 3);
  EXPECT_EQ(out.reserved, 11);
  EXPECT_EQ(out.utcOffset, 3600);
  EXPECT_EQ(out.hasTimeZone, 7);

  // LogCapture collects the log lines written while it lives, so the refused month 13 must have
  // logged something.
  LogCapture log;
  EXPECT_EQ(date->setComponents(MakeDateComponents(2000, 13, 1)), kVelmErrBadParameter);
  EXPECT_FALSE(log.Lines().empty());
  date->getComponents(out);
  EXPECT_EQ(out.month, 3);  // unchanged

  // clear resets the stored components to zero, utcOffset included.
  date->clear();
  date->getComponents(out);
  EXPECT_EQ(out.year, 0);
  EXPECT_EQ(out.utcOffset, 0);
}

// Seconds are read in UTC, so 951825600 lands on the leap day 2000-02-29 at 12:00 and -1 on the
// last second of 1969; the set also fixes reserved at 0, utcOffset at 0 and hasTimeZone at 1.
TEST(CBaseDate, UnixTimeIsReadInUTC) {
  struct {
    long seconds;
    VelmDateComponents expected;
  } cases[] = {
      {0, MakeDateComponents(1970, 1, 1)},
      {1709629623, MakeDateComponents(2024, 3, 5, 9, 7, 3)},
      {951825600, MakeDateComponents(2000, 2, 29, 12)},
      {-1, MakeDateComponents(1969, 12, 31, 23, 59, 59)},
  };
  for (const auto& c : cases) {
    CoreRef<CBaseDate> date = CoreRef<CBaseDate>::Adopt(new CBaseDate);
    ASSERT_EQ(date->setUnixTime(c.seconds), kVelmNoErr);
    VelmDateComponents out{};
    date->getComponents(out);
    EXPECT_EQ(out.year, c.expected.year) << c.seconds;
    EXPECT_EQ(out.month, c.expected.month) << c.seconds;
    EXPECT_EQ(out.day, c.expected.day) << c.seconds;
    EXPECT_EQ(out.hour, c.expected.hour) << c.seconds;
    EXPECT_EQ(out.minute, c.expected.minute) << c.seconds;
    EXPECT_EQ(out.second, c.expected.second) << c.seconds;
    EXPECT_EQ(out.reserved, 0);
    EXPECT_EQ(out.utcOffset, 0);
    EXPECT_EQ(out.hasTimeZone, 1);
  }
}

TEST(CBaseDate, UnixTimeOutsideTheValidYearsIsRefused) {
  CoreRef<CBaseDate> date = CoreRef<CBaseDate>::Adopt(new CBaseDate);
  ASSERT_EQ(date->setUnixTime(0), kVelmNoErr);
  LogCapture log;
  // Eight billion seconds fall past 2200, so the set is refused with kVelmErrCannotOperate, logs,
  // and keeps the 1970 date set before it.
  EXPECT_EQ(date->setUnixTime(8000000000L), kVelmErrCannotOperate);  // year 2223
  EXPECT_FALSE(log.Lines().empty());
  VelmDateComponents out{};
  date->getComponents(out);
  EXPECT_EQ(out.year, 1970);
}

TEST(CBaseDate, ShowHasNoLeadingZeros) {
  CoreRef<CBaseDate> date = CoreRef<CBaseDate>::Adopt(new CBaseDate);
  date->setComponents(MakeDateComponents(2024, 3, 5, 9, 7, 3));
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(date->show());
  // show writes year:month:day hour:minute:second with no padding, and the returned string is
  // adopted so it is released here.
  EXPECT_EQ(VelmUtilsCFStringToStdString(text), "2024:3:5 9:7:3");
}

}  // namespace
