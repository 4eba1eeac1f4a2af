#include "Base/CZipUtilities.h"

#include <gtest/gtest.h>

#include <ctime>

#include <CoreFoundation/CFRef.h>

namespace {

TEST(CZipUtilities, SetTimeInfoUsesLocalTimeWithZeroBasedMonths) {
  const std::time_t before = std::time(nullptr);
  zip_fileinfo info{};
  info.dosDate = 99;
  CZipUtilities::setTimeInfo(&info);
  struct tm local {};
  ::localtime_r(&before, &local);
  EXPECT_EQ(info.tmz_date.tm_year, static_cast<uInt>(local.tm_year + 1900));
  EXPECT_EQ(info.tmz_date.tm_mon, static_cast<uInt>(local.tm_mon));
  EXPECT_LE(info.tmz_date.tm_mon, 11u);
  EXPECT_EQ(info.tmz_date.tm_mday, static_cast<uInt>(local.tm_mday));
  EXPECT_LE(info.tmz_date.tm_sec, 60u);
  EXPECT_EQ(info.dosDate, 0u);
}

TEST(CZipUtilities, CFStringArraySearchIgnoresCaseAndSkipsNonStrings) {
  int value = 3;
  const auto number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberIntType, &value));
  const void* values[] = {CFSTR("Readme.TXT"), number.get(), CFSTR("ÄRGER.txt")};
  const auto names = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, values, 3, &kCFTypeArrayCallBacks));
  struct Case {
    CFArrayRef names;
    const char* name;
    bool found;
  } cases[] = {
      {names, "readme.txt", true}, {names, "README.TXT", true}, {names, "ärger.TXT", true},
      {names, "readme", false},    {names, "3", false},         {nullptr, "readme.txt", false},
      {names, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(CZipUtilities::CFStringArraySearch(c.names, c.name), c.found);
  }
}

}  // namespace
