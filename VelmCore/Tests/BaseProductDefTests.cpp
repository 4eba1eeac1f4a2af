/*
 * Checks the static product table GetProductDefs returns: 31 rows ending in an all-zero row, and
 * the versions in table order for each product id. It also covers which rows share one string
 * object for key and name, the appendVersion flag, the flags and texts of chosen rows, and the
 * exported string constants. Rows collects the table by walking to the first null key. Text turns
 * each CFString into std::string, so expectations compare plain text, with markers for null and
 * failed conversion.
 */
#include "Base/BaseProductDef.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace base_product_def_tests {
namespace {

// Null gives "<null>" and a failed UTF-8 conversion gives "<bad>". A conversion fails, for
// example, when the text needs more than 255 bytes plus the terminator.
std::string Text(CFStringRef s) {
  if (s == nullptr) return "<null>";
  char buffer[256];
  return CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<bad>";
}

// Stops at the first row whose key is null, so the terminator row is not included.
std::vector<const _ProductDef*> Rows() {
  std::vector<const _ProductDef*> rows;
  for (const _ProductDef* row = GetProductDefs(); row->key != nullptr; ++row) rows.push_back(row);
  return rows;
}

// The terminator sits right after the 31 rows at index 31, with every flag zero. The same pointer
// on each call shows the table is one fixed array.
TEST(BaseProductDef, HasThirtyOneRowsAndAZeroTerminator) {
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 31u);
  const _ProductDef& end = GetProductDefs()[31];
  EXPECT_EQ(end.productID, 0u);
  EXPECT_EQ(end.name, nullptr);
  EXPECT_EQ(end.version, nullptr);
  EXPECT_EQ(end.largeAndSmallSubFolders + end.storedFlag1 + end.borders + end.textures + end.colorTables +
                end.customBrushes + end.backgrounds + end.storedFlag2 + end.filmGrains + end.sunFlares + end.skies +
                end.watermarks,
            0);
  EXPECT_FALSE(end.appendVersion);
  EXPECT_EQ(GetProductDefs(), GetProductDefs());
}

// versions lists each id's version texts in table order. Every listed id has "2024" first and
// "2023" second. Id 1 alone has a third row, "10". Ids 5, 6 and 8 have no row at all.
TEST(BaseProductDef, CurrentRowsComeBeforePreviousOnesAndIdOneHasAThirdRow) {
  std::map<UInt32, std::vector<std::string>> versions;
  for (const _ProductDef* row : Rows()) versions[row->productID].push_back(Text(row->version));
  for (UInt32 id : {1u, 2u, 3u, 4u, 7u, 16u, 17u, 18u, 19u, 20u, 22u}) {
    SCOPED_TRACE(id);
    ASSERT_GE(versions[id].size(), 2u);
    EXPECT_EQ(versions[id][0], "2024");
    EXPECT_EQ(versions[id][1], "2023");
  }
  EXPECT_EQ(versions[1], (std::vector<std::string>{"2024", "2023", "10"}));
  for (UInt32 id : {5u, 6u, 8u}) EXPECT_EQ(versions.count(id), 0u) << id;
}

// Key and name are compared as pointers, so every row but 26 uses one string object for both. Row
// 26 keys "Velm Sarvelle" to the name "Velm Lumatrix". appendVersion is set on every row except
// row 30, the application manager.
TEST(BaseProductDef, KeysAndAppendVersion) {
  const auto rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    if (i == 26) {
      EXPECT_EQ(Text(rows[i]->key), "Velm Sarvelle");
      EXPECT_EQ(Text(rows[i]->name), "Velm Lumatrix");
      EXPECT_EQ(Text(rows[i]->version), "10");
    } else {
      EXPECT_EQ(rows[i]->key, rows[i]->name);
    }
    EXPECT_EQ(rows[i]->appendVersion, i != 30);
  }
  EXPECT_EQ(rows[30]->productID, static_cast<UInt32>(VelmProductIDType::kVelmProductAppManager));
  EXPECT_EQ(Text(rows[30]->name), "Velm Application Manager");
}

TEST(BaseProductDef, RowsCarryTheirFlagsAndStrings) {
  struct Case {
    size_t row;
    // One character per flag, in the order of the letters.
    const char* flags;  // L 1 B T U R G 2 F S K W
    const char* name;
    const char* plugin;
    const char* extension;
    const char* label;
  };
  const Case cases[] = {
      {0, "111111110000", "Velm Quorvane", "com.zaduzorozorez.vcb.quorvaneplugin", "<null>", "Quorvane"},
      {1, "111111110111", "Velm Lumatrix", "com.zaduzorozorez.vcb.quorvaneplugin", "<null>", "Quorvane"},
      {2, "101111100101", "Velm Sovenn", "com.zaduzorozorez.vcb.tesselsovennplugin", "VelmSovenn", "Sovenn"},
      {10, "000000000001", "Velm Ruddemar AI", "com.zaduzorozorez.vcb.ruddemar", "VelmRuddemar", "Cirravel"},
      {11, "000000000000", "Velm Brastic", "com.zaduzorozorez.vcb.brasticplugin", "VelmQuillane", "Brastic"},
      {13, "000000000001", "Tessel Hesprin", "com.zaduzorozorez.vcb.tesselhesprinplugin", "VelmHesprin", "<null>"},
      {14, "101111000101", "Velm Sovenn Free", "com.zaduzorozorez.vcb.tesselsovennplugin", "VelmSovenn", "Sovenn"},
      {15, "111100110101", "Velm Lumatrix", "com.zaduzorozorez.vcb.quorvaneplugin", "<null>", "Quorvane"},
      {24, "000001000011", "Velm Cirravel AI", "com.zaduzorozorez.vcb.cirravel", "VelmCirravel", "Cirravel"},
      {27, "001100000000", "Yarvel", "<null>", "<null>", "<null>"},
  };
  const auto rows = Rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const _ProductDef& r = *rows[c.row];
    // Must stay in the same order as the letters of the flags field; any nonzero value reads as
    // '1'.
    const SInt32 flags[] = {r.largeAndSmallSubFolders, r.storedFlag1, r.borders,   r.textures,
                            r.colorTables,            r.customBrushes, r.backgrounds, r.storedFlag2,
                            r.filmGrains,             r.sunFlares,   r.skies,     r.watermarks};
    std::string got;
    for (SInt32 f : flags) got += f ? '1' : '0';
    EXPECT_EQ(got, c.flags);
    EXPECT_EQ(Text(r.name), c.name);
    EXPECT_EQ(Text(r.vcbPluginID), c.plugin);
    EXPECT_EQ(Text(r.presetExtension), c.extension);
    EXPECT_EQ(Text(r.moduleLabel), c.label);
  }
}

// Read through Text, so a null constant shows as "<null>" rather than crashing the comparison.
TEST(BaseProductDef, ExportedConstantsHoldTheirTexts) {
  const std::pair<CFStringRef, const char*> cases[] = {
      {kVelmProductVersionNumber, "2024"},
      {kVelmPreviousProductVersionNumber, "2023"},
      {kVelmProductObrinel, "Obrinel"},
      {kVelmPresetExtDerrivan, "wjq"},
      {kVelmPresetExtAmbrel, "VelmAmbrel"},
      {kVelmVCBPluginIDYarvel, "com.zaduzorozorez.yarvel.vcbplugin"},
      {kVelmProductColorTables, "LUTs"},
      {kVelmProductSunFlare, "Sun Flares"},
      {kVelmProductKestoExtras, "Velm Extras"},
      {kVelmProductGroupContainer, "T4WQ7KX2RM.com.zaduzorozorez"},
  };
  for (const auto& [constant, text] : cases) EXPECT_EQ(Text(constant), text);
}

}  // namespace
}  // namespace base_product_def_tests
