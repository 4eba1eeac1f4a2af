/*
 * Exercises the C date API end to end. VelmDateCreate and VelmDateCreateWithUnixTime build a
 * reference-counted __VelmDate, VelmDateGetComponents and VelmDateShow read it back, and
 * VelmDateRetain and VelmDateRelease manage its life. Range checks fail quietly with a status.
 * Null arguments and Unix-time conversion failures are logged, which LogCapture lets each test
 * count. Every date created here is released once more than it is retained, which is what destroys
 * it.
 */
#include "VelmCore/VelmDate.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Base/CBaseDate.h"
#include "DateTestSupport.h"
#include "LogCapture.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

TEST(VelmDate, CreateChecksRangesWithoutLogging) {
  // All-zero components pass, as does a second of 60. Years 1700 and 2201 and month 13 are refused
  // with status 1029.
  struct {
    VelmDateComponents components;
    int status;
  } cases[] = {
      {MakeDateComponents(0, 0, 0), kVelmNoErr},         {MakeDateComponents(2024, 3, 5, 9, 7, 60), kVelmNoErr},
      {MakeDateComponents(1700, 1, 1), 1029},            {MakeDateComponents(2201, 1, 1), 1029},
      {MakeDateComponents(2000, 13, 1), 1029},
  };
  for (const auto& c : cases) {
    LogCapture log;
    // The out pointer starts non-null, so a failed create is seen to reset it to nullptr.
    __VelmDate* date = reinterpret_cast<__VelmDate*>(0x1);
    EXPECT_EQ(VelmDateCreate(&c.components, &date), c.status) << c.components.year;
    EXPECT_TRUE(log.Lines().empty());
    // Only a created date is read back. Its year and second must survive unchanged, for example
    // 2024 and 60 in the second case.
    if (c.status == kVelmNoErr) {
      ASSERT_NE(date, nullptr);
      VelmDateComponents out{};
      EXPECT_EQ(VelmDateGetComponents(date, &out), kVelmNoErr);
      EXPECT_EQ(out.year, c.components.year);
      EXPECT_EQ(out.second, c.components.second);
      VelmDateRelease(date);
    } else {
      EXPECT_EQ(date, nullptr);
    }
  }
}

TEST(VelmDate, NullArgumentsAreLogged) {
  LogCapture log;
  const VelmDateComponents c = MakeDateComponents(2000, 1, 1);
  __VelmDate* date = nullptr;
  EXPECT_EQ(VelmDateCreate(nullptr, &date), kVelmErrBadParameter);
  EXPECT_EQ(VelmDateCreate(&c, nullptr), kVelmErrBadParameter);
  EXPECT_EQ(VelmDateCreateWithUnixTime(0, nullptr), kVelmErrBadParameter);
  VelmDateComponents out{};
  EXPECT_EQ(VelmDateGetComponents(nullptr, &out), kVelmErrBadParameter);
  // Each of the four failing calls above logs one line. The count is taken before the null Show,
  // Retain and Release calls.
  EXPECT_EQ(log.Lines().size(), 4u);
  EXPECT_EQ(VelmDateShow(nullptr), nullptr);
  EXPECT_EQ(VelmDateRetain(nullptr), 0);
  EXPECT_EQ(VelmDateRelease(nullptr), 0);
}

TEST(VelmDate, UnixTimeZeroIsTheEpochInAnyTimeZone) {
  const char* saved = getenv("TZ");
  const std::string savedTZ = saved != nullptr ? saved : "";
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  __VelmDate* date = nullptr;
  ASSERT_EQ(VelmDateCreateWithUnixTime(0, &date), kVelmNoErr);
  // TZ is put back before reading, so the UTC midnight read below shows that creation did not
  // apply the Tokyo offset.
  setenv("TZ", savedTZ.c_str(), 1);
  tzset();
  VelmDateComponents out;
  // A nonzero reserved field proves that GetComponents clears it.
  out.reserved = 99;
  ASSERT_EQ(VelmDateGetComponents(date, &out), kVelmNoErr);
  EXPECT_EQ(out.year, 1970);
  EXPECT_EQ(out.month, 1);
  EXPECT_EQ(out.day, 1);
  EXPECT_EQ(out.hour, 0);
  EXPECT_EQ(out.minute, 0);
  EXPECT_EQ(out.second, 0);
  EXPECT_EQ(out.reserved, 0);
  EXPECT_EQ(out.hasTimeZone, 1);
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(VelmDateShow(date));
  // Fields are printed without zero padding, joined by colons within the date and within the time.
  EXPECT_EQ(VelmUtilsCFStringToStdString(text), "1970:1:1 0:0:0");
  VelmDateRelease(date);
}

TEST(VelmDate, UnixTimeFailureIsLoggedAndLeavesNoDate) {
  LogCapture log;
  // The pointer again starts non-null, so the conversion failure must set it to null.
  __VelmDate* date = reinterpret_cast<__VelmDate*>(0x1);
  EXPECT_EQ(VelmDateCreateWithUnixTime(-9000000000L, &date), kVelmErrCannotOperate);  // year 1684
  EXPECT_EQ(date, nullptr);
  EXPECT_EQ(log.Lines().size(), 2u);  // where it was detected and where it was passed on
}

TEST(VelmDate, ReferenceCounting) {
  const VelmDateComponents c = MakeDateComponents(2000, 1, 1);
  __VelmDate* date = nullptr;
  ASSERT_EQ(VelmDateCreate(&c, &date), kVelmNoErr);
  // A new date starts with one reference, and each retain or release returns the count after the
  // change.
  EXPECT_EQ(date->RefCount(), 1);
  EXPECT_EQ(VelmDateRetain(date), 2);
  EXPECT_EQ(VelmDateRelease(date), 1);
  EXPECT_EQ(VelmDateRelease(date), 0);  // destroyed
}

}  // namespace
