// The product table.
#include "BaseProductDef.h"

#include <array>
#include <cstddef>

namespace {

// One row as written below: flags in field order (largeAndSmallSubFolders, storedFlag1,
// borders, textures, colorTables, customBrushes, backgrounds, storedFlag2, filmGrains,
// sunFlares, skies, watermarks) as a string of '0' and '1'; a null key means the name.
struct RowSpec {
  // The value is cast to UInt32 and stored in productID.
  VelmProductIDType id;
  CFStringRef key;
  // cur, prev or a literal. Together with the key, this decides the registry map entry, so no two
  // rows may share both.
  CFStringRef version;
  CFStringRef name;
  // At least twelve characters are read. Only '1' sets a flag; any other character leaves it 0.
  const char* flags;
  CFStringRef plugin;
  CFStringRef presetExtension;
  CFStringRef moduleLabel;
  bool appendVersion;
};

// This must equal the number of rows written in specs. More rows fail to compile. Fewer leave
// trailing specs value-initialized with a null flags pointer, which MakeRow then reads.
constexpr std::size_t kRowCount = 31;

_ProductDef MakeRow(const RowSpec& spec) {
  _ProductDef row{};
  row.productID = static_cast<UInt32>(spec.id);
  // With a null key, the row is filed under its name. Only the "Velm Sarvelle" row sets its own
  // key.
  row.key = spec.key ? spec.key : spec.name;
  // The pointer order must match the character order in RowSpec::flags. For example,
  // "101111100101" gives largeAndSmallSubFolders 1, storedFlag1 0, borders through backgrounds 1,
  // storedFlag2 0, filmGrains 0, sunFlares 1, skies 0 and watermarks 1.
  SInt32* const flags[] = {&row.largeAndSmallSubFolders, &row.storedFlag1, &row.borders,   &row.textures,
                           &row.colorTables,             &row.customBrushes, &row.backgrounds, &row.storedFlag2,
                           &row.filmGrains,              &row.sunFlares,   &row.skies,     &row.watermarks};
  // The field count is taken from the pointer array, so adding a flag here also needs a
  // twelfth-plus character in every row's string.
  for (std::size_t i = 0; i < std::size(flags); ++i) *flags[i] = spec.flags[i] == '1' ? 1 : 0;
  row.name = spec.name;
  row.vcbPluginID = spec.plugin;
  row.version = spec.version;
  row.presetExtension = spec.presetExtension;
  row.moduleLabel = spec.moduleLabel;
  row.appendVersion = spec.appendVersion;
  return row;
}

// The same product ID appears on several rows with different versions: current, previous, and one
// row with version "10" under its own key. Row order is the registry's list order, so it decides
// which record the ID and plug-in lookups return first.
std::array<_ProductDef, kRowCount + 1> BuildTable() {
  using Id = VelmProductIDType;
  // These two constants are read when BuildTable runs, which is the first call to GetProductDefs.
  const CFStringRef cur = kVelmProductVersionNumber;
  const CFStringRef prev = kVelmPreviousProductVersionNumber;
  // The length is fixed at kRowCount, so the compiler rejects any row beyond that count.
  const RowSpec specs[kRowCount] = {
      {Id::kVelmProductQuorvane, nullptr, cur, kVelmProductQuorvane, "111111110000", kVelmVCBPluginIDQuorvane, nullptr,
       kVelmModuleButtonNameQuorvane, true},
      {Id::kVelmProductTesselLumatrix, nullptr, cur, kVelmProductTesselLumatrix, "111111110111",
       kVelmVCBPluginIDQuorvane, nullptr, kVelmModuleButtonNameQuorvane, true},
      {Id::kVelmProductTesselSovenn, nullptr, cur, kVelmProductTesselSovenn, "101111100101",
       kVelmVCBPluginIDTesselSovenn, kVelmPresetExtTesselSovenn, kVelmModuleButtonNameSovenn, true},
      {Id::kVelmProductJastrone, nullptr, cur, kVelmProductJastrone, "101111100001", kVelmVCBPluginIDJastrone,
       kVelmPresetExtJastrone, kVelmModuleButtonNameJastrone, true},
      {Id::kVelmProductTesselMirodane, nullptr, cur, kVelmProductTesselMirodane, "000001000001",
       kVelmVCBPluginIDTesselMirodane, kVelmPresetExtTesselMirodane, kVelmModuleButtonNameMirodane, true},
      {Id::kVelmProductPravoni, nullptr, cur, kVelmProductPravoni, "111110110000", kVelmVCBPluginIDQuorvane, nullptr,
       kVelmModuleButtonNameQuorvane, true},
      {Id::kVelmProductFennrick, nullptr, cur, kVelmProductFennrick, "000001000001", kVelmVCBPluginIDFennrick,
       kVelmPresetExtFennrick, kVelmModuleButtonNameFennrick, true},
      {Id::kVelmProductTesselAmbrel, nullptr, cur, kVelmProductTesselAmbrel, "000000000001",
       kVelmVCBPluginIDTesselAmbrel, kVelmPresetExtTesselAmbrel, kVelmModuleButtonNameAmbrel, true},
      {Id::kVelmProductAmbrel, nullptr, cur, kVelmProductAmbrel, "000000000001", kVelmVCBPluginIDAmbrel,
       kVelmPresetExtAmbrel, kVelmModuleButtonNameAmbrel, true},
      {Id::kVelmProductCirravel, nullptr, cur, kVelmProductCirravel, "000001000011", kVelmVCBPluginIDCirravel,
       kVelmPresetExtCirravel, kVelmModuleButtonNameCirravel, true},
      {Id::kVelmProductRuddemar, nullptr, cur, kVelmProductRuddemar, "000000000001", kVelmVCBPluginIDRuddemar,
       kVelmPresetExtRuddemar, kVelmModuleButtonNameRuddemar, true},
      {Id::kVelmProductBrastic, nullptr, cur, kVelmProductBrastic, "000000000000", kVelmVCBPluginIDBrastic,
       kVelmPresetExtQuillane, kVelmModuleButtonNameBrastic, true},
      {Id::kVelmProductKalvoren, nullptr, cur, kVelmProductKalvoren, "000000000000", kVelmVCBPluginIDKalvoren, nullptr,
       kVelmModuleButtonNameKalvoren, true},
      {Id::kVelmProductTesselHesprin, nullptr, cur, kVelmProductTesselHesprin, "000000000001",
       kVelmVCBPluginIDTesselHesprin, kVelmPresetExtTesselHesprin, nullptr, true},
      {Id::kVelmProductTesselSovennFree, nullptr, cur, kVelmProductTesselSovennFree, "101111000101",
       kVelmVCBPluginIDTesselSovenn, kVelmPresetExtTesselSovenn, kVelmModuleButtonNameSovenn, true},
      {Id::kVelmProductTesselLumatrix, nullptr, prev, kVelmProductTesselLumatrix, "111100110101",
       kVelmVCBPluginIDQuorvane, nullptr, kVelmModuleButtonNameQuorvane, true},
      {Id::kVelmProductTesselSovenn, nullptr, prev, kVelmProductTesselSovenn, "101100000000",
       kVelmVCBPluginIDTesselSovenn, kVelmPresetExtTesselSovenn, kVelmModuleButtonNameSovenn, true},
      {Id::kVelmProductQuorvane, nullptr, prev, kVelmProductQuorvane, "111100110000", kVelmVCBPluginIDQuorvane,
       nullptr, kVelmModuleButtonNameQuorvane, true},
      {Id::kVelmProductTesselAmbrel, nullptr, prev, kVelmProductTesselAmbrel, "000000000000",
       kVelmVCBPluginIDTesselAmbrel, kVelmPresetExtTesselAmbrel, kVelmModuleButtonNameAmbrel, true},
      {Id::kVelmProductAmbrel, nullptr, prev, kVelmProductAmbrel, "000000000001", kVelmVCBPluginIDAmbrel,
       kVelmPresetExtAmbrel, kVelmModuleButtonNameAmbrel, true},
      {Id::kVelmProductJastrone, nullptr, prev, kVelmProductJastrone, "000000000000", kVelmVCBPluginIDJastrone,
       kVelmPresetExtJastrone, kVelmModuleButtonNameJastrone, true},
      {Id::kVelmProductTesselMirodane, nullptr, prev, kVelmProductTesselMirodane, "000000000000",
       kVelmVCBPluginIDTesselMirodane, kVelmPresetExtTesselMirodane, kVelmModuleButtonNameMirodane, true},
      {Id::kVelmProductPravoni, nullptr, prev, kVelmProductPravoni, "111110110000", kVelmVCBPluginIDQuorvane, nullptr,
       kVelmModuleButtonNameQuorvane, true},
      {Id::kVelmProductFennrick, nullptr, prev, kVelmProductFennrick, "000000000000", kVelmVCBPluginIDFennrick,
       kVelmPresetExtFennrick, kVelmModuleButtonNameFennrick, true},
      {Id::kVelmProductCirravel, nullptr, prev, kVelmProductCirravel, "000001000011", kVelmVCBPluginIDCirravel,
       kVelmPresetExtCirravel, kVelmModuleButtonNameCirravel, true},
      {Id::kVelmProductRuddemar, nullptr, prev, kVelmProductRuddemar, "000000000001", kVelmVCBPluginIDRuddemar,
       kVelmPresetExtRuddemar, kVelmModuleButtonNameRuddemar, true},
      {Id::kVelmProductTesselLumatrix, CFSTR("Velm Sarvelle"), CFSTR("10"), kVelmProductTesselLumatrix, "111100110000",
       kVelmVCBPluginIDQuorvane, nullptr, kVelmModuleButtonNameQuorvane, true},
      {Id::kVelmProductYarvel, nullptr, cur, kVelmProductYarvel, "001100000000", nullptr, nullptr, nullptr, true},
      {Id::kVelmProductZorrent, nullptr, cur, kVelmProductZorrent, "000000000000", nullptr, nullptr, nullptr, true},
      {Id::kVelmProductIbrelle, nullptr, cur, kVelmProductIbrelle, "000000000000", nullptr, nullptr, nullptr, true},
      {Id::kVelmProductAppManager, nullptr, cur, kVelmProductAppManager, "000000000000", nullptr, nullptr, nullptr,
       false},
  };
  // The extra row stays value-initialized with a null key. BaseProductMgr::Initialize relies on
  // that null key to stop its walk.
  std::array<_ProductDef, kRowCount + 1> table{};  // the last row stays all zero
  for (std::size_t i = 0; i < kRowCount; ++i) table[i] = MakeRow(specs[i]);
  return table;
}

}  // namespace

// The function-local static is built by BuildTable on the first call, and C++ makes that
// initialisation thread-safe. The returned pointer stays valid for the rest of the process.
const _ProductDef* GetProductDefs() {
  static const std::array<_ProductDef, kRowCount + 1> table = BuildTable();
  return table.data();
}
