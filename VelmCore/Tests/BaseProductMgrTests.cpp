/*
 * Tests the shared product registry built from the product table. It covers a single instance
 * under concurrent first use, and lookup by key and version, by id, and by plug-in identifier. It
 * also checks records in table order, reference counts held by copies, names derived from each
 * row, and version texts read as numbers. Many expectations name table indexes such as 0, 15, 17,
 * 26 and 30, so they rely on the table's row order.
 */
#include "Base/BaseProductMgr.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "ProductTestSupport.h"
#include "VelmCore/VelmProductConstants.h"

namespace {

using ProductTest::Text;

// Short form for the shared instance used throughout.
BaseProductMgr* Registry() { return BaseProductMgr::GetSharedInstance(); }

}  // namespace

// Eight threads race on first use. All must get the same registry pointer and the same
// display-name string object, so the name is built once and cached. The count matches the 31 table
// rows.
TEST(BaseProductMgr, FirstUseFromManyThreadsBuildsOneRegistryWithOneSetOfNames) {
  std::vector<std::thread> threads;
  std::vector<BaseProductMgr*> seen(8, nullptr);
  std::vector<CFStringRef> names(8, nullptr);
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      seen[i] = BaseProductMgr::GetSharedInstance();
      names[i] = seen[i]->GetProduct(kVelmProductQuorvane, nullptr)->GetDisplayName();
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(names[i], names[0]) << "one cached display name";
  }
  EXPECT_EQ(Registry()->GetCount(), 31);
}

// A null version finds the "2024" record, which is also index 0. The 2023 record is index 17. An
// unknown version or a null key gives null.
TEST(BaseProductMgr, ProductsAreFiledByKeyAndVersion) {
  BaseProduct* current = Registry()->GetProduct(kVelmProductQuorvane, nullptr);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(Registry()->GetProduct(kVelmProductQuorvane, CFSTR("2024")), current);
  EXPECT_EQ(Registry()->GetProductAtIndex(0), current);
  EXPECT_EQ(Registry()->GetProduct(kVelmProductQuorvane, CFSTR("2023")), Registry()->GetProductAtIndex(17));
  EXPECT_EQ(Registry()->GetProduct(kVelmProductQuorvane, CFSTR("2025")), nullptr);
  EXPECT_EQ(Registry()->GetProduct(nullptr, nullptr), nullptr);

  // Row 26 is filed under its key but carries the Lumatrix name. Its display name appends "10",
  // and its version number is 10 × 100 = 1000.
  BaseProduct* sarvelle = Registry()->GetProduct(CFSTR("Velm Sarvelle"), CFSTR("10"));
  ASSERT_NE(sarvelle, nullptr);
  EXPECT_EQ(Text(sarvelle->GetName()), "Velm Lumatrix");
  EXPECT_EQ(Text(sarvelle->GetDisplayName()), "Velm Lumatrix 10");
  EXPECT_EQ(sarvelle->GetVersionBCD(), 1000);
  EXPECT_EQ(Registry()->GetProduct(kVelmProductTesselLumatrix, CFSTR("10")), nullptr) << "filed under its key";

  // The map key is the key text followed by the version, with "2024" used for a null version.
  // Adopt takes over the created string's reference.
  auto key = CFRef<CFStringRef>::Adopt(BaseProductMgr::createProductMapKey(kVelmProductQuorvane, nullptr));
  EXPECT_EQ(Text(key), "Velm Quorvane2024");
}

TEST(BaseProductMgr, ProductsAreFoundByIdAndByPlugInIdentifier) {
  // With a null version, id 1 finds its 2024 record, index 1. Id 21 finds index 30, and ids with
  // no row give null. Where rows share a plug-in identifier (0 and 1, 2 and 14), the first in
  // table order is returned. Matching is case-sensitive.
  EXPECT_EQ(Registry()->GetProductByID(1, nullptr), Registry()->GetProductAtIndex(1));
  EXPECT_EQ(Registry()->GetProductByID(1, CFSTR("2023")), Registry()->GetProductAtIndex(15));
  EXPECT_EQ(Registry()->GetProductByID(1, CFSTR("10")), Registry()->GetProductAtIndex(26));
  EXPECT_EQ(Registry()->GetProductByID(21, nullptr), Registry()->GetProductAtIndex(30));
  for (UInt32 missing : {0u, 5u, 6u, 8u, 23u}) EXPECT_EQ(Registry()->GetProductByID(missing, nullptr), nullptr);

  EXPECT_EQ(Registry()->GetProductWithVCBPluginID(kVelmVCBPluginIDQuorvane), Registry()->GetProductAtIndex(0));
  EXPECT_EQ(Registry()->GetProductWithVCBPluginID(kVelmVCBPluginIDTesselSovenn), Registry()->GetProductAtIndex(2));
  EXPECT_EQ(Registry()->GetProductWithVCBPluginID(CFSTR("com.zaduzorozorez.vcb.QUORVANEPLUGIN")), nullptr);
  EXPECT_EQ(Registry()->GetProductWithVCBPluginID(kVelmVCBPluginIDExport), nullptr);
  EXPECT_EQ(Registry()->GetProductWithVCBPluginID(nullptr), nullptr);
}

// Record i is checked against table row i. Plug-in identifier and preset extension are compared as
// pointers, so records keep the table's own string objects. Every record reports suite version
// "18". The set of 31 entries proves that no two records share name and version.
TEST(BaseProductMgr, EveryRowBecomesARecordInTableOrder) {
  const _ProductDef* rows = GetProductDefs();
  std::set<std::string> keys;
  for (CFIndex i = 0; i < Registry()->GetCount(); ++i) {
    BaseProduct* product = Registry()->GetProductAtIndex(i);
    const _ProductDef& row = rows[i];
    EXPECT_EQ(product->GetID(), row.productID) << i;
    EXPECT_TRUE(CFEqual(product->GetName(), row.name)) << i;
    EXPECT_EQ(product->GetVCBPluginID(), row.vcbPluginID) << i;
    EXPECT_EQ(product->GetPresetExt(), row.presetExtension) << i;
    EXPECT_EQ(product->GetBorders(), row.borders) << i;
    EXPECT_EQ(product->GetWatermarks(), row.watermarks) << i;
    EXPECT_EQ(product->GetLargeAndSmallSubFolders(), row.largeAndSmallSubFolders) << i;
    EXPECT_EQ(product->GetStoredFlag1(), row.storedFlag1) << i;
    EXPECT_EQ(product->GetAppendVersion(), row.appendVersion) << i;
    EXPECT_EQ(Text(product->GetSuiteVersion()), "18") << i;
    EXPECT_EQ(Registry()->GetProduct(row.key, row.version), product) << i;
    keys.insert(Text(product->GetName()) + "/" + Text(product->GetVersion()));
  }
  EXPECT_EQ(keys.size(), 31u) << "no two records share name and version";
}

TEST(BaseProductMgr, CopiesRetainTheirRecords) {
  // Adopt takes over the copy's creation reference, so reset releases the array and with it the
  // array's hold on each record.
  auto all = CFRef<CFMutableArrayRef>::Adopt(Registry()->GetProductsCopy());
  ASSERT_NE(all.get(), nullptr);
  ASSERT_EQ(CFArrayGetCount(all), 31);
  auto* first = static_cast<BaseProduct*>(const_cast<void*>(CFArrayGetValueAtIndex(all, 0)));
  const int count = first->RefCount();
  EXPECT_EQ(count, 3) << "the map, the list and the copy";
  all.reset();
  EXPECT_EQ(first->RefCount(), 2);
  EXPECT_EQ(Text(first->GetName()), "Velm Quorvane");
}

// The expected derived names for one table row.
struct DerivedNames {
  CFIndex row;
  const char* display;
  const char* pref;
  const char* prefFolder;
  const char* execFolder;
  const char* execName;
  const char* helper;
  const char* helperDisplay;
  SInt32 bcd;
};

// The pref name is the display name without spaces. The helper name replaces spaces with
// underscores and the pref folder adds "Velm/". Row 30 omits the version from its display name,
// yet its exec folder ends in "2024" and its version number is 202400.
TEST(BaseProductMgr, DerivedNamesFollowTheRow) {
  const DerivedNames cases[] = {
      {0, "Velm Quorvane 2024", "VelmQuorvane2024", "Velm/Velm Quorvane 2024", "Velm Quorvane 2024",
       "Velm Quorvane 2024.app", "com.zaduzorozorez.Velm_Quorvane_2024.helper", "Velm Quorvane 2024 Helper", 202400},
      {17, "Velm Quorvane 2023", "VelmQuorvane2023", "Velm/Velm Quorvane 2023", "Velm Quorvane 2023",
       "Velm Quorvane 2023.app", "com.zaduzorozorez.Velm_Quorvane_2023.helper", "Velm Quorvane 2023 Helper", 202300},
      {26, "Velm Lumatrix 10", "VelmLumatrix10", "Velm/Velm Lumatrix 10", "Velm Lumatrix 10", "Velm Lumatrix 10.app",
       "com.zaduzorozorez.Velm_Lumatrix_10.helper", "Velm Lumatrix 10 Helper", 1000},
      {30, "Velm Application Manager", "VelmApplicationManager", "Velm/Velm Application Manager",
       "Velm Application Manager 2024", "Velm Application Manager.app",
       "com.zaduzorozorez.Velm_Application_Manager.helper", "Velm Application Manager Helper", 202400},
  };
  for (const DerivedNames& c : cases) {
    BaseProduct* product = Registry()->GetProductAtIndex(c.row);
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(Text(product->GetDisplayName()), c.display) << c.row;
    EXPECT_EQ(Text(product->GetDataFolder()), c.display) << c.row;
    EXPECT_EQ(Text(product->GetPrefName()), c.pref) << c.row;
    EXPECT_EQ(Text(product->GetPrefFolder()), c.prefFolder) << c.row;
    EXPECT_EQ(Text(product->GetExecFolder()), c.execFolder) << c.row;
    EXPECT_EQ(Text(product->GetExecName()), c.execName) << c.row;
    EXPECT_EQ(Text(product->GetHelperServiceName()), c.helper) << c.row;
    EXPECT_EQ(Text(product->GetHelperServiceDisplayName()), c.helperDisplay) << c.row;
    EXPECT_EQ(product->GetVersionBCD(), c.bcd) << c.row;
    EXPECT_EQ(product->GetDisplayName(), product->GetDisplayName()) << "made once and kept";
  }
}

// The version number is the leading decimal value times 100. "2.5" gives 250, "3 beta" stops at
// the space and gives 300, and text without leading digits gives 0.
TEST(BaseProductMgr, VersionNumbersReadTheLeadingDecimal) {
  struct Case {
    CFStringRef version;
    SInt32 bcd;
  } cases[] = {{CFSTR("2024"), 202400}, {CFSTR("10"), 1000}, {CFSTR("2.5"), 250},
               {CFSTR("3 beta"), 300},  {CFSTR("beta"), 0},  {CFSTR(""), 0}};
  for (const Case& c : cases) {
    // A fresh record, outside the registry, loaded from a zeroed row with only key, name and
    // version set. Adopt owns its first reference and drops it at the end of each pass.
    auto product = CoreRef<BaseProduct>::Adopt(new BaseProduct());
    _ProductDef row{};
    row.key = row.name = CFSTR("Probe");
    row.version = c.version;
    product->Load(row);
    EXPECT_EQ(product->GetVersionBCD(), c.bcd) << Text(c.version);
  }
}
