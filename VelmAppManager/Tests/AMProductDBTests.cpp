// The registry view: records made from the core's product registry, the Vantor edition
// entry of the flagship, and the installed test on disk.
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <string>
#include <vector>

#include "AMProductDB.h"
#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmCore/VelmProduct.h"
#include "VelmCore/VelmProductConstants.h"

namespace {

using Product = AMProductDB::t_Product;

// Builds a minimal property list whose only key, CFBundleVersion, holds build; the load test
// writes it into the flagship's bundle, so "4321" here must come back as build 4321.
std::string InfoPlist(const char* build) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleVersion</key><string>)") +
         build + "</string></dict></plist>\n";
}

// Adopting the copy releases the registry array when this returns; a null copy counts as zero
// products.
CFIndex RegistryCount() {
  auto products = CFRef<CFArrayRef>::Adopt(VelmProductGetProductsCopy());
  return products ? CFArrayGetCount(products.get()) : 0;
}

// Matches the exact, case-sensitive display name together with the Vantor flag and returns the
// first hit or null; the pointer points into products, so it is only valid while that vector is
// unchanged.
const Product* Find(const std::vector<Product>& products, const QString& displayName, bool vantor = false) {
  for (const Product& product : products) {
    if (product.displayName == displayName && product.isVantor == vantor) return &product;
  }
  return nullptr;
}

// Every record made here has product ID 7 and a bundle marked as a folder at
// /Applications/<name>/<name>.app, so "Velm Lumatrix 2024" gives /Applications/Velm Lumatrix
// 2024/Velm Lumatrix 2024.app.
Product Flagship(const QString& name, int version) {
  Product product;
  product.displayName = name;
  product.version = version;
  product.productId = 7;
  product.bundlePath.setPath(QString("/Applications/%1/%1.app").arg(name), true);
  return product;
}

TEST(AMProductDB, OneInstancePerProcess) {
  ASSERT_NE(AMProductDB::sharedInstance(), nullptr);
  EXPECT_EQ(AMProductDB::sharedInstance(), AMProductDB::sharedInstance());
}

TEST(AMProductDB, LoadsOneRecordPerRegistryProductInRegistryOrder) {
  const std::string home = std::getenv("HOME");
  const std::string bundle = home + "/Applications/Velm Lumatrix 2024/Velm Lumatrix 2024.app";
  // Writing the plist also creates the bundle's folders under the home folder, where the load
  // finds the flagship and reads its build.
  ASSERT_TRUE(VelmTest::WriteFile(bundle + "/Contents/Info.plist", InfoPlist("4321")));

  AMProductDB db;
  EXPECT_EQ(db.loadFromVelmCore(), 0);
  std::vector<Product> products = db.getProducts();
  // One record per registry product; the loop below compares them by index, which also checks the
  // order.
  ASSERT_EQ(static_cast<CFIndex>(products.size()), RegistryCount());

  auto registry = CFRef<CFArrayRef>::Adopt(VelmProductGetProductsCopy());
  for (size_t i = 0; i < products.size(); ++i) {
    // The registry array holds core product pointers; const is cast away only to pass them to the
    // core's getters.
    auto* product = static_cast<__VelmProduct*>(const_cast<void*>(CFArrayGetValueAtIndex(registry.get(), CFIndex(i))));
    EXPECT_EQ(products[i].productId, static_cast<int>(VelmProductGetID(product)));
    EXPECT_EQ(products[i].versionBCD, VelmProductGetVersionBCD(product));
    EXPECT_FALSE(products[i].isVantor);
  }

  const Product* flagship = Find(products, "Velm Lumatrix 2024");
  ASSERT_NE(flagship, nullptr);
  EXPECT_EQ(flagship->version, 2024);
  EXPECT_EQ(flagship->versionBCD, 202400);
  EXPECT_EQ(flagship->launchPath.path(), QString::fromStdString(bundle));
  EXPECT_EQ(flagship->bundlePath.path(), QString::fromStdString(bundle));
  EXPECT_EQ(flagship->build, 4321);
  EXPECT_FALSE(flagship->pluginId.isEmpty());

  // Not on disk: build 0.
  const Product* previous = Find(products, "Velm Lumatrix 2023");
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->version, 2023);
  EXPECT_EQ(previous->build, 0);
  const Product* manager = nullptr;
  for (const Product& product : products) {
    // Product ID 21 marks the manager here; if it matched more than once, the last match would be
    // kept.
    if (product.productId == 21) manager = &product;
  }
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->build, 0);

  // A launch location that is no bundle: its read fails, is logged, and as the last read
  // (the manager is last in the registry) becomes the result. Loading replaces the list.
  // A plain file, not a folder: the process-wide bundle registry keeps what it once read
  // for a folder, and an earlier test may have installed the manager there.
  const QString launch = manager->launchPath.path();
  // Removing any folder first lets a plain file be written at the same path.
  QDir(launch).removeRecursively();
  ASSERT_TRUE(VelmTest::WriteFile(launch.toStdString(), "no bundle"));
  LogCapture log;
  EXPECT_NE(db.loadFromVelmCore(), 0);
  EXPECT_NE(log.All().find("Event ("), std::string::npos);
  products = db.getProducts();
  // A failed read still leaves a record for every registry product, and the flagship keeps the
  // build read earlier in the same load.
  ASSERT_EQ(static_cast<CFIndex>(products.size()), RegistryCount());
  EXPECT_EQ(products.back().productId, 21);
  EXPECT_EQ(products.back().build, 0);
  EXPECT_EQ(Find(products, "Velm Lumatrix 2024")->build, 4321);
  // Both the plain file and the flagship's folder are removed so nothing installed here stays
  // under the home folder.
  QFile::remove(launch);
  QDir(QString::fromStdString(home + "/Applications/Velm Lumatrix 2024")).removeRecursively();
}

TEST(AMProductDB, TheRegistryGivesOneVantorEntryForTheCurrentFlagship) {
  AMProductDB db;
  db.loadFromVelmCore();
  const std::vector<Product> plain = db.getProducts();
  // Both calls return 0; the second must find the edition it already added and append nothing.
  EXPECT_EQ(db.checkForVantor(), 0);
  EXPECT_EQ(db.checkForVantor(), 0);  // no second entry
  const std::vector<Product> products = db.getProducts();
  ASSERT_EQ(products.size(), plain.size() + 1);
  const Product& edition = products.back();
  EXPECT_TRUE(edition.isVantor);
  EXPECT_EQ(edition.displayName, "Velm Lumatrix Vantor 2024");
  const Product* flagship = Find(plain, "Velm Lumatrix 2024");
  ASSERT_NE(flagship, nullptr);
  EXPECT_EQ(edition.version, flagship->version);
  EXPECT_EQ(edition.productId, flagship->productId);
  EXPECT_EQ(edition.bundlePath, flagship->bundlePath);
  EXPECT_EQ(edition.launchPath, flagship->launchPath);
}

// Each case fills a fresh database through addProduct; the edition copies the first record whose
// name matches the flagship in any letter case with a version of 2024 or later, and inserts
// "Vantor" before the year, so in "first of two" the 2025 record at index 1 wins over the later
// 2024 one.
TEST(AMProductDB, CheckForVantorTakesTheFirstFlagshipOf2024OrLater) {
  struct Case {
    const char* name;
    std::vector<Product> products;
    const char* edition;  // null: no edition entry
    int sourceIndex;      // the record the edition copies
  };
  Product other = Flagship("Velm Ambrel 2024", 2024);
  Product nonNumeric = Flagship("Velm Lumatrix 10b", 0);
  const Case cases[] = {
      {"only 2023", {Flagship("Velm Lumatrix 2023", 2023)}, nullptr, 0},
      {"2024", {Flagship("Velm Lumatrix 2023", 2023), Flagship("Velm Lumatrix 2024", 2024)}, "Velm Lumatrix Vantor 2024", 1},
      {"first of two", {other, Flagship("Velm Lumatrix 2025", 2025), Flagship("Velm Lumatrix 2024", 2024)},
       "Velm Lumatrix Vantor 2025", 1},
      {"lower case", {Flagship("velm lumatrix 2026", 2026)}, "Velm Lumatrix Vantor 2026", 0},
      {"no number", {nonNumeric}, nullptr, 0},
      {"other products", {other}, nullptr, 0},
      {"empty", {}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AMProductDB db;
    for (const Product& product : c.products) db.addProduct(product);
    // checkForVantor returns 0 whether or not an edition is added, including for an empty list.
    EXPECT_EQ(db.checkForVantor(), 0);
    const std::vector<Product> products = db.getProducts();
    if (!c.edition) {
      EXPECT_EQ(products.size(), c.products.size());
      continue;
    }
    ASSERT_EQ(products.size(), c.products.size() + 1);
    EXPECT_EQ(products.back().displayName, c.edition);
    EXPECT_TRUE(products.back().isVantor);
    EXPECT_EQ(products.back().bundlePath, c.products[c.sourceIndex].bundlePath);
    // The edition is an appended copy: the source record keeps its flag.
    EXPECT_FALSE(products[c.sourceIndex].isVantor);
  }
}

TEST(AMProductDB, VantorReadmeLiesInTheDocumentationFolderBesideTheBundle) {
  Product product = Flagship("Velm Lumatrix 2024", 2024);
  VelmQtPath readme;
  // The readme sits in a Documentation folder inside the folder that holds the bundle, and the
  // path is marked as a file.
  AMProductDB::getVantorPath(product, readme);
  EXPECT_EQ(readme.path(), "/Applications/Velm Lumatrix 2024/Documentation/vantor readme.txt");
  EXPECT_FALSE(readme.isFolder());
}

// For the flagship, whose name matches in any letter case, the plain record counts as installed
// only with the bundle and without the readme, and the edition only with the readme, bundle or
// not; for another product only the bundle counts.
TEST(AMProductDB, InstalledFollowsTheBundleAndTheVantorReadme) {
  struct Case {
    const char* name;
    const char* displayName;
    bool bundle;
    bool readme;
    bool plainInstalled;
    bool editionInstalled;
  };
  const Case cases[] = {
      {"flagship-none", "Velm Lumatrix 2024", false, false, false, false},
      {"flagship-bundle", "Velm Lumatrix 2024", true, false, true, false},
      {"flagship-both", "Velm Lumatrix 2024", true, true, false, true},
      {"flagship-readme", "VELM LUMATRIX 2024", false, true, false, true},
      {"other-bundle", "Velm Ambrel 2024", true, true, true, true},
      {"other-none", "Velm Ambrel 2024", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a folder of its own named after the case, so one case's bundle or readme
    // cannot change another's outcome.
    const QString folder = QString::fromStdString(VelmTest::TestRoot()) + "/installed/" + c.name;
    const QString bundle = folder + "/" + c.displayName + ".app";
    if (c.bundle) {
      // Only the Contents folder is made, with no Info.plist: the bundle folder existing is enough
      // for these checks.
      ASSERT_TRUE(QDir().mkpath(bundle + "/Contents"));
    }
    if (c.readme) {
      ASSERT_TRUE(VelmTest::WriteFile((folder + "/Documentation/vantor readme.txt").toStdString(), "x"));
    }
    Product plain;
    plain.displayName = c.displayName;
    plain.version = 2024;
    plain.bundlePath.setPath(bundle, true);
    Product edition = plain;
    edition.isVantor = true;
    EXPECT_EQ(AMProductDB::isInstalled(plain), c.plainInstalled);
    // The edition test only matters for the flagship; other products ignore the flag.
    EXPECT_EQ(AMProductDB::isInstalled(edition), c.editionInstalled);
  }
  // A default record with an empty bundle path counts as not installed.
  EXPECT_FALSE(AMProductDB::isInstalled(Product()));
}

}  // namespace
