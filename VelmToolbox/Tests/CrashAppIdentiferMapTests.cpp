// The service secret table: the normal and the alternative set, how the set is chosen,
// and the look-ups of the products that use it.
#include "Identifiers/CrashAppIdentiferMap.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "VelmCore/VelmProductConstants.h"
#include "VelmQtStringUtils.h"

namespace {

QString Secret(const CrashAppIdentiferMap& map, CFStringRef product, VelmProductType type,
               VelmProductEditionType edition, CrashAppIdentiferKeyPlatform platform) {
  const CrashAppIdentiferKey key(product, type, edition, platform);
  return map.contains(key) ? VelmQtStringUtils::createQStringFromCFStringRef(map.value(key)) : QString();
}

TEST(CrashAppIdentiferMap, SetChoiceByBranchAndBuildKind) {
  struct Case {
    CFStringRef branch;
    bool debug;
    bool alternative;
  } cases[] = {
      {nullptr, false, false}, {nullptr, true, true},          {CFSTR(""), true, true},
      {CFSTR("beta"), false, true}, {CFSTR("release"), true, false}, {CFSTR("Beta"), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CrashAppIdentiferMap::usesAlternativeSet(c.branch, c.debug), c.alternative)
        << VelmQtStringUtils::createQStringFromCFStringRef(c.branch).toStdString() << " " << c.debug;
  }
}

TEST(CrashAppIdentiferMap, SecretsAreDistinctGuidsAcrossBothSets) {
  const CrashAppIdentiferMap normal(nullptr, false);
  const CrashAppIdentiferMap alternative(CFSTR("beta"), false);
  EXPECT_EQ(normal.size(), 29);
  EXPECT_EQ(alternative.size(), 28);
  static const QRegularExpression guid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
  QSet<QString> secrets;
  for (const CrashAppIdentiferMap* map : {&normal, &alternative}) {
    for (auto it = map->cbegin(); it != map->cend(); ++it) {
      const QString secret = VelmQtStringUtils::createQStringFromCFStringRef(it.value());
      EXPECT_TRUE(guid.match(secret).hasMatch()) << secret.toStdString();
      secrets.insert(secret);
    }
  }
  EXPECT_EQ(secrets.size(), 33);
}

TEST(CrashAppIdentiferMap, LookUpsOfThisPlatform) {
  const CrashAppIdentiferMap normal(nullptr, false);
  const CrashAppIdentiferMap alternative(nullptr, true);
  for (const CrashAppIdentiferMap* map : {&normal, &alternative}) {
    // The application manager finds a secret in either set, the same one.
    EXPECT_FALSE(Secret(*map, kVelmProductAppManager, 0, 1, 1).isEmpty());
    // The mobile product has none for this platform.
    EXPECT_TRUE(Secret(*map, kVelmProductPravoni, 1, 3, 1).isEmpty());
    EXPECT_FALSE(Secret(*map, kVelmProductPravoni, 1, 3, 4).isEmpty());
    // A key differing only in edition does not match.
    EXPECT_TRUE(Secret(*map, kVelmProductAmbrel, 0, 2, 1).isEmpty());
  }
  EXPECT_EQ(Secret(normal, kVelmProductAppManager, 0, 1, 1), Secret(alternative, kVelmProductAppManager, 0, 1, 1));
  EXPECT_EQ(Secret(normal, kVelmProductFennrick, 1, 1, 1), Secret(alternative, kVelmProductFennrick, 1, 1, 1));
  EXPECT_NE(Secret(normal, kVelmProductPravoni, 1, 3, 4), Secret(alternative, kVelmProductPravoni, 1, 3, 4));

  // The flagship product with edition 2: a platform-1 secret only in the normal set.
  EXPECT_FALSE(Secret(normal, kVelmProductTesselLumatrix, 0, 2, 1).isEmpty());
  EXPECT_TRUE(Secret(alternative, kVelmProductTesselLumatrix, 0, 2, 1).isEmpty());
  EXPECT_EQ(Secret(alternative, kVelmProductTesselLumatrix, 0, 3, 2),
            Secret(alternative, kVelmProductTesselLumatrix, 0, 2, 2));
  EXPECT_NE(Secret(normal, kVelmProductTesselLumatrix, 0, 3, 2), Secret(normal, kVelmProductTesselLumatrix, 0, 2, 2));
}

TEST(CrashAppIdentiferMap, InstanceIsOneTable) {
  EXPECT_EQ(&CrashAppIdentiferMap::instance(), &CrashAppIdentiferMap::instance());
  EXPECT_FALSE(Secret(CrashAppIdentiferMap::instance(), kVelmProductAppManager, 0, 1, 1).isEmpty());
}

}  // namespace
