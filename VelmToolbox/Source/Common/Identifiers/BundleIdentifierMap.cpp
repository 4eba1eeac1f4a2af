/*
 * Builds the bundle-identifier table once, from a fixed list of rows that each name a product
 * constant, a type, an edition and an identifier string. The constructor turns every row into a
 * BundleIdentifierKey and inserts it into the QHash base. Lookups then go through that key's qHash
 * and operator==. Nothing in this file changes the table after construction.
 */
#include "BundleIdentifierMap.h"

#include "VelmCore/VelmProductConstants.h"

namespace {

struct Row {
  // Points at the product-name constant; it is dereferenced only when the key is built in the
  // constructor.
  const CFStringRef* product;
  VelmProductType type;
  VelmProductEditionType edition;
  CFStringRef value;
};

}  // namespace

// The first call builds the table. Initialisation of a function-local static runs once even under
// concurrent first calls. The object is never deleted, so it stays usable while other statics are
// being destroyed.
BundleIdentifierMap& BundleIdentifierMap::instance() {
  // Reachable from static storage for the life of the process.
  static BundleIdentifierMap* const map = new BundleIdentifierMap();
  return *map;
}

BundleIdentifierMap::BundleIdentifierMap() {
  const Row rows[] = {
      {&kVelmProductTesselLumatrix, 0, 3, CFSTR("com.zaduzorozorez.VelmLumatrix2024.premium")},
      {&kVelmProductTesselLumatrix, 0, 2, CFSTR("com.zaduzorozorez.VelmLumatrixVantor2024.premium")},
      {&kVelmProductAmbrel, 0, 3, CFSTR("com.zaduzorozorez.VelmAmbrel2024.premium")},
      {&kVelmProductAmbrel, 1, 1, CFSTR("com.zaduzorozorez.VelmAmbrel2024")},
      {&kVelmProductTesselSovenn, 0, 3, CFSTR("com.zaduzorozorez.VelmSovenn2024.premium")},
      {&kVelmProductTesselSovenn, 1, 1, CFSTR("com.zaduzorozorez.VelmSovenn2024")},
      {&kVelmProductJastrone, 0, 3, CFSTR("com.zaduzorozorez.VelmJastrone2024.premium")},
      {&kVelmProductJastrone, 1, 1, CFSTR("com.zaduzorozorez.VelmJastrone2024")},
      {&kVelmProductTesselMirodane, 0, 3, CFSTR("com.zaduzorozorez.VelmMirodane2024.premium")},
      {&kVelmProductTesselMirodane, 1, 1, CFSTR("com.zaduzorozorez.VelmMirodane2024")},
      {&kVelmProductFennrick, 0, 3, CFSTR("com.zaduzorozorez.VelmFennrick2024.premium")},
      {&kVelmProductFennrick, 1, 1, CFSTR("com.zaduzorozorez.VelmFennrick2024")},
      {&kVelmProductCirravel, 0, 3, CFSTR("com.zaduzorozorez.VelmCirravel2024.premium")},
      {&kVelmProductCirravel, 1, 1, CFSTR("com.zaduzorozorez.VelmCirravel2024")},
      {&kVelmProductRuddemar, 0, 3, CFSTR("com.zaduzorozorez.VelmRuddemar2024.premium")},
      {&kVelmProductRuddemar, 1, 1, CFSTR("com.zaduzorozorez.VelmRuddemar2024")},
      {&kVelmProductPravoni, 1, 3, CFSTR("com.zaduzorozorez.VelmPravoni2024.premium")},
      {&kVelmProductAppManager, 0, 1, CFSTR("com.zaduzorozorez.VelmAppMgr.standard")},
  };
  // QHash::insert replaces the value of an existing key, so a repeated product, type and edition
  // would keep the later row's identifier.
  for (const Row& row : rows) {
    insert(BundleIdentifierKey(*row.product, row.type, row.edition), row.value);
  }
}

BundleIdentifierMap::~BundleIdentifierMap() = default;

void BundleIdentifierMap::testMap() const {}
