// Keys of the identifier tables: equality, hashing and the all-fields-lower order, for
// the product key and the secret key with its platform.
#include "Identifiers/BundleIdentifierKey.h"

#include <gtest/gtest.h>

#include <QHash>

#include "Identifiers/CrashAppIdentiferKey.h"
#include "VelmCore/VelmProductConstants.h"

namespace {

TEST(BundleIdentifierKey, EqualityNeedsNameTypeAndEdition) {
  const BundleIdentifierKey key(kVelmProductAmbrel, 0, 3);
  struct Case {
    BundleIdentifierKey other;
    bool equal;
  } cases[] = {
      {BundleIdentifierKey(kVelmProductAmbrel, 0, 3), true},
      {BundleIdentifierKey(kVelmProductAmbrel, 0, 2), false},  // edition only
      {BundleIdentifierKey(kVelmProductAmbrel, 1, 3), false},
      {BundleIdentifierKey(kVelmProductFennrick, 0, 3), false},
      {BundleIdentifierKey(CFSTR("velm ambrel"), 0, 3), false},  // case-sensitive
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key.equals(c.other), c.equal) << c.other.productName().toStdString();
    EXPECT_EQ(key == c.other, c.equal);
  }
}

TEST(BundleIdentifierKey, HashCombinesQtHashesAndSeed) {
  const BundleIdentifierKey key(kVelmProductAmbrel, 1, 3);
  const size_t expected = qHash(key.productName(), 0) ^ qHash(qint64(1), 0) ^ qHash(qint64(3), 0);
  EXPECT_EQ(key.hash(0), static_cast<unsigned int>(expected));
  EXPECT_EQ(key.hash(0x5a5a5a5au), static_cast<unsigned int>(expected) ^ 0x5a5a5a5au);
  EXPECT_EQ(key.hash(7), BundleIdentifierKey(kVelmProductAmbrel, 1, 3).hash(7));
  // Negative numbers are widened with their sign.
  const BundleIdentifierKey negative(kVelmProductAmbrel, -1, 3);
  EXPECT_EQ(negative.hash(0), static_cast<unsigned int>(qHash(negative.productName(), 0) ^ qHash(qint64(-1), 0) ^
                                                        qHash(qint64(3), 0)));
}

TEST(BundleIdentifierKey, LessThanOnlyWhenEveryFieldIsLower) {
  const BundleIdentifierKey low(CFSTR("A"), 0, 1);
  EXPECT_TRUE(low.lessThan(BundleIdentifierKey(CFSTR("B"), 1, 2)));
  EXPECT_FALSE(low.lessThan(BundleIdentifierKey(CFSTR("B"), 0, 2)));
  EXPECT_FALSE(low.lessThan(BundleIdentifierKey(CFSTR("A"), 1, 2)));
  EXPECT_FALSE(BundleIdentifierKey(CFSTR("B"), 1, 2).lessThan(low));
}

TEST(CrashAppIdentiferKey, PlatformTakesPartInEqualityHashAndOrder) {
  const CrashAppIdentiferKey key(kVelmProductAppManager, 0, 1, 1);
  EXPECT_TRUE(key.equals(CrashAppIdentiferKey(kVelmProductAppManager, 0, 1, 1)));
  EXPECT_FALSE(key.equals(CrashAppIdentiferKey(kVelmProductAppManager, 0, 1, 2)));
  EXPECT_FALSE(key.equals(CrashAppIdentiferKey(kVelmProductAppManager, 0, 2, 1)));

  const unsigned int base = BundleIdentifierKey(kVelmProductAppManager, 0, 1).hash(0);
  EXPECT_EQ(key.hash(9), base ^ 9u ^ static_cast<unsigned int>(qHash(qint64(1), 0)));

  EXPECT_TRUE(CrashAppIdentiferKey(CFSTR("A"), 0, 0, 1).lessThan(CrashAppIdentiferKey(CFSTR("B"), 1, 1, 2)));
  EXPECT_FALSE(CrashAppIdentiferKey(CFSTR("A"), 0, 0, 2).lessThan(CrashAppIdentiferKey(CFSTR("B"), 1, 1, 2)));
}

TEST(CrashAppIdentiferKey, WorksAsHashKey) {
  QHash<CrashAppIdentiferKey, int> table;
  table.insert(CrashAppIdentiferKey(kVelmProductAmbrel, 0, 3, 1), 1);
  table.insert(CrashAppIdentiferKey(kVelmProductAmbrel, 0, 3, 2), 2);
  table.insert(CrashAppIdentiferKey(kVelmProductAmbrel, 0, 3, 1), 3);  // replaces
  EXPECT_EQ(table.size(), 2);
  EXPECT_EQ(table.value(CrashAppIdentiferKey(kVelmProductAmbrel, 0, 3, 1)), 3);
  EXPECT_FALSE(table.contains(CrashAppIdentiferKey(kVelmProductAmbrel, 0, 2, 1)));
}

}  // namespace
