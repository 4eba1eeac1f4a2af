// The bundle identifier table: its rows, a key differing only in edition, the singleton.
#include "Identifiers/BundleIdentifierMap.h"

#include <gtest/gtest.h>

#include "VelmCore/VelmProductConstants.h"
#include "VelmQtStringUtils.h"

namespace {

QString Value(CFStringRef product, VelmProductType type, VelmProductEditionType edition) {
  const BundleIdentifierMap& map = BundleIdentifierMap::instance();
  const BundleIdentifierKey key(product, type, edition);
  if (!map.contains(key)) return QStringLiteral("<none>");
  return VelmQtStringUtils::createQStringFromCFStringRef(map.value(key));
}

TEST(BundleIdentifierMap, HoldsTheEighteenRows) {
  EXPECT_EQ(BundleIdentifierMap::instance().size(), 18);
  EXPECT_EQ(&BundleIdentifierMap::instance(), &BundleIdentifierMap::instance());
  struct Case {
    CFStringRef product;
    VelmProductType type;
    VelmProductEditionType edition;
    const char* value;
  } cases[] = {
      {kVelmProductAppManager, 0, 1, "com.zaduzorozorez.VelmAppMgr.standard"},
      {kVelmProductTesselLumatrix, 0, 2, "com.zaduzorozorez.VelmLumatrixVantor2024.premium"},
      {kVelmProductTesselLumatrix, 0, 3, "com.zaduzorozorez.VelmLumatrix2024.premium"},
      {kVelmProductRuddemar, 1, 1, "com.zaduzorozorez.VelmRuddemar2024"},
      {kVelmProductPravoni, 1, 3, "com.zaduzorozorez.VelmPravoni2024.premium"},
      {kVelmProductAmbrel, 0, 1, "<none>"},    // differs only in edition
      {kVelmProductPravoni, 0, 3, "<none>"},   // differs only in type
      {kVelmProductQuorvane, 0, 3, "<none>"},  // not in the table
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Value(c.product, c.type, c.edition), QString::fromLatin1(c.value));
  }
}

}  // namespace
