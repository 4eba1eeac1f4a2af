// Dotted version comparison and the major number of a version.
#include "AutoUpdate/VersionChecker.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionChecker, Compare) {
  struct Case {
    const char* a;
    const char* b;
    bool shortVersion;
    int result;
  } cases[] = {
      {"1.2", "1.2.0.0.5", false, 0},   // cut to four parts
      {"1.2.3.4", "1.2.3.5", true, 0},  // the fourth part ignored
      {"1.2.3.4", "1.2.3.5", false, -1},
      {"1.10", "1.9", false, 1},        // numeric, not text order
      {"2024", "2024.0.0.0", false, 0},
      {"1..3", "1.0.3", false, 0},      // empty parts are 0
      {"1.x", "1.0", false, -1},
      {"1.0", "1.x", false, -1},        // not a number: -1 either way
      {"99999999999", "1", false, -1},  // does not fit
      {"3", "2.9.9.9", false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionChecker::compare(c.a, c.b, c.shortVersion), c.result) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(VersionChecker::compareShortVersion("1.2.3.4", "1.2.3.9"), 0);
  EXPECT_EQ(VersionChecker::compare("1.2.3.4", "1.2.3.9"), -1);
}

TEST(VersionChecker, HeldVersionOperations) {
  const VersionChecker held(QStringLiteral("2024.1"));
  EXPECT_TRUE(held.lessThan(QStringLiteral("2024.10")));
  EXPECT_TRUE(held.greaterThan(QStringLiteral("2023.99")));
  EXPECT_TRUE(held.equals(QStringLiteral("2024.1.0.0")));
  EXPECT_FALSE(held.equals(QStringLiteral("2024.1.0.1")));
}

TEST(VersionChecker, NormalizeVersionList) {
  QList<QString> parts = {"1", "", "3"};
  VersionChecker::normalizeVersionList(parts);
  EXPECT_EQ(parts, (QList<QString>{"1", "0", "3", "0"}));
  parts = {"1", "2", "3", "4", "5", "6"};
  VersionChecker::normalizeVersionList(parts);
  EXPECT_EQ(parts, (QList<QString>{"1", "2", "3", "4"}));
}

TEST(VersionChecker, ParseMajorVersion) {
  struct Case {
    const char* text;
    int major;
  } cases[] = {{"2024.1.0", 2024}, {"7", 7}, {"", 0}, {"x.1", 0}, {"99999999999.1", 0}, {"-3.1", -3}};
  for (const Case& c : cases) EXPECT_EQ(parseMajorVersion(c.text), c.major) << c.text;
}

}  // namespace
