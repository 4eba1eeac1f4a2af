// The installed-product model: Installed.db written whole and read back, damaged files kept
// aside, the registry and disk scans with their change reports, discovery after an
// installation, removal and the lookups.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AMCloudTestSupport.h"
#include "AMInstalledModel.h"
#include "AMProductDB.h"
#include "AMProductModel.h"
#include "FilePermissions.h"
#include "LogCapture.h"
#include "TestRoot.h"

namespace {

using Record = AMProductDB::t_Product;

std::string InfoPlist(int build) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleVersion</key><string>)") +
         std::to_string(build) + "</string></dict></plist>\n";
}

// A fresh folder below the test root.
std::string Folder(const std::string& name) {
  const std::string path = VelmTest::TestRoot() + "/" + name;
  QDir(QString::fromStdString(path)).removeRecursively();
  EXPECT_TRUE(VelmTest::MakeDirs(path));
  return path;
}

// An application bundle with the build number; its path.
std::string MakeBundle(const std::string& folder, const std::string& name, int build) {
  const std::string bundle = folder + "/" + name + ".app";
  EXPECT_TRUE(VelmTest::WriteFile(bundle + "/Contents/Info.plist", InfoPlist(build)));
  return bundle;
}

Record MakeRecord(const QString& name, int year, const std::string& bundle, int id = 7, int build = 0) {
  Record record;
  record.displayName = name;
  record.version = year;
  record.versionBCD = year * 100;
  record.productId = id;
  record.pluginId = QStringLiteral("com.velm.") + name.toLower().remove(' ');
  record.build = build;
  if (!bundle.empty()) {
    record.bundlePath.setPath(QString::fromStdString(bundle), true);
    record.launchPath.setPath(QString::fromStdString(bundle), true);
  }
  return record;
}

QJsonObject ReadJson(const std::string& path) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(path))).object();
}

class AMInstalledModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AMCloudTest::App();
    fFolder = Folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fRegistry = CoreRef<AMProductDB>::Adopt(new AMProductDB());
    fCatalogue = CoreRef<AMProductModel>::Adopt(new AMProductModel());
    fCatalogue->updateTimer().stop();
    fModel = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel(fRegistry.get(), fCatalogue.get()));
  }
  void TearDown() override {
    fModel = nullptr;
    fCatalogue = nullptr;
    fRegistry = nullptr;
  }
  VelmQtPath FolderPath() const { return VelmQtPath(QString::fromStdString(fFolder), true); }
  std::string DbPath() const { return fFolder + "/Installed.db"; }

  std::string fFolder;
  CoreRef<AMProductDB> fRegistry;
  CoreRef<AMProductModel> fCatalogue;
  CoreRef<AMInstalledModel> fModel;
  LogCapture fLog;
};

// -- Installed.db -----------------------------------------------------------------

TEST_F(AMInstalledModelTest, MissingFileIsCreatedEmptyAndFirstSaveWritesAnEmptyList) {
  ASSERT_FALSE(QFile::exists(QString::fromStdString(DbPath())));
  EXPECT_EQ(fModel->load(FolderPath()), 0);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(DbPath())));
  EXPECT_EQ(VelmTest::ReadFile(DbPath()), "");
  EXPECT_EQ(fModel->count(), 0);
  EXPECT_FALSE(fModel->populated());

  EXPECT_EQ(fModel->save(), 0);
  const QJsonObject document = ReadJson(DbPath());
  EXPECT_EQ(document["version"].toInt(), 1);
  ASSERT_TRUE(document["installed"].isArray());
  EXPECT_TRUE(document["installed"].toArray().isEmpty());
}

TEST_F(AMInstalledModelTest, EntriesSurviveASaveAndALoadFieldByField) {
  const std::string bundle = MakeBundle(fFolder, "Velm Quorvane", 11);
  bool changed = false;
  ASSERT_EQ(fModel->load(FolderPath()), 0);
  EXPECT_EQ(fModel->addProduct(MakeRecord("Velm Quorvane", 2024, bundle), changed), 0);
  EXPECT_TRUE(changed);
  EXPECT_EQ(fModel->addProduct(MakeRecord("Velm Sovenn", 2023, MakeBundle(fFolder, "Velm Sovenn", 5)), changed), 0);
  EXPECT_TRUE(fModel->setInstallDate("velm quorvane", 2024, QDate(2024, 3, 9)));
  ASSERT_EQ(fModel->save(), 0);

  // The file as written.
  const QJsonArray installed = ReadJson(DbPath())["installed"].toArray();
  ASSERT_EQ(installed.size(), 2);
  const QJsonObject first = installed[0].toObject();
  EXPECT_EQ(first["name"].toString(), "Velm Quorvane");
  EXPECT_EQ(first["year"].toInt(), 2024);
  EXPECT_EQ(first["version"].toInt(), 202400);
  EXPECT_EQ(first["build"].toInt(), 11);
  EXPECT_EQ(first["executable_path"].toString(), QString::fromStdString(bundle));
  EXPECT_EQ(first["install_path"].toString(), QString::fromStdString(bundle));
  EXPECT_EQ(first["plugin_id"].toString(), "com.velm.velmquorvane");
  EXPECT_EQ(first["id"].toInt(), 7);
  EXPECT_EQ(first["install_date"].toString(), "2024-03-09");
  EXPECT_EQ(installed[1].toObject()["install_date"].toString(), "");  // invalid date: empty text

  // Read back by another model.
  CoreRef<AMInstalledModel> other = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel(fRegistry.get(), fCatalogue.get()));
  ASSERT_EQ(other->load(FolderPath()), 0);
  const std::vector<CoreRef<AMInstalled>> all = other->getAllCopy();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->name, "Velm Quorvane");
  EXPECT_EQ(all[0]->year, 2024);
  EXPECT_EQ(all[0]->version, 202400);
  EXPECT_EQ(all[0]->build, 11);
  EXPECT_EQ(all[0]->executablePath.path(), QString::fromStdString(bundle));
  EXPECT_FALSE(all[0]->executablePath.isFolder());
  EXPECT_TRUE(all[0]->installPath.isFolder());
  EXPECT_EQ(all[0]->installDate, QDate(2024, 3, 9));
  EXPECT_FALSE(all[0]->present);  // not stored: false until a scan sees it
  EXPECT_TRUE(all[0]->icon.isNull());
  EXPECT_EQ(all[1]->name, "Velm Sovenn");
  EXPECT_FALSE(all[1]->installDate.isValid());
  other = nullptr;
}

TEST_F(AMInstalledModelTest, MissingOrMistypedKeysReadAsEmptyOrZero) {
  ASSERT_TRUE(VelmTest::WriteFile(DbPath(), R"({"version": 1, "installed": [
    {"name": 42, "year": "2024", "build": 3, "install_date": "9 March 2024", "executable_path": ""},
    {}
  ]})"));
  ASSERT_EQ(fModel->load(FolderPath()), 0);
  const std::vector<CoreRef<AMInstalled>> all = fModel->getAllCopy();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->name, "");
  EXPECT_EQ(all[0]->year, 0);
  EXPECT_EQ(all[0]->build, 3);
  EXPECT_FALSE(all[0]->installDate.isValid());
  EXPECT_TRUE(all[0]->executablePath.isEmpty());
  EXPECT_EQ(all[1]->id, 0);
  EXPECT_TRUE(all[1]->pluginId.isEmpty());
}

TEST_F(AMInstalledModelTest, DamagedFileIsKeptAsideAndTheEntriesHeldStay) {
  const char* damaged[] = {
      "{\"version\": 1, \"installed\": [ {\"name\": \"Velm Quor",  // cut off
      "not json at all",
      "[1, 2, 3]",
      "{\"version\": 1, \"installed\": {\"name\": \"Velm Quorvane\"}}",
      "{\"version\": 1}",
  };
  const std::string bundle = MakeBundle(fFolder, "Velm Quorvane", 11);
  for (size_t i = 0; i < std::size(damaged); ++i) {
    const char* text = damaged[i];
    SCOPED_TRACE(text);
    const std::string folder = Folder("damaged-" + std::to_string(i));
    const VelmQtPath folderPath(QString::fromStdString(folder), true);
    const std::string db = folder + "/Installed.db";
    fModel->clear();
    bool changed = false;
    ASSERT_EQ(fModel->addProduct(MakeRecord("Velm Quorvane", 2024, bundle), changed), 0);
    ASSERT_TRUE(VelmTest::WriteFile(db, text));

    fLog.Clear();
    EXPECT_EQ(fModel->load(folderPath), 1006);
    EXPECT_NE(fLog.All().find("Installed.db is damaged"), std::string::npos) << fLog.All();
    EXPECT_EQ(fModel->count(), 1);  // nothing lost in memory

    // The damaged text sits beside, byte for byte; the next save writes a fresh file.
    const QStringList aside = QDir(QString::fromStdString(folder)).entryList({"Installed.db.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(VelmTest::ReadFile(folder + "/" + aside[0].toStdString()), text);
    EXPECT_EQ(fModel->save(), 0);
    EXPECT_EQ(ReadJson(db)["installed"].toArray().size(), 1);
    EXPECT_EQ(VelmTest::ReadFile(folder + "/" + aside[0].toStdString()), text);

    // A second damaged file gets a name of its own.
    ASSERT_TRUE(VelmTest::WriteFile(db, text));
    EXPECT_EQ(fModel->load(folderPath), 1006);
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList({"Installed.db.damaged-*"}, QDir::Files).size(), 2);
  }
}

TEST_F(AMInstalledModelTest, UnopenableFileKeepsTheEntriesAndSaveRefuses) {
  EXPECT_EQ(fModel->save(), 1003);  // before load: no path

  bool changed = false;
  ASSERT_EQ(fModel->addProduct(MakeRecord("Velm Quorvane", 2024, MakeBundle(fFolder, "Velm Quorvane", 1)), changed), 0);
  const VelmQtPath missing(QString::fromStdString(fFolder + "/no/such/folder"), true);
  EXPECT_EQ(fModel->load(missing), 1003);
  EXPECT_EQ(fModel->count(), 1);
  EXPECT_EQ(fModel->save(), 1003);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(fFolder + "/no/such/folder/Installed.db")));
}

TEST_F(AMInstalledModelTest, ReadOnlyFileIsLoadedAndSaveReportsTheFailure) {
  bool changed = false;
  ASSERT_EQ(fModel->load(FolderPath()), 0);
  ASSERT_EQ(fModel->addProduct(MakeRecord("Velm Quorvane", 2024, MakeBundle(fFolder, "Velm Quorvane", 1)), changed), 0);
  ASSERT_EQ(fModel->save(), 0);
  const std::string saved = VelmTest::ReadFile(DbPath());
  ASSERT_EQ(::chmod(DbPath().c_str(), 0444), 0);
  ASSERT_EQ(::chmod(fFolder.c_str(), 0555), 0);
  {
    VelmTest::FilePermissionsApply permissions;
    CoreRef<AMInstalledModel> reader = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel(fRegistry.get(), fCatalogue.get()));
    EXPECT_EQ(reader->load(FolderPath()), 0);
    EXPECT_EQ(reader->count(), 1);
    ASSERT_TRUE(reader->remove("Velm Quorvane", 2024));
    EXPECT_EQ(reader->save(), 1003);
    reader = nullptr;
  }
  ::chmod(fFolder.c_str(), 0755);
  EXPECT_EQ(VelmTest::ReadFile(DbPath()), saved);
}

TEST_F(AMInstalledModelTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  ASSERT_EQ(fModel->load(FolderPath()), 0);
  bool changed = false;
  ASSERT_EQ(fModel->addProduct(MakeRecord("Velm Quorvane", 2024, MakeBundle(fFolder, "Velm Quorvane", 1)), changed), 0);
  ASSERT_EQ(fModel->save(), 0);
  ASSERT_TRUE(fModel->remove("Velm Quorvane", 2024));
  ASSERT_EQ(fModel->save(), 0);
  EXPECT_TRUE(ReadJson(DbPath())["installed"].toArray().isEmpty());
  EXPECT_EQ(QDir(QString::fromStdString(fFolder)).entryList(QDir::Files), QStringList{"Installed.db"});
}

// A kill while Installed.db was replaced leaves the writer's temporary beside it; the next
// load removes those of writers that no longer run, and leaves one a running writer saves
// and every other file.
TEST_F(AMInstalledModelTest, ALoadRemovesTheTemporariesOfInstalledDbThatNoRunningWriterSaves) {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(ended, &status, 0), ended);
  const std::string self = std::to_string(::getpid());
  const std::string gone = std::to_string(ended);
  const struct {
    std::string name;
    bool stays;
  } files[] = {
      {".Installed.db.velm-" + gone + "-1-0badc0de", false},
      {".Installed.db.velm-" + gone + "-7-00000000", false},
      {".Installed.db.velm-" + self + "-2-0badc0de", true},   // this process saves it
      {".Installed.db.velm-" + gone + "-3-0badc0de.x", true},  // not the writer's name
      {".Settings.db.velm-" + gone + "-4-0badc0de", true},     // another file's
      {"Installed.db.velm-" + gone + "-5-0badc0de", true},     // not hidden
  };
  ASSERT_TRUE(VelmTest::MakeDirs(fFolder));
  for (const auto& file : files) ASSERT_TRUE(VelmTest::WriteFile(fFolder + "/" + file.name, "[]"));
  ASSERT_EQ(fModel->load(FolderPath()), 0);
  for (const auto& file : files) {
    EXPECT_EQ(QFileInfo::exists(QString::fromStdString(fFolder + "/" + file.name)), file.stays) << file.name;
  }
}

// -- scan ---------------------------------------------------------------------------

TEST_F(AMInstalledModelTest, RegistryScanAddsInstalledProductsButNeverTheManagerItself) {
  const std::string quorvane = MakeBundle(fFolder, "Velm Quorvane", 40);
  fRegistry->addProduct(MakeRecord("Velm Quorvane", 2024, quorvane, 7, 40));
  fRegistry->addProduct(MakeRecord("Velm App Manager", 2024, MakeBundle(fFolder, "Velm App Manager", 3), 21));
  fRegistry->addProduct(MakeRecord("Velm Sovenn", 2024, ""));                               // no bundle path
  fRegistry->addProduct(MakeRecord("Velm Lumatrix", 2024, fFolder + "/Missing/Velm Lumatrix.app"));  // not on disk
  ASSERT_EQ(fModel->load(FolderPath()), 0);

  QSignalSpy updated(fModel.get(), &AMInstalledModel::modelUpdated);
  EXPECT_EQ(fModel->scan(), 0);
  EXPECT_EQ(updated.count(), 1);
  ASSERT_EQ(fModel->count(), 1);
  CoreRef<AMInstalled> entry = fModel->getEntryCopy("Velm Quorvane", 2024);
  ASSERT_NE(entry.get(), nullptr);
  EXPECT_TRUE(entry->present);
  EXPECT_EQ(entry->build, 40);
  EXPECT_EQ(entry->id, 7);
  EXPECT_EQ(entry->executablePath.path(), QString::fromStdString(quorvane));
  EXPECT_FALSE(fModel->contains("Velm App Manager", 2024));

  // Nothing changed: no signal. A higher build: a signal.
  EXPECT_EQ(fModel->scan(), 0);
  EXPECT_EQ(updated.count(), 1);
  ASSERT_TRUE(VelmTest::WriteFile(quorvane + "/Contents/Info.plist", InfoPlist(41)));
  EXPECT_EQ(fModel->scan(), 0);
  EXPECT_EQ(updated.count(), 2);
  entry = fModel->getEntryCopy("Velm Quorvane", 2024);
  ASSERT_NE(entry.get(), nullptr);
  EXPECT_EQ(entry->build, 41);
}

// The registry is read before an installer puts the bundle in place (no build then); a scan
// once the bundle is there takes the bundle's build, not the registry's stale one.
// A stop that comes while the scan runs (the application quits) ends it before its next
// product: what it judged stands (and is saved), what it had not looked at stays as it was; a
// record whose executable is gone, which a whole scan drops, is kept for the next scan.
TEST_F(AMInstalledModelTest, AStoppedScanLeavesWhatItHasNotLookedAtAsItWas) {
  const struct {
    const char* name;
    int stopAt;  // the product (from 1) before which the stop comes; 0: none
    bool quorvane, sovenn, goneKept;
    int status;
  } cases[] = {
      {"before the first", 1, false, false, true, 1007},
      {"after one registry product", 2, true, false, true, 1007},
      {"before the records", 3, true, true, true, 1007},
      {"after the gone record", 4, true, true, true, 1007},
      {"never", 0, true, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = Folder(std::string("stopped-") + std::to_string(c.stopAt));
    auto registry = CoreRef<AMProductDB>::Adopt(new AMProductDB());
    registry->addProduct(MakeRecord("Velm Quorvane", 2024, MakeBundle(folder, "Velm Quorvane", 40)));
    registry->addProduct(MakeRecord("Velm Sovenn", 2024, MakeBundle(folder, "Velm Sovenn", 50)));
    auto model = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel(registry.get(), fCatalogue.get()));
    ASSERT_TRUE(VelmTest::WriteFile(folder + "/Installed.db", R"({"version":1,"installed":[{"name":"Velm Gone","year":2024,
      "build":3,"executable_path":")" + folder + R"(/Missing/Velm Gone.app"}]})"));
    ASSERT_EQ(model->load(VelmQtPath(QString::fromStdString(folder), true)), 0);
    std::atomic<bool> stop{false};
    int products = 0;
    model->setBeforeProduct([&] {
      if (++products == c.stopAt) stop = true;
    });
    fLog.Clear();
    EXPECT_EQ(model->scan(&stop), c.status);
    EXPECT_EQ(model->contains("Velm Quorvane", 2024), c.quorvane);
    EXPECT_EQ(model->contains("Velm Sovenn", 2024), c.sovenn);
    EXPECT_EQ(model->getEntryCopy("Velm Gone", 2024).get() != nullptr, c.goneKept);
    EXPECT_EQ(model->scans(), 1);
    // Installed.db holds the same.
    std::set<QString> saved;
    for (const QJsonValue& entry : ReadJson(folder + "/Installed.db")["installed"].toArray())
      saved.insert(entry.toObject()["name"].toString());
    EXPECT_EQ(saved.count(QStringLiteral("Velm Quorvane")), c.quorvane ? 1u : 0u);
    EXPECT_EQ(saved.count(QStringLiteral("Velm Sovenn")), c.sovenn ? 1u : 0u);
    EXPECT_EQ(saved.count(QStringLiteral("Velm Gone")), c.goneKept ? 1u : 0u);
    EXPECT_EQ(fLog.All().find("The scan of installed products stopped at the quit") != std::string::npos,
              c.status == 1007)
        << fLog.All();
  }
}

TEST_F(AMInstalledModelTest, AScanTakesTheBuildOfTheBundleNotTheOneTheRegistryReadBeforeItCame) {
  const std::string bundle = fFolder + "/Velm Quorvane.app";
  fRegistry->addProduct(MakeRecord("Velm Quorvane", 2024, bundle, 7, 0));
  ASSERT_EQ(fModel->load(FolderPath()), 0);
  EXPECT_EQ(fModel->scan(), 0);
  EXPECT_EQ(fModel->count(), 0) << "not installed yet";
  MakeBundle(fFolder, "Velm Quorvane", 101);
  EXPECT_EQ(fModel->scan(), 0);
  const CoreRef<AMInstalled> entry = fModel->getEntryCopy("Velm Quorvane", 2024);
  ASSERT_NE(entry.get(), nullptr);
  EXPECT_EQ(entry->build, 101);
}

TEST_F(AMInstalledModelTest, EntryFromTheFileBecomesPresentOnTheFirstScan) {
  const std::string bundle = MakeBundle(fFolder, "Velm Quorvane", 11);
  ASSERT_TRUE(VelmTest::WriteFile(DbPath(), R"({"version":1,"installed":[{"name":"Velm Quorvane","year":2024,
    "version":202400,"build":11,"executable_path":")" + bundle + R"(","install_date":"2024-01-02"}]})"));
  ASSERT_EQ(fModel->load(FolderPath()), 0);
  QSignalSpy updated(fModel.get(), &AMInstalledModel::modelUpdated);
  EXPECT_EQ(fModel->scan(), 0);
  EXPECT_EQ(updated.count(), 1);
  const CoreRef<AMInstalled> entry = fModel->getEntryCopy("Velm Quorvane", 2024);
  ASSERT_NE(entry.get(), nullptr);
  EXPECT_TRUE(entry->present);
  EXPECT_EQ(entry->installDate, QDate(2024, 1, 2));
  EXPECT_EQ(fModel->scan(), 0);
  EXPECT_EQ(updated.count(), 1);
}

// A product gone from the disk is dropped once its finished install state is cleared; while
// its installer or uninstaller runs (the clearer refuses: the installer may have moved the
// bundle away) the entry stays, and Installed.db with it.
TEST_F(AMInstalledModelTest, ProductGoneFromDiskIsDroppedAndItsPendingInstallCleared) {
  for (const bool underWay : {false, true}) {
    SCOPED_TRACE(underWay ? "its work under way" : "no work under way");
    const std::string bundle = MakeBundle(fFolder, "Velm Quorvane", 11);
    bool changed = false;
    fModel->clear();
    ASSERT_EQ(fModel->load(FolderPath()), 0);
    ASSERT_EQ(fModel->addProduct(MakeRecord("Velm Quorvane", 2024, bundle), changed), 0);
    ASSERT_EQ(fModel->addProduct(MakeRecord("Velm Sovenn", 2024, MakeBundle(fFolder, "Velm Sovenn", 2)), changed), 0);
    ASSERT_EQ(fModel->save(), 0);

    VelmAppMgrAPI::t_Product catalogued;
    catalogued.name = "Velm Quorvane";
    catalogued.version = "18.0.0.5";  // the catalogue year 2024
    fCatalogue->loadProducts({catalogued});
    std::vector<QString> cleared;
    std::vector<int> countsSeen;
    // The clearer runs after the model's lock is released, so it may read the model.
    fModel->setInstallStateClearer([&](const QString& name, int year, AMProduct* product) {
      EXPECT_EQ(year, 2024);
      EXPECT_EQ(product->productRecord().name, name);
      cleared.push_back(name);
      countsSeen.push_back(fModel->count());
      return !underWay;
    });

    ASSERT_EQ(fModel->scan(), 0);  // both present
    cleared.clear();
    countsSeen.clear();
    ASSERT_TRUE(QDir(QString::fromStdString(bundle)).removeRecursively());
    QSignalSpy updated(fModel.get(), &AMInstalledModel::modelUpdated);
    EXPECT_EQ(fModel->scan(), 0);
    EXPECT_EQ(updated.count(), underWay ? 0 : 1);
    EXPECT_EQ(fModel->contains("Velm Quorvane", 2024), underWay);
    std::set<QString> names;
    for (const QJsonValue& value : ReadJson(DbPath())["installed"].toArray())
      names.insert(value.toObject()["name"].toString());
    EXPECT_EQ(names.count("Velm Quorvane"), underWay ? 1u : 0u) << "Installed.db follows";
    EXPECT_TRUE(fModel->contains("Velm Sovenn", 2024));
    EXPECT_EQ(cleared, std::vector<QString>{"Velm Quorvane"});
    EXPECT_EQ(countsSeen, std::vector<int>{2}) << "the entry waits for the clearer's answer";
    const CoreRef<AMProduct> product = fCatalogue->productCopy("Velm Quorvane", 2024);
    ASSERT_TRUE(product.get());
    EXPECT_EQ(product->RefCount(), 2);  // the catalogue's and ours: the scan gave its own back
  }
}

// When a product's work ends with its bundle gone (an installer moved the old bundle away and
// failed), the entry says so at once and Installed.db leaves it out as a scan would; the entry
// stays through later scans, its failure with it, until its bundle is back. A product whose
// bundle is there, and one the model does not know, change nothing.
TEST_F(AMInstalledModelTest, WorkThatEndsWithTheBundleGoneMarksItGoneAndInstalledDbFollows) {
  const std::string bundle = MakeBundle(fFolder, "Velm Quorvane", 11);
  const std::string movedAway = fFolder + "/.Velm Quorvane.app.old-4242";
  bool changed = false;
  ASSERT_EQ(fModel->load(FolderPath()), 0);
  ASSERT_EQ(fModel->addProduct(MakeRecord("Velm Quorvane", 2024, bundle), changed), 0);
  ASSERT_EQ(fModel->addProduct(MakeRecord("Velm Sovenn", 2024, MakeBundle(fFolder, "Velm Sovenn", 2)), changed), 0);
  ASSERT_EQ(fModel->save(), 0);
  int cleared = 0;
  fModel->setInstallStateClearer([&](const QString&, int, AMProduct*) { return ++cleared, true; });
  const auto namesInDb = [&] {
    std::set<QString> names;
    for (const QJsonValue& value : ReadJson(DbPath())["installed"].toArray())
      names.insert(value.toObject()["name"].toString());
    return names;
  };
  QSignalSpy updated(fModel.get(), &AMInstalledModel::modelUpdated);

  EXPECT_FALSE(fModel->workEnded("Velm Quorvane", 2024)) << "its bundle is there";
  EXPECT_FALSE(fModel->workEnded("Velm Ambrel", 2024)) << "not known";
  EXPECT_EQ(updated.count(), 0);

  ASSERT_EQ(::rename(bundle.c_str(), movedAway.c_str()), 0);
  EXPECT_TRUE(fModel->workEnded("Velm Quorvane", 2024));
  EXPECT_EQ(updated.count(), 1);
  const CoreRef<AMInstalled> entry = fModel->getEntryCopy("Velm Quorvane", 2024);
  ASSERT_TRUE(entry.get());
  EXPECT_TRUE(entry->gone);
  EXPECT_FALSE(entry->present);
  EXPECT_FALSE(fModel->contains("Velm Quorvane", 2024)) << "no longer installed";
  EXPECT_EQ(fModel->count(), 2) << "kept for its row";
  EXPECT_EQ(namesInDb(), std::set<QString>{"Velm Sovenn"}) << VelmTest::ReadFile(DbPath());
  EXPECT_TRUE(fModel->workEnded("Velm Quorvane", 2024));
  EXPECT_EQ(updated.count(), 1) << "nothing new";

  // A later scan keeps it as it is, and leaves its install state (its failure) alone.
  ASSERT_EQ(fModel->save(), 0);
  EXPECT_EQ(fModel->scan(), 0);
  EXPECT_EQ(cleared, 0);
  ASSERT_TRUE(fModel->getEntryCopy("Velm Quorvane", 2024).get());
  EXPECT_TRUE(fModel->getEntryCopy("Velm Quorvane", 2024)->gone);
  EXPECT_EQ(namesInDb(), std::set<QString>{"Velm Sovenn"});

  // Its bundle back: installed again, and in the file.
  ASSERT_EQ(::rename(movedAway.c_str(), bundle.c_str()), 0);
  EXPECT_EQ(fModel->scan(), 0);
  EXPECT_FALSE(fModel->getEntryCopy("Velm Quorvane", 2024)->gone);
  EXPECT_TRUE(fModel->contains("Velm Quorvane", 2024));
  EXPECT_EQ(namesInDb(), (std::set<QString>{"Velm Quorvane", "Velm Sovenn"}));
}

// After a kill the file may lag the disk: a product installed or removed while nothing could
// save. The scan that finds the difference writes Installed.db at once; one that finds none
// leaves the file as it is.
TEST_F(AMInstalledModelTest, AScanThatChangesTheModelWritesInstalledDbAtOnce) {
  const std::string kept = MakeBundle(fFolder, "Velm Quorvane", 11);
  const std::string gone = fFolder + "/Gone/Velm Sovenn.app";
  const std::string file = R"({"version":1,"installed":[{"name":"Velm Quorvane","year":2024,"version":202400,)"
                           R"("build":11,"executable_path":")" + kept + R"("},{"name":"Velm Sovenn","year":2024,)"
                           R"("version":202400,"build":3,"executable_path":")" + gone + R"("}]})";
  ASSERT_TRUE(VelmTest::WriteFile(DbPath(), file));
  ASSERT_EQ(fModel->load(FolderPath()), 0);
  // Installed meanwhile: the registry has it on disk, the file does not.
  fRegistry->addProduct(MakeRecord("Velm Lumatrix", 2024, MakeBundle(fFolder, "Velm Lumatrix", 5), 9, 5));

  EXPECT_EQ(fModel->scan(), 0);
  std::set<QString> names;
  for (const QJsonValue& value : ReadJson(DbPath())["installed"].toArray()) names.insert(value.toObject()["name"].toString());
  EXPECT_EQ(names, (std::set<QString>{"Velm Quorvane", "Velm Lumatrix"})) << VelmTest::ReadFile(DbPath());

  // Nothing new: the file is not written again.
  const std::string written = "{\"version\": 1, \"installed\": []}\n";
  ASSERT_TRUE(VelmTest::WriteFile(DbPath(), written));
  EXPECT_EQ(fModel->scan(), 0);
  EXPECT_EQ(VelmTest::ReadFile(DbPath()), written);
}

// -- discovery, removal, lookups ---------------------------------------------------------

// What a lookup hands out is a copy the caller alone holds: a later scan does not change it
// (it runs on another thread while the GUI reads), and changing it does not reach the model.
TEST_F(AMInstalledModelTest, LookupsHandOutCopiesThatScansAndChangesNeverTouch) {
  const std::string quorvane = MakeBundle(fFolder, "Velm Quorvane", 11);
  fRegistry->addProduct(MakeRecord("Velm Quorvane", 2024, quorvane, 7, 11));
  fRegistry->addProduct(MakeRecord("Velm Sovenn", 2023, MakeBundle(fFolder, "Velm Sovenn", 5), 8, 5));
  ASSERT_EQ(fModel->scan(), 0);
  ASSERT_TRUE(fModel->setInstallDate("Velm Quorvane", 2024, QDate(2024, 3, 9)));

  VelmAppMgrAPI::t_Product record;
  record.name = "Velm Quorvane";
  CoreRef<AMProduct> product = CoreRef<AMProduct>::Adopt(new AMProduct(record));
  product->year = 2024;
  const std::vector<CoreRef<AMInstalled>> all = fModel->getAllCopy();
  ASSERT_EQ(all.size(), 2u);
  const std::vector<CoreRef<AMInstalled>> held = {fModel->getEntryCopy("velm quorvane", 2024),
                                                  fModel->getDataCopy(product.get()), all[0]};
  for (const CoreRef<AMInstalled>& copy : held) {
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->RefCount(), copy.get() == all[0].get() ? 2 : 1) << "held by this test alone";
    EXPECT_EQ(AMInstalledModel::toJson(*copy.get()), AMInstalledModel::toJson(*all[0].get()));
    EXPECT_TRUE(copy->present);
    EXPECT_EQ(copy->build, 11);
  }
  EXPECT_NE(held[0].get(), held[1].get());
  EXPECT_NE(held[0].get(), held[2].get());
  EXPECT_EQ(all[1]->name, "Velm Sovenn");

  // A higher build on disk: the scan changes the model's entry, not the copies out.
  ASSERT_TRUE(VelmTest::WriteFile(quorvane + "/Contents/Info.plist", InfoPlist(12)));
  ASSERT_EQ(fModel->scan(), 0);
  for (const CoreRef<AMInstalled>& copy : held) EXPECT_EQ(copy->build, 11);
  EXPECT_EQ(fModel->getEntryCopy("Velm Quorvane", 2024)->build, 12);

  // A copy changed by its holder leaves the model as it was.
  held[0]->build = 99;
  held[0]->installDate = QDate();
  held[0]->present = false;
  const CoreRef<AMInstalled> fresh = fModel->getEntryCopy("Velm Quorvane", 2024);
  ASSERT_NE(fresh.get(), nullptr);
  EXPECT_EQ(fresh->build, 12);
  EXPECT_EQ(fresh->installDate, QDate(2024, 3, 9));
  EXPECT_TRUE(fresh->present);
  product = nullptr;
}

TEST_F(AMInstalledModelTest, DiscoverAddsAConfirmedInstallation) {
  struct Case {
    const char* name;
    int year;
    bool found;
  } cases[] = {
      {"velm quorvane", 2024, true},    // name without regard to case
      {"Velm Quorvane", 2023, false},   // another year
      {"Velm App Manager", 0, true},    // year 0: any version; the manager itself too
      {"Velm Lumatrix", 2024, false},   // registered, not on disk
      {"Velm Nothing", 0, false},
  };
  fRegistry->addProduct(MakeRecord("Velm Quorvane", 2024, MakeBundle(fFolder, "Velm Quorvane", 9)));
  fRegistry->addProduct(MakeRecord("Velm App Manager", 2025, MakeBundle(fFolder, "Velm App Manager", 3), 21));
  fRegistry->addProduct(MakeRecord("Velm Lumatrix", 2024, fFolder + "/Missing/Velm Lumatrix.app"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fModel->clear();
    QSignalSpy updated(fModel.get(), &AMInstalledModel::modelUpdated);
    bool found = !c.found;
    EXPECT_EQ(fModel->discover(c.name, c.year, found), 0);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(fModel->count(), c.found ? 1 : 0);
    EXPECT_EQ(updated.count(), c.found ? 1 : 0);
  }
  fModel->clear();
  bool found = false;
  EXPECT_EQ(fModel->discover("Velm App Manager", 0, found), 0);
  const CoreRef<AMInstalled> manager = fModel->getEntryCopy("Velm App Manager", 2025);
  ASSERT_NE(manager.get(), nullptr);
  EXPECT_EQ(manager->build, 3);
  EXPECT_EQ(manager->id, 21);
  EXPECT_EQ(manager->version, 202500);
  EXPECT_TRUE(manager->present);
  EXPECT_FALSE(manager->installDate.isValid());

  // Found again with the same build: nothing changes.
  QSignalSpy updated(fModel.get(), &AMInstalledModel::modelUpdated);
  EXPECT_EQ(fModel->discover("Velm App Manager", 0, found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(updated.count(), 0);
  EXPECT_EQ(fModel->count(), 1);
}

TEST_F(AMInstalledModelTest, RemoveLookupsAndExecutablePath) {
  const std::string bundle = MakeBundle(fFolder, "Velm Quorvane", 9);
  fRegistry->addProduct(MakeRecord("Velm Quorvane", 2024, bundle));
  bool changed = false;
  ASSERT_EQ(fModel->addProduct(MakeRecord("Velm Quorvane", 2024, bundle), changed), 0);

  VelmAppMgrAPI::t_Product record;
  record.name = "VELM QUORVANE";
  CoreRef<AMProduct> product = CoreRef<AMProduct>::Adopt(new AMProduct(record));
  product->year = 2024;
  EXPECT_TRUE(fModel->contains(product.get()));
  const CoreRef<AMInstalled> data = fModel->getDataCopy(product.get());
  ASSERT_NE(data.get(), nullptr);
  EXPECT_EQ(data->RefCount(), 1);  // a copy: the caller's alone
  EXPECT_EQ(data->name, "Velm Quorvane");
  VelmQtPath executable;
  EXPECT_TRUE(fModel->getExecutablePath(product.get(), executable));
  EXPECT_EQ(executable.path(), QString::fromStdString(bundle));

  QSignalSpy updated(fModel.get(), &AMInstalledModel::modelUpdated);
  EXPECT_FALSE(fModel->remove("Velm Quorvane", 2023));
  EXPECT_EQ(updated.count(), 0);
  EXPECT_TRUE(fModel->remove("velm quorvane", 2024));
  EXPECT_EQ(updated.count(), 1);
  EXPECT_FALSE(fModel->contains(product.get()));
  EXPECT_EQ(fModel->getDataCopy(product.get()).get(), nullptr);
  EXPECT_EQ(data->RefCount(), 1);
  EXPECT_EQ(data->name, "Velm Quorvane");  // the removal leaves the copy as it was

  ASSERT_TRUE(QDir(QString::fromStdString(bundle)).removeRecursively());
  EXPECT_FALSE(fModel->getExecutablePath(product.get(), executable));
  product = nullptr;
}

}  // namespace
