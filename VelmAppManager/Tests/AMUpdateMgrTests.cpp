// The updatable-products list over private models: which installed products have a newer
// catalogue build, in installed-model order, with the manager's own entry last.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

#include "AMCloudTestSupport.h"
#include "AMInstalledModel.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "AMUpdateMgr.h"
#include "TestRoot.h"

namespace {

using Product = VelmAppMgrAPI::t_Product;

// One row of the Installed.db written by Fill, read back by the installed model as a product name,
// its year and its build number.
struct Installed {
  const char* name;
  int year;
  int build;
};

// One catalogue entry; installer gives the entry a mac URL, and only whether that URL is present
// matters to the cases (see "no installer URL, no update"). A null sku becomes an empty string,
// and in this table only the manager's own entries carry one.
struct Offer {
  const char* name;
  const char* version;
  bool installer;  // a mac_url
  const char* sku;
};

// runningBuild is handed to createUpdatableList as the build the manager itself runs; updates
// holds the expected product names in the expected order.
struct UpdateCase {
  const char* title;
  std::vector<Installed> installed;
  std::vector<Offer> catalogue;
  int runningBuild;
  std::vector<QString> updates;
};

class AMUpdateMgrTest : public ::testing::Test {
 protected:
  // The catalogue's update timer is stopped, so no timed refresh runs while a case fills and reads
  // the models.
  void SetUp() override {
    AMCloudTest::App();
    fCatalogue = CoreRef<AMProductModel>::Adopt(new AMProductModel());
    fCatalogue->updateTimer().stop();
    // The installed model is given the catalogue's raw pointer, so the catalogue has to outlive
    // it.
    fInstalled = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel(nullptr, fCatalogue.get()));
  }
  // Released in the reverse order of creation, so the installed model never outlives the catalogue
  // it points at.
  void TearDown() override {
    fInstalled = nullptr;
    fCatalogue = nullptr;
  }

  // Fills the installed model through Installed.db and the catalogue through a merge.
  void Fill(const UpdateCase& c) {
    // The counter is static, so each call in the process gets a fresh folder and no earlier case's
    // Installed.db is read again.
    static int serial = 0;
    const std::string folder = VelmTest::TestRoot() + "/updates-" + std::to_string(++serial);
    QJsonArray entries;
    for (const Installed& entry : c.installed) {
      entries.append(QJsonObject{{"name", entry.name}, {"year", entry.year}, {"build", entry.build}});
    }
    // An ASSERT inside this void helper ends only Fill, not the calling test.
    ASSERT_TRUE(VelmTest::WriteFile(folder + "/Installed.db",
                                    QJsonDocument(QJsonObject{{"version", 1}, {"installed", entries}}).toJson().toStdString()));
    VelmQtPath path;
    path.setPath(QString::fromStdString(folder), true);
    // load returns 0 when the folder's Installed.db was read.
    ASSERT_EQ(fInstalled->load(path), 0);
    std::vector<Product> products;
    for (const Offer& offer : c.catalogue) {
      Product product;
      product.name = QString::fromUtf8(offer.name);
      product.version = QString::fromUtf8(offer.version);
      product.sku = QString::fromUtf8(offer.sku ? offer.sku : "");
      if (offer.installer) product.downloads.macUrl = QStringLiteral("https://127.0.0.1:1/files/x.zip");
      products.push_back(product);
    }
    // The whole product list is merged in one call after the loop; the test clears the catalogue
    // before each Fill.
    fCatalogue->loadProducts(products);
  }

  std::vector<QString> Updates(int runningBuild) {
    std::vector<QString> names;
    // The returned list holds one reference to each product, so a count of at least two means
    // another owner keeps it as well.
    for (const CoreRef<AMProduct>& product : AMUpdateMgr::createUpdatableList(fInstalled.get(), fCatalogue.get(), runningBuild)) {
      names.push_back(product->productRecord().name);
      EXPECT_GE(product->RefCount(), 2) << "the caller's reference";
    }
    return names;
  }

  CoreRef<AMProductModel> fCatalogue;
  CoreRef<AMInstalledModel> fInstalled;
};

// Trace of the first case: B and A are installed at build 5, and the catalogue offers A at build 6
// and B at build 9. Both are newer, and they come out as B then A, which is installed order, not
// catalogue order. In the manager cases, catalogue build 3 is listed (last) when the running build
// is 2, and not when it is 3. A manager also recorded as installed still appears only once.
TEST_F(AMUpdateMgrTest, ListsNewerBuildsInInstalledOrderWithTheManagerLast) {
  const UpdateCase cases[] = {
      {"newer builds, in installed order", {{"Velm B 2024", 2024, 5}, {"Velm A 2024", 2024, 5}},
       {{"Velm A 2024", "18.1.0.6", true, nullptr}, {"Velm B 2024", "18.1.0.9", true, nullptr}}, 1,
       {"Velm B 2024", "Velm A 2024"}},
      {"the same build is no update", {{"Velm A 2024", 2024, 6}}, {{"Velm A 2024", "18.1.0.6", true, nullptr}}, 1, {}},
      {"names match without case", {{"velm a 2024", 2024, 1}}, {{"Velm A 2024", "18.1.0.6", true, nullptr}}, 1,
       {"Velm A 2024"}},
      {"another year is another product", {{"Velm A 2024", 2023, 1}}, {{"Velm A 2024", "18.1.0.6", true, nullptr}}, 1,
       {}},
      {"no installer URL, no update", {{"Velm A 2024", 2024, 1}}, {{"Velm A 2024", "18.1.0.60", false, nullptr}}, 1,
       {}},
      {"fewer than four fields give build 0", {{"Velm A 2024", 2024, 0}}, {{"Velm A 2024", "18.1.9", true, nullptr}},
       1, {}},
      {"an empty catalogue", {{"Velm A 2024", 2024, 1}}, {}, 1, {}},
      {"the manager when its build is above the running one",
       {{"Velm A 2024", 2024, 1}},
       {{"Velm Application Manager", "18.0.0.3", true, "QZTK-APPMGR1"}, {"Velm A 2024", "18.1.0.2", true, nullptr}}, 2,
       {"Velm A 2024", "Velm Application Manager"}},
      {"not when it is the running build", {}, {{"Velm Application Manager", "18.0.0.3", true, "QZTK-APPMGR1"}}, 3, {}},
      {"the manager once, even when recorded as installed", {{"Velm Application Manager", 2024, 1}},
       {{"Velm Application Manager", "18.0.0.3", true, "QZTK-APPMGR1"}}, 2, {"Velm Application Manager"}},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Clearing the catalogue keeps one case's offers out of the next; Fill reloads the installed
    // model from a new folder.
    fCatalogue->clear();
    Fill(c);
    EXPECT_EQ(Updates(c.runningBuild), c.updates);
  }
}

}  // namespace
