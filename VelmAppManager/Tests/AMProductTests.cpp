// The shared catalogue entry: the application manager's own entry is known by its sku,
// and the entry lives as long as its references.
#include <gtest/gtest.h>

#include "AMProduct.h"

namespace {

TEST(AMProduct, KnowsTheApplicationManagerBySku) {
  struct Case {
    const char* sku;
    bool isAppManager;
  };
  const Case cases[] = {{"QZTK-APPMGR1", true}, {"qztk-appmgr1", false}, {"QZTK-LUM24", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sku);
    VelmAppMgrAPI::t_Product record;
    record.name = "Velm Lumatrix";
    record.sku = c.sku;
    record.version = "18.1.0.123";
    CoreRef<AMProduct> entry = CoreRef<AMProduct>::Adopt(new AMProduct(record));
    EXPECT_EQ(entry->isAppManager, c.isAppManager);
    EXPECT_EQ(entry->productRecord().version, "18.1.0.123");
    EXPECT_TRUE(entry->icon().isNull());
    EXPECT_EQ(entry->year, 0);
  }
}

TEST(AMProduct, SharedReferencesKeepTheEntryAlive) {
  auto* entry = new AMProduct();
  EXPECT_FALSE(entry->isAppManager);
  {
    CoreRef<AMProduct> row(entry);  // a list row's reference
    EXPECT_EQ(entry->RefCount(), 2);
  }
  EXPECT_EQ(entry->RefCount(), 1);
  VelmAppMgrAPI::t_Product record;
  record.name = "still alive";
  entry->setProductRecord(record);
  EXPECT_EQ(entry->productRecord().name, "still alive");
  EXPECT_EQ(entry->Release(), 0);
}

// An icon read or fetched for an older record never replaces the icon of the record that
// replaced it meanwhile.
TEST(AMProduct, AnIconIsSetOnlyForTheRecordThatNamesIt) {
  VelmAppMgrAPI::t_Product record;
  record.name = "Velm Lumatrix";
  record.iconUrl = "https://cdn.example/old.png";
  CoreRef<AMProduct> entry = CoreRef<AMProduct>::Adopt(new AMProduct(record));
  QImage older(4, 4, QImage::Format_ARGB32);
  older.fill(Qt::red);
  QImage newer(4, 4, QImage::Format_ARGB32);
  newer.fill(Qt::blue);

  record.iconUrl = "https://cdn.example/new.png";
  entry->setProductRecord(record);
  EXPECT_TRUE(entry->setIconFor("https://cdn.example/new.png", newer));
  EXPECT_FALSE(entry->setIconFor("https://cdn.example/old.png", older));
  EXPECT_EQ(entry->icon(), newer);
}

// An entry keeps its icon at a row's size, whatever it is given.
TEST(AMProduct, KeepsAnIconAtMostARowsSize) {
  VelmAppMgrAPI::t_Product record;
  record.iconUrl = "https://cdn.example/icon.png";
  CoreRef<AMProduct> entry = CoreRef<AMProduct>::Adopt(new AMProduct(record));
  QImage wide(500, 250, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  entry->setIcon(wide);
  EXPECT_EQ(entry->icon().size(), QSize(64, 32));
  QImage tall(100, 400, QImage::Format_ARGB32);
  tall.fill(Qt::blue);
  EXPECT_TRUE(entry->setIconFor(record.iconUrl, tall));
  EXPECT_EQ(entry->icon().size(), QSize(16, 64));
  QImage small(20, 20, QImage::Format_ARGB32);
  small.fill(Qt::green);
  entry->setIcon(small);
  EXPECT_EQ(entry->icon(), small);
}

}  // namespace
