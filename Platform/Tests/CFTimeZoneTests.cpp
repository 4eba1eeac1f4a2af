#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cf_time_zone_tests {
namespace {

using Zone = CFRef<CFTimeZoneRef>;

std::optional<std::string> Text(CFStringRef str) {
  if (str == nullptr) return std::nullopt;
  std::vector<char> buffer(static_cast<size_t>(CFStringGetLength(str)) * 4 + 1);
  CFStringGetCString(str, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8);
  return std::string(buffer.data());
}

Zone Named(const char* name, bool tryAbbreviation = false) {
  CFRef<CFStringRef> str =
      CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
  return Zone::Adopt(CFTimeZoneCreateWithName(nullptr, str, tryAbbreviation));
}

// Sets TZ for one scope and makes the layer read it; the test root's TZ comes back after.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* value) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    if (value != nullptr) {
      setenv("TZ", value, 1);
    } else {
      unsetenv("TZ");
    }
    CFTimeZoneResetSystem();
  }
  ~ScopedTZ() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    CFTimeZoneResetSystem();
  }

 private:
  std::optional<std::string> saved_;
};

TEST(CFTimeZone, FixedOffsets) {
  struct Case {
    double seconds;
    const char* name;
  } const cases[] = {
      {0, "GMT"}, {3600, "GMT+0100"}, {-19800, "GMT-0530"}, {19800, "GMT+0530"}, {50400, "GMT+1400"},
      {-43200, "GMT-1200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Zone zone = Zone::Adopt(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, c.seconds));
    ASSERT_TRUE(zone);
    EXPECT_EQ(CFGetTypeID(zone), CFTimeZoneGetTypeID());
    EXPECT_EQ(Text(CFTimeZoneGetName(zone)), c.name);
    for (CFAbsoluteTime at : {-1e9, 0.0, 742737600.0}) {
      EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(zone, at), c.seconds);
      EXPECT_FALSE(CFTimeZoneIsDaylightSavingTime(zone, at));
    }
    // The name makes the same zone again.
    Zone again = Named(c.name);
    ASSERT_TRUE(again);
    EXPECT_TRUE(CFEqual(zone, again));
    EXPECT_EQ(CFHash(zone), CFHash(again));
  }
  EXPECT_EQ(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, 19 * 3600), nullptr);
  EXPECT_EQ(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, NAN), nullptr);
  // A NULL zone is GMT.
  EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(nullptr, 0), 0);
}

TEST(CFTimeZone, Names) {
  struct Case {
    const char* name;
    bool tryAbbreviation;
    const char* zoneName;  // nullptr: no zone
    double winterOffset;   // at 2024-01-15 12:00 GMT
  } const cases[] = {
      {"UTC", false, "UTC", 0},
      {"GMT", false, "GMT", 0},
      {"GMT+02:00", false, "GMT+0200", 7200},
      {"UTC-3", false, "GMT-0300", -10800},
      {"Europe/Paris", false, "Europe/Paris", 3600},
      {"America/New_York", false, "America/New_York", -18000},
      {"Asia/Kolkata", false, "Asia/Kolkata", 19800},
      {"PST", true, "America/Los_Angeles", -28800},
      {"Not/AZone", false, nullptr, 0},
      {"", false, nullptr, 0},
      {"GMT+25", false, nullptr, 0},
      {"GMT+01:60", false, nullptr, 0},
      {"Europe/Par\xC3\xADs", false, nullptr, 0},
  };
  const CFAbsoluteTime winter = 727012800;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Zone zone = Named(c.name, c.tryAbbreviation);
    if (c.zoneName == nullptr) {
      EXPECT_FALSE(zone);
      continue;
    }
    ASSERT_TRUE(zone);
    EXPECT_EQ(Text(CFTimeZoneGetName(zone)), c.zoneName);
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(zone, winter), c.winterOffset);
    CFRef<CFStringRef> description = CFRef<CFStringRef>::Adopt(CFCopyDescription(zone));
    EXPECT_EQ(Text(description), c.zoneName);
  }
  EXPECT_FALSE(CFEqual(Named("Europe/Paris"), Named("GMT+0100")));
  EXPECT_TRUE(CFEqual(Named("Europe/Paris"), Named("Europe/Paris")));
}

TEST(CFTimeZone, DaylightSavingTransitions) {
  struct Case {
    const char* zone;
    CFAbsoluteTime at;
    double offset;
    bool daylight;
  } const cases[] = {
      {"Europe/Paris", 727012800, 3600, false},    // 2024-01-15 12:00 GMT
      {"Europe/Paris", 742737600, 7200, true},     // 2024-07-15 12:00 GMT
      {"Europe/Paris", 733539599, 3600, false},    // 2024-03-31 00:59:59 GMT
      {"Europe/Paris", 733539600, 7200, true},     // 2024-03-31 01:00:00 GMT
      {"Europe/Paris", 751683599, 7200, true},     // 2024-10-27 00:59:59 GMT
      {"Europe/Paris", 751683600, 3600, false},    // 2024-10-27 01:00:00 GMT
      {"Europe/Paris", 751683600.5, 3600, false},
      {"America/New_York", 727012800, -18000, false},
      {"America/New_York", 742737600, -14400, true},
      {"Australia/Sydney", 727012800, 39600, true},  // southern summer
      {"Australia/Sydney", 742737600, 36000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.at));
    Zone zone = Named(c.zone);
    ASSERT_TRUE(zone);
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(zone, c.at), c.offset);
    EXPECT_EQ(CFTimeZoneIsDaylightSavingTime(zone, c.at), c.daylight);
  }
}

TEST(CFTimeZone, WallClockInANamedZone) {
  Zone paris = Named("Europe/Paris");
  ASSERT_TRUE(paris);
  struct Case {
    CFGregorianDate local;
    CFAbsoluteTime at;
  } const cases[] = {
      {{2024, 7, 15, 14, 0, 0}, 742737600},
      {{2024, 1, 15, 13, 0, 0}, 727012800},
      {{2024, 3, 31, 1, 59, 59}, 733539599},
      {{2024, 3, 31, 3, 0, 0}, 733539600},
      {{2024, 3, 31, 2, 30, 0}, 733539600 + 1800},  // in the gap: moved on by the hour skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(CFGregorianDateGetAbsoluteTime(c.local, paris), c.at);
  }
  const CFGregorianDate summer = CFAbsoluteTimeGetGregorianDate(742737600.25, paris);
  EXPECT_EQ(summer.hour, 14);
  EXPECT_DOUBLE_EQ(summer.second, 0.25);
}

TEST(CFTimeZone, DefaultFollowsTZAfterReset) {
  {
    ScopedTZ tz("Europe/Paris");
    Zone zone = Zone::Adopt(CFTimeZoneCopyDefault());
    EXPECT_EQ(Text(CFTimeZoneGetName(zone)), "Europe/Paris");
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(zone, 742737600), 7200);
    // Kept until the next reset.
    setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(Text(CFTimeZoneGetName(Zone::Adopt(CFTimeZoneCopySystem()))), "Europe/Paris");
    CFTimeZoneResetSystem();
    EXPECT_EQ(Text(CFTimeZoneGetName(Zone::Adopt(CFTimeZoneCopyDefault()))), "Asia/Tokyo");
    // A zone handed out earlier stays valid.
    EXPECT_EQ(Text(CFTimeZoneGetName(zone)), "Europe/Paris");
  }
  struct Case {
    const char* tz;
    const char* name;
    double summerOffset;  // at 2024-07-15 12:00 GMT
  } const cases[] = {
      {":America/New_York", "America/New_York", -14400},
      {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo", 32400},
      {"UTC", "UTC", 0},
      {"", "UTC", 0},
      // A POSIX rule that names no database zone is read by the C library.
      {"XST-3", "XST-3", 10800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedTZ tz(c.tz);
    Zone zone = Zone::Adopt(CFTimeZoneCopyDefault());
    ASSERT_TRUE(zone);
    EXPECT_EQ(Text(CFTimeZoneGetName(zone)), c.name);
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(zone, 742737600), c.summerOffset);
  }
  ScopedTZ unset(nullptr);
  EXPECT_TRUE(Zone::Adopt(CFTimeZoneCopyDefault()));
}

TEST(CFTimeZone, ConcurrentQueriesAgree) {
  Zone paris = Named("Europe/Paris");
  ASSERT_TRUE(paris);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const bool summer = (i + t) % 2 == 0;
        const double offset = CFTimeZoneGetSecondsFromGMT(paris, summer ? 742737600 : 727012800);
        if (offset != (summer ? 7200 : 3600)) ++wrong[t];
        Zone zone = Zone::Adopt(CFTimeZoneCopyDefault());
        if (!zone) ++wrong[t];
      }
    });
  for (auto& thread : threads) thread.join();
  for (int count : wrong) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace cf_time_zone_tests
