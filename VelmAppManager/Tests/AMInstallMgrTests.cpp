// The install manager against the mock cloud service with real fake products, without a
// window: the road of an installation, an update and an uninstallation; the manager's own
// entry; the table of faults; the installed-product scan racing uninstalls; shut-down.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThreadPool>
#include <QTimer>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <climits>
#include <memory>
#include <tuple>
#include <optional>

#include "AMApplication.h"
#include "AMInstallEngineTestSupport.h"
#include "AMMainWindow.h"
#include "AMUpdateMgr.h"
#include "AMInstalled.h"
#include "FilePermissions.h"
#include "ResidentMemory.h"
#include "TestHttpServer.h"
#include "UnansweredPeer.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmProcess.h"

namespace {

using AMInstallTest::InstallEngineTest;
using AMInstallTest::WaitUntil;
using Mgr = AMInstallMgr;
using AMInstallTest::State;

constexpr char kQuorvane[] = "Velm Quorvane 2024";

// The states of an installation from the start: the start state is told by the log (the
// thread may move the record on before a reader sees it), the others by progress.
const std::vector<int> kInstallRoad = {6, 7, 8, 9, 10, 11};

std::vector<QString> Names(const std::vector<CoreRef<AMProduct>>& products) {
  std::vector<QString> names;
  for (const CoreRef<AMProduct>& product : products) names.push_back(product->productRecord().name);
  return names;
}

// The updates as the Updates list sees them, with the running program's build given.
std::vector<QString> Updates(int runningBuild) {
  return Names(AMUpdateMgr::createUpdatableList(nullptr, nullptr, runningBuild));
}

QJsonObject InstalledDbEntry(const QString& file, const QString& name) {
  QFile db(file);
  if (!db.open(QIODevice::ReadOnly)) return {};
  for (const QJsonValue& value : QJsonDocument::fromJson(db.readAll()).object()["installed"].toArray()) {
    if (value.toObject()["name"].toString() == name) return value.toObject();
  }
  return {};
}

class AMInstallRoad : public InstallEngineTest {
 protected:
  void SetUp() override {
    InstallEngineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadCatalogue(MainCatalogue()));
    // The window writes Installed.db when an installation completes.
    fSave = QObject::connect(Mgr(), &AMInstallMgr::installComplete, Installed(), [] { Installed()->save(); });
  }
  void TearDown() override {
    QObject::disconnect(fSave);
    InstallEngineTest::TearDown();
  }
  QMetaObject::Connection fSave;
};

TEST_F(AMInstallRoad, InstallUpdateUninstallAndInstallAgain) {
  AMProduct* product = Product(kQuorvane);
  ASSERT_NE(product, nullptr);
  const int build = AMProductModel::getBuildFromProduct(product->productRecord());
  // Slow enough that the download reports its progress more than once.
  ASSERT_TRUE(Mock()->SetRate(16 * 1024));

  // -- install
  EXPECT_EQ(Install(product), Mgr::kInstallDone);
  EXPECT_EQ(States(product), kInstallRoad);
  EXPECT_NE(fLog.All().find("Starting install for Velm Quorvane 2024."), std::string::npos);
  std::vector<double> percents;
  for (const auto& step : Steps(product)) {
    if (step.state == Mgr::kInstallDownload && step.percent > 0) percents.push_back(step.percent);
  }
  ASSERT_GE(percents.size(), 2u) << "the download percent is reported while it rises";
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_LT(percents.front(), percents.back());
  EXPECT_LE(percents.back(), 100.0);
  ASSERT_TRUE(Mock()->SetRate(0));

  const QString bundle = LaunchPath(product, 2024);
  EXPECT_EQ(bundle, AMInstallTest::Applications() + "/Velm Quorvane 2024/Velm Quorvane 2024.app");
  EXPECT_TRUE(QFileInfo(bundle + "/Contents/Info.plist").isFile());
  EXPECT_TRUE(QFileInfo(AMInstallTest::SharedVelm() + "/Remove Velm Quorvane 2024.app").isDir());
  QJsonObject saved;
  EXPECT_TRUE(WaitUntil([&] {
    saved = InstalledDbEntry(Installed()->filePath().platformSpecificPath(), kQuorvane);
    return !saved.isEmpty();
  })) << "the completion signal had the window write Installed.db";
  EXPECT_EQ(saved["install_date"].toString(), QDate::currentDate().toString(Qt::ISODate));
  EXPECT_EQ(saved["build"].toInt(), build);
  EXPECT_EQ(saved["executable_path"].toString(), bundle);
  EXPECT_FALSE(QFileInfo::exists(CacheFile(product))) << "the cached installer is removed";
  EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(CacheFile(product) + ".temp"); }))
      << "and the folder it was unpacked into, just after the install was recorded";
  EXPECT_TRUE(Updates(1).empty());
  struct stat markers {};
  ASSERT_EQ(::stat((fFolder.path() + "/Running Installs").toUtf8().constData(), &markers), 0);
  EXPECT_EQ(markers.st_mode & 0777, 0700u) << "the installers' markers and error output are the user's alone";

  // -- the product runs; the mock publishes a newer build, which is an update
  const qint64 running = Launch(product, 2024);
  ASSERT_GT(running, 0);
  std::string version;
  ASSERT_TRUE(Mock()->Publish(kQuorvane, 0, &version));
  EXPECT_EQ(version, "18.1.0." + std::to_string(build + 1));
  ASSERT_TRUE(FetchCatalogue(false));
  EXPECT_EQ(Updates(1), (std::vector<QString>{kQuorvane}));
  EXPECT_EQ(Updates(0), (std::vector<QString>{kQuorvane, "Velm Application Manager"}))
      << "the manager's own entry comes last, when its build is above the running one";
  EXPECT_EQ(Names(AMUpdateMgr::createUpdatableList()), Updates(VelmProcessGetBuildNumber()));

  // -- the update asks the running product to quit, then installs the newer build
  ClearSteps();
  EXPECT_EQ(Install(product), Mgr::kInstallDone);
  EXPECT_EQ(States(product), kInstallRoad);
  EXPECT_NE(fLog.All().find("Resetting state for Velm Quorvane 2024."), std::string::npos);
  EXPECT_TRUE(Ended(running)) << "the quit request ended the product";
  const CoreRef<AMInstalled> entry = Installed()->getEntryCopy(kQuorvane, 2024);
  ASSERT_NE(entry.get(), nullptr);
  EXPECT_EQ(entry->build, build + 1);
  EXPECT_TRUE(Updates(1).empty());

  // -- uninstall while the product runs
  const qint64 again = Launch(product, 2024);
  ASSERT_GT(again, 0);
  int uninstalled = 0;
  QObject counting;  // ends the connection with the test; the manager outlives it
  QObject::connect(Mgr(), &AMInstallMgr::uninstallComplete, &counting,
                   [&](AMProduct* p) { uninstalled += p == product; }, Qt::DirectConnection);
  EXPECT_EQ(Uninstall(product), Mgr::kInstallDone);
  EXPECT_EQ(uninstalled, 1);
  EXPECT_TRUE(Ended(again)) << "the product was asked to quit first";
  EXPECT_FALSE(QFileInfo::exists(bundle));
  EXPECT_FALSE(Installed()->contains(kQuorvane, 2024));

  // -- and installing it again in the same run works
  EXPECT_EQ(Install(product), Mgr::kInstallDone);
  EXPECT_TRUE(QFileInfo(bundle).isDir());
  EXPECT_TRUE(Installed()->contains(kQuorvane, 2024));
}

// The catalogue with every entry made anew (as after a sign-out and sign-in, or a Refresh),
// the product's name spelt as given.
void ReplaceCatalogue(const char* name, const QString& spelling) {
  std::vector<VelmAppMgrAPI::t_Product> records;
  for (const CoreRef<AMProduct>& entry : AMProductModel::sharedInstance()->productsCopy()) {
    records.push_back(entry->productRecord());
    if (records.back().name == QString::fromUtf8(name)) records.back().name = spelling;
  }
  AMProductModel::sharedInstance()->clear();
  AMProductModel::sharedInstance()->loadProducts(records);
}

// One product has one record whatever catalogue entry names it: the entry of a new
// catalogue, in any letter case, finds the download an older entry started, cannot start
// a second installation or an uninstallation beside it, and cancels it.
TEST_F(AMInstallRoad, AnEntryOfANewCatalogueFindsTheRunningInstallOfItsProduct) {
  AMProduct* first = Product(kQuorvane);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Mock()->SetFault("files", R"({"kind":"stall"})"));
  AMDownloadMgr::sharedInstance()->setStallTimeoutMs(AMDownloadMgr::kStallTimeoutMs);
  ASSERT_EQ(Mgr()->startInstall(first, {}), 0);
  ASSERT_TRUE(WaitForState(first, Mgr::kInstallDownload));
  for (const QString& spelling : {QString::fromUtf8(kQuorvane), QString::fromUtf8(kQuorvane).toUpper()}) {
    SCOPED_TRACE(spelling.toStdString());
    ReplaceCatalogue(kQuorvane, spelling);
    AMProduct* entry = Product(kQuorvane);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry, first);
    ASSERT_EQ(entry->productRecord().name, spelling);
    EXPECT_EQ(StateOf(entry), Mgr::kInstallDownload);
    EXPECT_EQ(Mgr()->startInstall(entry, {}), 1003);
    EXPECT_EQ(Mgr()->uninstall(entry), 1003);
    EXPECT_EQ(StateOf(first), Mgr::kInstallDownload);
  }
  AMProduct* last = Product(kQuorvane);
  ASSERT_EQ(Mgr()->cancelInstall(last), 0);
  EXPECT_EQ(StateOf(first), Mgr::kInstallCancelled);
  EXPECT_EQ(StateOf(last), Mgr::kInstallCancelled);
  Mgr()->clearState(first);
}

// A catalogue that spells an installed product in other letter case uninstalls it: the
// uninstaller is the one named as the registry spells the product.
TEST_F(AMInstallRoad, ACatalogueInOtherLetterCaseUninstallsTheInstalledProduct) {
  AMProduct* product = Product(kQuorvane);
  ASSERT_NE(product, nullptr);
  ASSERT_EQ(Install(product), Mgr::kInstallDone);
  const QString bundle = LaunchPath(product, 2024);
  ASSERT_TRUE(QFileInfo(bundle).isDir());
  const QString spellings[] = {QString::fromUtf8(kQuorvane).toUpper(), QString::fromUtf8(kQuorvane).toLower()};
  ReplaceCatalogue(kQuorvane, spellings[0]);
  AMProduct* shouting = Product(kQuorvane);
  ASSERT_NE(shouting, nullptr);
  ASSERT_EQ(shouting->productRecord().name, spellings[0]);
  // The record keeps the entry that first started it, and its reports name that entry.
  const auto run = [&](AMProduct* entry, bool install, int* error) {
    EXPECT_EQ(install ? Mgr()->startInstall(entry, {}) : Mgr()->uninstall(entry), 0);
    WaitForState(entry, Mgr::kInstallDone);
    WaitForLastStep(product);
    return StateOf(entry, error);
  };
  int error = 0;
  EXPECT_EQ(run(shouting, false, &error), Mgr::kInstallDone) << error << "\n" << fLog.All();
  EXPECT_FALSE(QFileInfo::exists(bundle));
  EXPECT_FALSE(Installed()->contains(kQuorvane, 2024));
  EXPECT_EQ(fLog.All().find("is missing"), std::string::npos) << fLog.All();
  // And installed again from the other spelling, the uninstaller is found again.
  ReplaceCatalogue(kQuorvane, spellings[1]);
  AMProduct* quiet = Product(kQuorvane);
  ASSERT_NE(quiet, nullptr);
  ASSERT_EQ(run(quiet, true, &error), Mgr::kInstallDone) << error;
  EXPECT_EQ(run(quiet, false, &error), Mgr::kInstallDone) << error;
}

TEST_F(AMInstallRoad, ManagersOwnEntryIsNeverAskedToQuitAndIsConfirmedWithYearZero) {
  AMProduct* manager = Manager();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->isAppManager);
  EXPECT_EQ(Install(manager), Mgr::kInstallDone);
  // Installed where the registry launches the manager, though the catalogue year differs.
  const QString bundle = LaunchPath(manager, 0);
  EXPECT_TRUE(QFileInfo(bundle + "/Contents/Info.plist").isFile()) << bundle.toStdString();
  EXPECT_TRUE(Installed()->contains(QStringLiteral("Velm Application Manager"), 2024));

  // A running copy is left alone while its newer build is installed.
  const qint64 running = Launch(manager, 0);
  ASSERT_GT(running, 0);
  ASSERT_TRUE(Mock()->Publish("Velm Application Manager", 7));
  ASSERT_TRUE(FetchCatalogue(false));
  EXPECT_EQ(Updates(6), (std::vector<QString>{"Velm Application Manager"}));
  EXPECT_TRUE(Updates(7).empty()) << "listed only when the catalogue build is above the running one";
  int launched = 0;
  QObject counting;  // ends the connection with the test; the manager outlives it
  QObject::connect(Mgr(), &AMInstallMgr::installerLaunched, &counting, [&](AMProduct* p) { launched += p == manager; },
                   Qt::DirectConnection);
  ClearSteps();
  EXPECT_EQ(Install(manager), Mgr::kInstallDone);
  EXPECT_EQ(launched, 1);
  EXPECT_TRUE(AMInstaller::isInstallerRunning(running)) << "no quit request went to the manager";
}

// Bytes of the files under folder.
qint64 FolderBytes(const QString& folder) {
  qint64 bytes = 0;
  QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (walk.hasNext()) bytes += QFileInfo(walk.next()).size();
  return bytes;
}

// The pid of a process that has ended (and been reaped).
qint64 EndedPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child ? child : 0;
}

// The name the whole-file writer of process pid gives its temporary of a cache entry.
QString SaveInProgress(const QString& key, qint64 pid, int serial) {
  return QStringLiteral(".%1.velm-%2-%3-0badc0de").arg(key).arg(pid).arg(serial);
}

// The same with its writer's start (0: this process's) and this boot, as it names it now.
QString SaveInProgressSince(const QString& key, qint64 pid, quint64 start, int serial) {
  return QStringLiteral(".%1.velm-%2-%3-%4-%5-0badc0de")
      .arg(key)
      .arg(pid)
      .arg(start ? start : VelmProcessGetStartTime(static_cast<pid_t>(pid)))
      .arg(QString::fromLatin1(VelmProcessGetBootTag()))
      .arg(serial);
}

// A catalogue record's installer key as an earlier run named it: version and file name.
QString EarlierKey(const VelmAppMgrAPI::t_Product& record) {
  QString version = record.version;
  version.replace(u'.', u'_');
  const QString& url = record.downloads.macUrl;
  return version + u'_' + url.mid(url.lastIndexOf(u'/') + 1);
}

bool Fill(const QString& file, qint64 bytes) {
  return QDir().mkpath(QFileInfo(file).path()) &&
         VelmTest::WriteFile(file.toStdString(), std::string(static_cast<size_t>(bytes), 'x'));
}

TEST_F(AMInstallRoad, StartUpGivesBackTheSpaceOfWorkThatIsOver) {
  AMProduct* installed = Product(kQuorvane);
  AMProduct* notInstalled = Product("Velm Jastrone 2024");
  AMProduct* mismatching = Product("Velm Lumatrix 2024");
  ASSERT_NE(installed, nullptr);
  ASSERT_NE(notInstalled, nullptr);
  ASSERT_NE(mismatching, nullptr);
  ASSERT_EQ(Install(installed), Mgr::kInstallDone);
  const QString cache = AMCache::sharedInstance()->folder().platformSpecificPath();
  // The catalogue's icons have landed in their own folder, which the sweep leaves alone.
  const QString iconFolder = AMIconCache::sharedInstance()->folder().platformSpecificPath();
  QStringList icons;
  for (const CoreRef<AMProduct>& product : AMProductModel::sharedInstance()->productsCopy()) {
    const QString url = product->productRecord().iconUrl;
    if (!url.isEmpty()) icons << iconFolder + u'/' + QString::fromLatin1(AMUtils::createAssetKey(url));
  }
  ASSERT_FALSE(icons.isEmpty());
  ASSERT_TRUE(WaitUntil([&] { return std::all_of(icons.begin(), icons.end(), [](const QString& f) { return QFileInfo::exists(f); }); }));

  // What a kill during the cleanup, failed unpacks and earlier catalogues leave behind,
  // beside what stays.
  constexpr qint64 kMiB = 1024 * 1024;
  const qint64 pastItsSize =
      Mgr::maxInstallerBytes(mismatching->productRecord()) + 1;
  const QString retiredIcon = QString::fromLatin1(AMUtils::createAssetKey("https://127.0.0.1:1/files/icons/retired.png"));
  const QString iconKey = QFileInfo(icons.first()).fileName();
  const qint64 ended = EndedPid();
  ASSERT_GT(ended, 0);
  struct {
    QString file;
    qint64 bytes;
    bool stays;
  } entries[] = {
      {CacheFile(installed), 3 * kMiB, false},  // the installer of the build that is installed
      {CacheFile(installed) + ".temp/Setup/Installer.app/Contents/MacOS/Installer", 2 * kMiB, false},
      {CacheFile(notInstalled) + ".temp/Partial.app/Contents/Resources/part", kMiB, false},
      {CacheFile(notInstalled), 0, true},  // the next try needs no download (the served file)
      {CacheFile(mismatching), pastItsSize, false},  // a listed build's, whose size no longer fits
      {cache + "/18_1_3_103_jastrone-2024.zip", kMiB, false},  // an older build, never installed
      {cache + "/18_1_0_7_retired-2024.zip", kMiB, false},     // a product the catalogue no longer lists
      {cache + "/18_1_0_7_retired-2024.zip.temp/Retired.app/x", kMiB, false},
      {cache + u'/' + retiredIcon, 4096, false},               // an icon no entry names
      {cache + u'/' + QFileInfo(icons.first()).fileName(), 4096, false},  // one an earlier version kept here
      // An icon being saved by this process stays; one a killed run was saving goes.
      {cache + u'/' + SaveInProgress(iconKey, ::getpid(), 1), 4096, true},
      {cache + u'/' + SaveInProgress(iconKey, ended, 2), 4096, false},
      {cache + u'/' + SaveInProgressSince(iconKey, ::getpid(), 0, 4), 4096, true},
      // An earlier process that had this pid.
      {cache + u'/' + SaveInProgressSince(iconKey, ::getpid(), VelmProcessGetStartTime(::getpid()) - 1, 5), 4096, false},
      {cache + u'/' + SaveInProgress(CacheFile(notInstalled).section(u'/', -1), ended, 3), kMiB, false},
      // The installer of a listed build under an earlier run's key.
      {cache + u'/' + EarlierKey(notInstalled->productRecord()), kMiB, false},
  };
  qint64 freed = 0;
  for (const auto& entry : entries) {
    if (entry.bytes == 0) {
      const std::string served = VelmTest::TestRoot() + "/mock-cloud/files" + InstallerPathOf(notInstalled).substr(6);
      ASSERT_TRUE(QFile::copy(QString::fromStdString(served), entry.file)) << served;
      continue;
    }
    ASSERT_TRUE(Fill(entry.file, entry.bytes)) << entry.file.toStdString();
    if (!entry.stays) freed += entry.bytes;
  }
  const qint64 before = FolderBytes(cache);

  AMInstallMgr engine;  // a second start of the engine, with the catalogue loaded
  engine.setIdleWaitMs(50);
  ASSERT_EQ(engine.initialize(fFolder), 0);
  EXPECT_TRUE(WaitUntil([&] { return FolderBytes(cache) == before - freed; }))
      << FolderBytes(cache) << " bytes, expected " << before - freed;
  for (const auto& entry : entries) EXPECT_EQ(QFileInfo::exists(entry.file), entry.stays) << entry.file.toStdString();
  for (const QString& icon : icons) EXPECT_TRUE(QFileInfo::exists(icon)) << icon.toStdString();
  EXPECT_FALSE(QFileInfo::exists(CacheFile(installed) + ".temp"));
  EXPECT_FALSE(QFileInfo::exists(CacheFile(notInstalled) + ".temp"));
  EXPECT_FALSE(QFileInfo::exists(cache + "/18_1_0_7_retired-2024.zip.temp"));
  EXPECT_EQ(engine.cleanCache(), 0) << "nothing more to give back";
  engine.shutdown();

  // Work under way keeps its installer's unpack folder and a save in progress.
  AMProduct* downloading = Product("Velm Sovenn 2024");
  ASSERT_NE(downloading, nullptr);
  ASSERT_TRUE(Mock()->SetRate(4096));
  ASSERT_TRUE(Mock()->ClearRequests());
  ASSERT_EQ(Mgr()->startInstall(downloading, {}), 0);
  ASSERT_TRUE(Mock()->WaitForRequests(1, 30));
  const QString busy[] = {CacheFile(downloading) + ".temp/Setup.app/x", CacheFile(downloading) + ".Ab12Cd"};
  for (const QString& file : busy) ASSERT_TRUE(Fill(file, 4096)) << file.toStdString();
  ASSERT_TRUE(Fill(cache + "/18_1_2_102_sovenn-2024.zip", 4096));
  // The download writes the installer to a temporary beside its file as it arrives.
  const auto downloadTemporaries = [&] {
    return QDir(cache).entryList({"." + QFileInfo(CacheFile(downloading)).fileName() + ".*.unchecked.velm-*"},
                                 QDir::Files | QDir::Hidden);
  };
  EXPECT_EQ(downloadTemporaries().size(), 1);
  EXPECT_EQ(Mgr()->cleanCache(), 1) << "only the older build's installer";
  for (const QString& file : busy) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  EXPECT_EQ(downloadTemporaries().size(), 1) << "the download's temporary stays while it runs";
  ASSERT_EQ(Mgr()->cancelInstall(downloading), 0);
  ASSERT_TRUE(Mock()->SetRate(0));
  EXPECT_TRUE(WaitUntil([&] { return downloadTemporaries().isEmpty(); })) << "the cancelled download removes it";
  EXPECT_EQ(Mgr()->cleanCache(), 2) << "once the work is over, they go";
  for (const QString& file : busy) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

// The start sweep judges a needed installer by its size alone, so no install waits for it
// to read them all; the MD5 is checked when the installer is used, and a file of the right
// size with the wrong bytes is then replaced by a fresh download.
TEST_F(AMInstallRoad, TheStartKeepsAnInstallerOfTheRightSizeAndTheInstallChecksItsMd5) {
  AMProduct* product = Product("Velm Jastrone 2024");
  ASSERT_NE(product, nullptr);
  const VelmAppMgrAPI::t_Product record = product->productRecord();
  ASSERT_GT(record.downloads.macSize, 0);
  ASSERT_TRUE(Fill(CacheFile(product), record.downloads.macSize));  // the size, not the bytes
  EXPECT_EQ(Mgr()->cleanCache(), 0);
  EXPECT_TRUE(QFileInfo::exists(CacheFile(product)));

  ASSERT_TRUE(Mock()->ClearRequests());
  EXPECT_EQ(Install(product), Mgr::kInstallDone);
  EXPECT_EQ(RequestsFor(InstallerPathOf(product)), 1u) << "downloaded afresh after the MD5 check";
  EXPECT_NE(fLog.All().find("Download Velm Jastrone 2024 failed MD5 hash check."), std::string::npos);
}

// The engine over the mock's catalogue of faulty products.
class FaultCatalogueTest : public InstallEngineTest {
 protected:
  void SetUp() override {
    InstallEngineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadCatalogue(VelmTest::MockCloudServer::FaultCatalogueFile()));
  }
  // Serves the fault catalogue with the product at build, its installer made with the fake
  // product's fault switch (null: a sound one), and loads it over the catalogue model.
  static bool ServeUpdate(AMProduct* product, int build, const char* fault) {
    const std::string catalogue = VelmTest::MockCloudServer::CatalogueWithBuild(
        VelmTest::ReadFile(VelmTest::MockCloudServer::FaultCatalogueFile()), product->productRecord().name, build, fault);
    return !catalogue.empty() && Mock()->SetCatalogue(catalogue) && FetchCatalogue(false);
  }
};

// -- faults ------------------------------------------------------------------------

// How a fault case drives the manager.
enum class Drive {
  kInstall,                     // install once
  kUpdate,                      // install, then an update whose installer has the fault switch
  kUninstallReadOnly,           // install, then uninstall while the products folder is read-only
  kInstallReadOnly,             // install into a read-only products folder
  kCacheReadOnly,               // install while the cache folder is gone and the data folder read-only
  kServerStopped,               // install from a server that has stopped
  kNoConnection,                // install from an address that never answers a connection
  kDiskFull,                    // install in a child process whose files may not grow
  kCancel,                      // cancel while downloading
  kUpdateRunning,               // install, run the product, install again
  kUninstall,                   // install, then uninstall
  kUninstallWithoutUninstaller,  // install, remove the uninstaller, uninstall
  kMarkersReadOnly,              // install while the folder of running installers' markers is read-only
  kUninstallMarkersReadOnly      // install, then uninstall while that folder is read-only
};

struct FaultCase {
  const char* name;
  const char* product;  // an entry of the fault catalogue
  const char* fault;    // a fault of the mock on the product's installer, or null
  Drive drive;
  int state;
  int error;
  size_t downloads;     // requests for the installer, when checked
  const char* reason = "";        // the failure's words hold this ("" for none)
  const char* installerFault = nullptr;  // the fake product's switch of an update's installer
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

constexpr char kChildVariable[] = "VELM_INSTALL_FAULT_CHILD";
constexpr rlim_t kChildFileLimit = 16 * 1024;  // below the size of every installer

// Runs this very test in a child process with the variable set; true when it passed there.
// With fileModes the child (and what it starts) lacks the capabilities that let root pass
// file modes, so a read-only folder binds it.
bool PassesInChildProcess(bool fileModes) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kChildVariable, "1");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  QStringList arguments{QCoreApplication::applicationFilePath(),
                        QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())};
  if (fileModes) {
    arguments.prepend(QStringLiteral("--"));
    arguments.prepend(QStringLiteral("--bounding-set=-dac_override,-dac_read_search,-fowner"));
    child.start(QStringLiteral("setpriv"), arguments);
  } else {
    const QString program = arguments.takeFirst();
    child.start(program, arguments);
  }
  const bool ended = child.waitForFinished(AMCloudTest::kWaitMs * 2);
  const QByteArray output = child.readAll();
  EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) << output.toStdString();
  return ended && child.exitCode() == 0 && output.contains("[  PASSED  ] 1 test");
}

class AMInstallFaults : public FaultCatalogueTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  static bool PassesInChild(bool fileModes = false) { return PassesInChildProcess(fileModes); }
};

TEST_P(AMInstallFaults, EndsInItsStateWithItsError) {
  const FaultCase& c = GetParam();
  if (c.drive == Drive::kDiskFull && !std::getenv(kChildVariable)) {
    EXPECT_TRUE(PassesInChild());
    return;
  }
  if ((c.drive == Drive::kUninstallReadOnly || c.drive == Drive::kInstallReadOnly ||
       c.drive == Drive::kCacheReadOnly || c.drive == Drive::kMarkersReadOnly ||
       c.drive == Drive::kUninstallMarkersReadOnly) &&
      !std::getenv(kChildVariable)) {
    EXPECT_TRUE(PassesInChild(true));
    return;
  }
  AMProduct* product = Product(c.product);
  ASSERT_NE(product, nullptr);
  const std::string installer = InstallerPathOf(product);
  if (c.fault) {
    QJsonObject fault = QJsonDocument::fromJson(c.fault).object();
    fault["path"] = QString::fromStdString(installer);
    ASSERT_TRUE(Mock()->SetFault("files", QJsonDocument(fault).toJson(QJsonDocument::Compact).toStdString()));
  }
  ASSERT_TRUE(Mock()->ClearRequests());

  int error = -1;
  State state = Mgr::kInstallNone;
  std::optional<std::string> caught;  // the reason, for drives that go on past the failure
  switch (c.drive) {
    case Drive::kInstall:
      state = Install(product, 10000, &error);
      break;
    case Drive::kServerStopped:
    case Drive::kNoConnection: {
      VelmTest::HttpTestServer stopped;
      std::optional<VelmTest::UnansweredPeer> unanswered;
      int port = 0;
      if (c.drive == Drive::kServerStopped) {
        ASSERT_TRUE(stopped.Start());
        port = stopped.Port();
        stopped.Stop();
      } else {
        unanswered.emplace();
        ASSERT_TRUE(unanswered->Full()) << "connection attempts were answered";
        port = unanswered->Port();
        // The service's stall watchdog, not the table's short one: the connection bound ends each try.
        AMDownloadMgr::sharedInstance()->setStallTimeoutMs(AMDownloadMgr::kStallTimeoutMs);
      }
      VelmAppMgrAPI::t_Product record = product->productRecord();
      record.downloads.macUrl = QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QString::fromStdString(installer));
      CoreRef<AMProduct> elsewhere = CoreRef<AMProduct>::Adopt(new AMProduct(record));
      elsewhere->year = product->year;
      state = Install(elsewhere.get(), 10000, &error);
      caught = Mgr()->failureReason(elsewhere.get()).words(false).toStdString();
      Mgr()->clearState(elsewhere.get());
      elsewhere = nullptr;
      break;
    }
    case Drive::kDiskFull: {
      const rlimit limit{kChildFileLimit, kChildFileLimit};
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
      state = Install(product, 10000, &error);
      EXPECT_FALSE(QFileInfo::exists(CacheFile(product))) << "nothing half-written stays in the cache";
      break;
    }
    case Drive::kCancel: {
      ASSERT_TRUE(Mock()->SetRate(4096));
      EXPECT_EQ(Mgr()->cancelInstall(product), 1003) << "no record";
      AMInstallMgr::t_InstallParams params;
      ASSERT_EQ(Mgr()->startInstall(product, params), 0);
      ASSERT_TRUE(WaitForState(product, Mgr::kInstallDownload));
      ASSERT_TRUE(Mock()->WaitForRequests(1, 30));
      EXPECT_EQ(Mgr()->cancelInstall(product), 0);
      state = StateOf(product, &error);
      EXPECT_EQ(Mgr()->cancelInstall(product), 1003) << "no longer downloading";
      EXPECT_EQ(StateOf(product), state) << "and nothing changed";
      // Started again at once, the install is not ended by the cancelled download's completion.
      ASSERT_TRUE(Mock()->SetRate(0));
      EXPECT_EQ(Install(product), Mgr::kInstallDone);
      EXPECT_EQ(Mgr()->cancelInstall(product), 1003) << "done";
      break;
    }
    case Drive::kUpdateRunning: {
      ASSERT_EQ(Install(product), Mgr::kInstallDone);
      const qint64 running = Launch(product, 2024);
      ASSERT_GT(running, 0);
      state = Install(product, 500, &error);
      caught = Mgr()->failureReason(product).words(false).toStdString();
      EXPECT_TRUE(AMInstaller::isInstallerRunning(running));
      // Without a time-out the install waits until the product quits.
      ASSERT_EQ(Mgr()->startInstall(product, {0}), 0);
      ASSERT_TRUE(WaitForState(product, Mgr::kInstallQuitApp));
      QTest::qWait(1500);
      EXPECT_EQ(StateOf(product), Mgr::kInstallQuitApp) << "still waiting, well past the earlier time-out";
      ::kill(static_cast<pid_t>(running), SIGTERM);
      EXPECT_TRUE(WaitForState(product, Mgr::kInstallDone));
      break;
    }
    case Drive::kUninstall:
      ASSERT_EQ(Install(product), Mgr::kInstallDone);
      state = Uninstall(product, &error);
      break;
    case Drive::kUninstallWithoutUninstaller: {
      ASSERT_EQ(Install(product), Mgr::kInstallDone);
      const QString uninstaller = AMInstallTest::SharedVelm() + "/" + AMInstaller::uninstallerName(product->productRecord().name, 2024);
      ASSERT_TRUE(QDir(uninstaller).removeRecursively());
      state = Uninstall(product, &error);
      EXPECT_TRUE(Installed()->contains(product)) << "the product stays recorded";
      break;
    }
    case Drive::kUpdate: {
      ASSERT_EQ(Install(product), Mgr::kInstallDone);
      ASSERT_EQ(Installed()->save(), 0);
      const QString db = Installed()->filePath().platformSpecificPath();
      const QJsonObject before = InstalledDbEntry(db, product->productRecord().name);
      const int build = before["build"].toInt();
      ASSERT_GT(build, 0);
      const QString bundle = LaunchPath(product, 2024);
      // The update: a newer build whose installer has the fault.
      ASSERT_TRUE(ServeUpdate(product, build + 46, c.installerFault));
      product = Product(c.product);
      ASSERT_EQ(AMProductModel::getBuildFromProduct(product->productRecord()), build + 46);
      ClearSteps();
      const size_t mark = fLog.All().size();
      state = Install(product, 10000, &error);
      EXPECT_EQ(InstalledDbEntry(db, product->productRecord().name), before) << "Installed.db keeps the old record";
      const CoreRef<AMInstalled> entry = Installed()->getEntryCopy(product->productRecord().name, 2024);
      ASSERT_NE(entry.get(), nullptr);
      EXPECT_EQ(entry->build, build);
      EXPECT_TRUE(QFileInfo(bundle + "/Contents/Info.plist").isFile()) << "the installed build stays";
      EXPECT_EQ(fLog.All().find("Confirmed " + product->productRecord().name.toStdString() + " installed.", mark),
                std::string::npos)
          << "never confirmed";
      // The row's Retry: once the service has a sound build, the same record installs it.
      ASSERT_TRUE(ServeUpdate(product, build + 47, nullptr));
      product = Product(c.product);
      EXPECT_EQ(Install(product), Mgr::kInstallDone) << fLog.All().substr(mark);
      const CoreRef<AMInstalled> updated = Installed()->getEntryCopy(product->productRecord().name, 2024);
      ASSERT_NE(updated.get(), nullptr);
      EXPECT_EQ(updated->build, build + 47);
      break;
    }
    case Drive::kInstallReadOnly: {
      const QString products = AMInstallTest::Applications();
      ASSERT_TRUE(QDir().mkpath(products + "/" + product->productRecord().name));
      // The product's own folder is there and writable; the folder it is renamed into is not.
      const QByteArray folder = QFile::encodeName(products + "/" + product->productRecord().name);
      ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
      state = Install(product, 10000, &error);
      ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
      EXPECT_FALSE(Installed()->contains(product));
      const QStringList left = QDir(QString::fromUtf8(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      EXPECT_TRUE(left.isEmpty()) << "no partial copy stays: " << left.join(u' ').toStdString();
      break;
    }
    case Drive::kCacheReadOnly: {
      const QString cache = AMCache::sharedInstance()->folder().path();
      ASSERT_TRUE(QDir(cache).removeRecursively());
      const QByteArray data = QFile::encodeName(QFileInfo(cache).absolutePath());
      ASSERT_EQ(::chmod(data.constData(), 0555), 0);
      state = Install(product, 10000, &error);
      ASSERT_EQ(::chmod(data.constData(), 0755), 0);
      ASSERT_TRUE(QDir().mkpath(cache));
      break;
    }
    case Drive::kMarkersReadOnly:
    case Drive::kUninstallMarkersReadOnly: {
      // Without its marker an installer would be unknown to the next start after a kill, which
      // would start a second one beside it: none is started, and the row says why.
      const bool uninstall = c.drive == Drive::kUninstallMarkersReadOnly;
      if (uninstall) {
        ASSERT_EQ(Install(product), Mgr::kInstallDone);
      }
      const QString markers = fFolder.path() + "/Running Installs";
      ASSERT_TRUE(QDir().mkpath(markers));
      ASSERT_EQ(::chmod(QFile::encodeName(markers).constData(), 0500), 0);
      const size_t mark = fLog.All().size();
      state = uninstall ? Uninstall(product, &error) : Install(product, 10000, &error);
      ASSERT_EQ(::chmod(QFile::encodeName(markers).constData(), 0700), 0);
      caught = Mgr()->failureReason(product).words(false).toStdString();
      EXPECT_NE(caught->find(" in " + markers.toStdString() + " could not be written: permission denied"), std::string::npos)
          << *caught;
      EXPECT_EQ(Installed()->contains(product), uninstall) << "nothing ran";
      EXPECT_EQ(QFileInfo::exists(LaunchPath(product, 2024) + "/Contents/Info.plist"), uninstall) << "nothing ran";
      EXPECT_TRUE(QDir(markers).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
      EXPECT_EQ(fLog.All().find(uninstall ? "Uinstaller for" : "Confirmed", mark), std::string::npos) << fLog.All().substr(mark);
      // The log names what was not started.
      EXPECT_NE(fLog.All().find(uninstall ? " of the uninstaller of Velm Sovenn 2024, which is not started: "
                                          : " of the installer of Velm Sovenn 2024, which is not started: ",
                                mark),
                std::string::npos)
          << fLog.All().substr(mark);
      // With the folder writable again, the same record does the work.
      EXPECT_EQ(uninstall ? Uninstall(product) : Install(product), Mgr::kInstallDone) << fLog.All().substr(mark);
      EXPECT_EQ(Installed()->contains(product), !uninstall);
      break;
    }
    case Drive::kUninstallReadOnly: {
      ASSERT_EQ(Install(product), Mgr::kInstallDone);
      const QString uninstaller =
          AMInstallTest::SharedVelm() + "/" + AMInstaller::uninstallerName(product->productRecord().name, 2024);
      ASSERT_TRUE(QFileInfo(uninstaller).isDir());
      const QByteArray products = QFile::encodeName(AMInstallTest::Applications());
      ASSERT_EQ(::chmod(products.constData(), 0555), 0);
      state = Uninstall(product, &error);
      ASSERT_EQ(::chmod(products.constData(), 0755), 0);
      EXPECT_TRUE(Installed()->contains(product)) << "the product stays recorded";
      EXPECT_TRUE(QFileInfo(LaunchPath(product, 2024) + "/Contents/Info.plist").isFile()) << "and whole";
      EXPECT_TRUE(QFileInfo(uninstaller).isDir()) << "the uninstaller stays while the product does";
      // Once the folder can be written, the product can be uninstalled.
      EXPECT_EQ(Uninstall(product), Mgr::kInstallDone);
      EXPECT_FALSE(Installed()->contains(product));
      EXPECT_FALSE(QFileInfo::exists(uninstaller)) << "it removed itself last";
      break;
    }
  }
  EXPECT_EQ(state, c.state);
  EXPECT_EQ(error, c.error);
  if (c.drive != Drive::kUpdate && c.drive != Drive::kUninstallReadOnly && c.drive != Drive::kInstallReadOnly) {
    const std::string reason = caught ? *caught : Mgr()->failureReason(product).words(false).toStdString();
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(reason.empty(), *c.reason == 0) << reason;
    if (*c.reason) {
      EXPECT_NE(fLog.All().find(reason), std::string::npos) << "the log line says it: " << reason;
    }
  } else {
    EXPECT_NE(fLog.All().find(c.reason), std::string::npos) << "the log line says why: " << fLog.All();
  }
  if (c.downloads > 0) {
    EXPECT_EQ(RequestsFor(installer), c.downloads);
  }
  if (c.error == Mgr::kErrDownloadFailed && c.downloads != 1) {
    EXPECT_NE(fLog.All().find("giving up after 4 retries"), std::string::npos) << fLog.All();
  }
  // A failed installer, a mismatching or unusable one included, stays in no cache.
  EXPECT_FALSE(QFileInfo::exists(CacheFile(product))) << "no installer stays after the work";
  if (c.error == Mgr::kErrChecksum || c.error == Mgr::kErrUnzip) {
    // Retry downloads afresh.
    ASSERT_EQ(Mgr()->startInstall(product, {}), 0);
    EXPECT_TRUE(WaitUntil([&] { return RequestsFor(installer) > c.downloads; }));
    int again = 0;
    EXPECT_TRUE(WaitForState(product, Mgr::kInstallFailed));
    StateOf(product, &again);
    EXPECT_EQ(again, c.error);
    EXPECT_FALSE(QFileInfo::exists(CacheFile(product)));
  }
  // A confirmed install's unpack folder goes just after the work has been recorded.
  EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(CacheFile(product) + ".temp"); }))
      << "no unpack folder stays after the work";
  if (c.error == Mgr::kErrMount) {
    EXPECT_NE(fLog.All().find("Disk images cannot be opened here"), std::string::npos);
  }
}

const FaultCase kFaults[] = {
    {"NotFound", "Velm Sovenn 2024", R"({"kind":"status","status":404})", Drive::kInstall, Mgr::kInstallFailed,
     Mgr::kErrNotFound, 1, "(HTTP 404)"},
    {"ServerError", "Velm Sovenn 2024", R"({"kind":"status","status":500})", Drive::kInstall, Mgr::kInstallFailed,
     Mgr::kErrDownloadFailed, 5, "the download failed 5 times: the service answered with an error (HTTP 500)"},
    {"ServiceUnavailable", "Velm Sovenn 2024", R"({"kind":"status","status":503})", Drive::kInstall,
     Mgr::kInstallFailed, Mgr::kErrDownloadFailed, 5,
     "the download failed 5 times: the service answered with an error (HTTP 503)"},
    {"EmptyReply", "Velm Sovenn 2024", R"({"kind":"reply","status":200,"body":"","content_type":"application/zip"})",
     Drive::kInstall, Mgr::kInstallFailed, Mgr::kErrDownloadFailed, 5,
     "the download failed 5 times: the service sent an empty reply"},
    // Another try would be sent elsewhere the same way: said at once.
    {"Redirected", "Velm Sovenn 2024", R"({"kind":"reply","status":302,"body":""})", Drive::kInstall,
     Mgr::kInstallFailed, Mgr::kErrDownloadFailed, 1,
     "the service sent the installer elsewhere; redirects are not followed (HTTP 302)"},
    // Chunked with a size that is not hexadecimal: malformed, not a reset.
    {"BadChunking", "Velm Sovenn 2024",
     R"({"kind":"raw","raw_base64":"SFRUUC8xLjEgMjAwIE9LDQpUcmFuc2Zlci1FbmNvZGluZzogY2h1bmtlZA0KDQp6eg0KYWJjDQowDQoNCg=="})",
     Drive::kInstall, Mgr::kInstallFailed, Mgr::kErrDownloadFailed, 5,
     "the download failed 5 times: the service sent a malformed reply"},
    {"CutOffBody", "Velm Sovenn 2024", R"({"kind":"cut"})", Drive::kInstall, Mgr::kInstallFailed,
     Mgr::kErrDownloadFailed, 5,
     "the download failed 5 times: the service closed the connection before the whole reply had come"},
    {"ClosedConnection", "Velm Sovenn 2024", R"({"kind":"close"})", Drive::kInstall, Mgr::kInstallFailed,
     Mgr::kErrDownloadFailed, 5, "the download failed 5 times: the service closed the connection without a reply"},
    {"ServerStopped", "Velm Sovenn 2024", nullptr, Drive::kServerStopped, Mgr::kInstallFailed,
     Mgr::kErrDownloadFailed, 0, "the download failed 5 times: the service refused the connection"},
    {"NoConnection", "Velm Sovenn 2024", nullptr, Drive::kNoConnection, Mgr::kInstallFailed, Mgr::kErrDownloadFailed,
     0, "the download failed 5 times: no connection to the service within 4 s"},
    {"StalledTransfer", "Velm Sovenn 2024", R"({"kind":"stall"})", Drive::kInstall, Mgr::kInstallFailed,
     Mgr::kErrDownloadFailed, 5, "the download failed 5 times: the service sent no data for 1.5 s"},
    {"WrongMd5", "Velm Kalvoren 2024", nullptr, Drive::kInstall, Mgr::kInstallFailed, Mgr::kErrChecksum, 5,
     "is not the catalogue's"},
    {"InstallerDoesNotUnpack", "Velm Ortheni 2024", nullptr, Drive::kInstall, Mgr::kInstallFailed, Mgr::kErrUnzip,
     1, "the archive cannot be read or holds an entry that may not be unpacked"},
    {"DiskFull", "Velm Sovenn 2024", nullptr, Drive::kDiskFull, Mgr::kInstallFailed, Mgr::kErrCacheSave, 1,
     ": the file is larger than the system allows"},
    {"ProductWouldNotQuit", "Velm Jastrone 2024", nullptr, Drive::kUpdateRunning, Mgr::kInstallCancelled,
     Mgr::kErrWouldNotQuit, 0, "the product did not quit within 0.5 s"},
    {"InstallerInstallsNothing", "Velm Zorrent 2024", nullptr, Drive::kInstall, Mgr::kInstallFailed,
     Mgr::kErrNotConfirmed, 0, "the installer ended without installing the product"},
    {"UpdateInstallsNothing", "Velm Sovenn 2024", nullptr, Drive::kUpdate, Mgr::kInstallFailed, Mgr::kErrNotConfirmed, 0,
     "Installation of Velm Sovenn 2024 failed with error 309: the installed build is still 208.", "install-nothing"},
    {"UpdateInstallerExits1", "Velm Sovenn 2024", nullptr, Drive::kUpdate, Mgr::kInstallFailed, Mgr::kErrNotConfirmed, 0,
     "Installation of Velm Sovenn 2024 failed with error 309: the installer ended with status 1.", "exit-1"},
    {"UninstallerLeavesTheProduct", "Velm Ibrelle 2024", nullptr, Drive::kUninstall, Mgr::kInstallFailed,
     Mgr::kErrStillInstalled, 0, "the product is still at "},
    {"UninstallInAReadOnlyProductsFolder", "Velm Sovenn 2024", nullptr, Drive::kUninstallReadOnly,
     Mgr::kInstallFailed, Mgr::kErrStillInstalled, 0,
     "Uninstall of Velm Sovenn 2024 failed with error 313: the uninstaller ended with status 1: cannot uninstall "},
    // The system's reason, in words, not the missing folder the write would meet.
    {"CacheInAReadOnlyDataFolder", "Velm Sovenn 2024", nullptr, Drive::kCacheReadOnly, Mgr::kInstallFailed,
     Mgr::kErrCacheSave, 0, ": permission denied"},
    {"InstallWithTheMarkersFolderReadOnly", "Velm Sovenn 2024", nullptr, Drive::kMarkersReadOnly, Mgr::kInstallFailed,
     AMInstaller::kErrLaunch, 0, "the installer was not started: its record in "},
    {"UninstallWithTheMarkersFolderReadOnly", "Velm Sovenn 2024", nullptr, Drive::kUninstallMarkersReadOnly,
     Mgr::kInstallFailed, AMInstaller::kErrUninstallLaunch, 0,
     "the uninstaller was not started: its record in "},
    {"InstallIntoAReadOnlyProductsFolder", "Velm Sovenn 2024", nullptr, Drive::kInstallReadOnly, Mgr::kInstallFailed,
     Mgr::kErrNotConfirmed, 0,
     "Installation of Velm Sovenn 2024 failed with error 309: the installer ended with status 1: cannot install: "
     "Permission denied: "},
    {"NoUninstaller", "Velm Sovenn 2024", nullptr, Drive::kUninstallWithoutUninstaller, Mgr::kInstallFailed, 1059, 0,
     " is missing; remove "},
    {"CancelWhileDownloading", "Velm Sovenn 2024", nullptr, Drive::kCancel, Mgr::kInstallCancelled,
     Mgr::kErrCancelled, 0},
    {"DiskImage", "Velm Brastic 2024", nullptr, Drive::kInstall, Mgr::kInstallFailed, Mgr::kErrMount, 1,
     "the disk image could not be attached, or holds no package"},
    {"UnsupportedInstallerType", "Tessel Hesprin 2024", nullptr, Drive::kInstall, Mgr::kInstallFailed, 1001, 1,
     "the installer type is not recognized"},
};

INSTANTIATE_TEST_SUITE_P(Table, AMInstallFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Calls seen with each log line as it is logged, on the thread that logs it.
class LogWatch {
 public:
  explicit LogWatch(std::function<void(const std::string&)> seen)
      : fSeen(std::move(seen)), fLogger(VelmLoggerCreate()) {
    VelmLoggerProcs procs{&LogWatch::OnLog, nullptr, nullptr};
    VelmLoggerSetProcs(fLogger, &procs, this);
    VelmLogAddLogger(fLogger);
  }
  ~LogWatch() {
    VelmLogRemoveLogger(fLogger);
    VelmLoggerRelease(fLogger);
  }
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;

 private:
  static void OnLog(void* refcon, CFStringRef line) { static_cast<LogWatch*>(refcon)->fSeen(LogCapture::UTF8(line)); }

  std::function<void(const std::string&)> fSeen;
  CBaseLogger* fLogger;
};

// An install that fails once its installer is in the cache (an archive that does not
// unpack; an installer that ends with status 1) is said failed only once that installer has
// left the cache: whoever sees the failure, a Retry included, finds no stale installer.
TEST_F(FaultCatalogueTest, AFailedInstallIsSaidOnlyOnceItsInstallerHasLeftTheCache) {
  const struct {
    const char* name;
    const char* product;
    const char* installerFault;  // the fake product's switch, served as a newer build; null: as catalogued
    int error;
  } cases[] = {
      {"does not unpack", "Velm Ortheni 2024", nullptr, Mgr::kErrUnzip},
      {"installer ends with status 1", "Velm Sovenn 2024", "exit-1", Mgr::kErrNotConfirmed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AMProduct* product = Product(c.product);
    ASSERT_NE(product, nullptr);
    if (c.installerFault) {
      ASSERT_TRUE(ServeUpdate(product, AMProductModel::getBuildFromProduct(product->productRecord()) + 1,
                              c.installerFault));
      product = Product(c.product);
      ASSERT_NE(product, nullptr);
    }
    const QString cached = CacheFile(product);
    const std::string failed = "Installation of " + std::string(c.product) + " failed with error";
    std::atomic<int> saidWithFile{-1};  // whether the cached installer was there when the failure was said
    {
      LogWatch watch([&](const std::string& line) {
        if (line.find(failed) != std::string::npos) saidWithFile = QFileInfo::exists(cached) ? 1 : 0;
      });
      int error = 0;
      EXPECT_EQ(Install(product, 10000, &error), Mgr::kInstallFailed);
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(saidWithFile.load(), 0) << "-1: never said; 1: said while the installer was still cached";
    EXPECT_FALSE(QFileInfo::exists(cached));
  }
}

// -- installer downloads: size and URL ------------------------------------------------

TEST(AMInstallMgrRules, AnInstallerIsTakenUpToItsCatalogueSizeWithSlackOr8GiB) {
  constexpr qint64 kMiB = qint64(1) << 20, kCeiling = qint64(8) << 30;
  const struct {
    qint64 macSize;
    qint64 limit;
  } cases[] = {{5000, 5500 + kMiB},
               {5000000000, 5500000000 + kMiB},
               {qint64(15) << 29, kCeiling},  // 7.5 GiB: capped
               {kCeiling - 1, kCeiling},
               {kCeiling, kCeiling},
               {std::numeric_limits<qint64>::max(), kCeiling},
               {0, kCeiling},
               {-1, kCeiling}};
  for (const auto& c : cases) {
    VelmAppMgrAPI::t_Product record;
    record.downloads.macSize = c.macSize;
    EXPECT_EQ(AMInstallMgr::maxInstallerBytes(record), c.limit) << c.macSize;
  }
}

TEST(AMInstallMgrRules, ACachedInstallerFitsItsCatalogueSizeWithTheSameSlack) {
  constexpr qint64 kMiB = qint64(1) << 20, kCeiling = qint64(8) << 30;
  const struct {
    qint64 macSize;
    qint64 size;
    bool fits;
  } cases[] = {{5000000, 5000000, true},
               {5000000, 5500000 + kMiB, true},
               {5000000, 5500000 + kMiB + 1, false},
               {5000000, 4500000 - kMiB, true},
               {5000000, 4500000 - kMiB - 1, false},
               {5000, 1, true},  // the slack reaches below nothing
               {5000, 0, false},
               {0, 1, true},  // no size in the catalogue: up to the ceiling
               {0, kCeiling, true},
               {0, kCeiling + 1, false},
               {-1, 0, false},
               {kCeiling, kCeiling, true},
               {kCeiling, 1, true}};
  for (const auto& c : cases) {
    VelmAppMgrAPI::t_Product record;
    record.downloads.macSize = c.macSize;
    EXPECT_EQ(AMInstallMgr::cachedInstallerFits(record, c.size), c.fits) << c.macSize << " " << c.size;
  }
}

class AMInstallDownloads : public FaultCatalogueTest {
 protected:
  // These tests move bodies of hundreds of megabytes and count their requests: a loaded
  // machine pauses such a transfer for seconds between two pieces, and the engine tests'
  // short stall bound would take that for a stall and fetch again. Here the program's own
  // bound holds; the stall itself is the fault tests' and the download manager's.
  void SetUp() override {
    FaultCatalogueTest::SetUp();
    if (HasFatalFailure()) return;
    AMDownloadMgr::sharedInstance()->setStallTimeoutMs(AMDownloadMgr::kStallTimeoutMs);
  }

  // A product like the catalogue's, whose installer is at url with that catalogue size;
  // its state is cleared when the test ends.
  AMProduct* Elsewhere(const char* name, const QString& url, qint64 macSize) {
    AMProduct* product = Product(name);
    if (!product) return nullptr;
    VelmAppMgrAPI::t_Product record = product->productRecord();
    record.downloads.macUrl = url;
    record.downloads.macSize = macSize;
    auto elsewhere = CoreRef<AMProduct>::Adopt(new AMProduct(record));
    elsewhere->year = product->year;
    return Held(std::move(elsewhere));
  }
};

TEST_F(AMInstallDownloads, AnInstallerPastItsCatalogueSizeFailsAtOnceInBoundedMemory) {
  constexpr int64_t kBound = 64 << 20;  // without the limit the endless body passes it in about a second
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  VelmTest::HttpReply endless;
  endless.bodySize = int64_t(1) << 40;
  endless.contentLength = false;  // nothing announced: counted as it arrives
  ASSERT_TRUE(server.SetRoute("GET", "/Installer.zip", endless));
  AMProduct* product = Elsewhere("Velm Sovenn 2024", QString::fromStdString(server.Url("/Installer.zip")), 1 << 20);
  ASSERT_NE(product, nullptr);

  VelmTest::ResidentGrowth growth;
  ASSERT_TRUE(growth.Readable());
  ASSERT_EQ(Mgr()->startInstall(product, {}), 0);
  bool within = true;
  WaitUntil([&] {
    const State state = StateOf(product);
    return !(within = growth.Within(kBound)) || state == Mgr::kInstallFailed || state == Mgr::kInstallDone;
  });
  if (!within) server.Stop();  // ends the body that would not stop
  EXPECT_TRUE(within) << "resident memory grew by " << growth.Largest() << " bytes";
  int error = 0;
  EXPECT_TRUE(WaitForState(product, Mgr::kInstallFailed));
  EXPECT_EQ(StateOf(product, &error), Mgr::kInstallFailed);
  EXPECT_EQ(error, Mgr::kErrDownloadFailed);
  EXPECT_EQ(server.Requests().size(), 1u) << "a body past its size is not fetched again";
  EXPECT_NE(fLog.All().find("Download for Velm Sovenn 2024 passed its size limit."), std::string::npos) << fLog.All();
  EXPECT_FALSE(QFileInfo::exists(CacheFile(product))) << "nothing of it is kept";
}

TEST_F(AMInstallDownloads, AnInstallerALittleOverItsCatalogueSizeInstalls) {
  AMProduct* product = Product("Velm Sovenn 2024");
  ASSERT_NE(product, nullptr);
  const VelmAppMgrAPI::t_Product record = product->productRecord();
  ASSERT_GT(record.downloads.macSize, 4096);
  // The catalogue says 5 % less than the body the server sends; the MD5 is right.
  AMProduct* low = Elsewhere("Velm Sovenn 2024", record.downloads.macUrl,
                             record.downloads.macSize - record.downloads.macSize / 20);
  ASSERT_NE(low, nullptr);
  ASSERT_TRUE(Mock()->ClearRequests());
  int error = -1;
  EXPECT_EQ(Install(low, 10000, &error), Mgr::kInstallDone);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(RequestsFor(InstallerPathOf(product)), 1u);
}

TEST_F(AMInstallDownloads, AnAnnouncedBodyFarOverItsCatalogueSizeFailsWithoutARetry) {
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  VelmTest::HttpReply large;
  large.bodySize = 3 << 20;  // past 1 MiB plus its slack
  ASSERT_TRUE(server.SetRoute("GET", "/Installer.zip", large));
  AMProduct* product = Elsewhere("Velm Sovenn 2024", QString::fromStdString(server.Url("/Installer.zip")), 1 << 20);
  ASSERT_NE(product, nullptr);
  int error = 0;
  EXPECT_EQ(Install(product, 10000, &error), Mgr::kInstallFailed);
  EXPECT_EQ(error, Mgr::kErrDownloadFailed);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(CacheFile(product)));
}

// A product pressed while another's installer downloads waits for the installer slot only
// behind a transfer above the share floor: behind one just above the slow floor (1,100
// bytes/s, which would hold the slot for about 16 minutes) its download starts within two
// share windows and a poll, beside the slow one, which goes on; behind a brisk one it waits,
// and says so. (The share floor is lowered here so that a loaded machine keeps the brisk one
// above it.)
TEST_F(AMInstallDownloads, AProductPressedWhileAnotherDownloadsSlowlyStartsBesideIt) {
  constexpr int kShareWindowMs = 1000;
  constexpr int kShareFloor = 4096;
  const struct {
    const char* name;
    const char* pressed;
    size_t piece;  // bytes every 0.1 s
    bool starts;
  } cases[] = {{"slow", "Velm Ibrelle 2024", 110, true}, {"brisk", "Velm Jastrone 2024", 10000, false}};
  struct Restore {
    ~Restore() {
      AMDownloadMgr::sharedInstance()->setShareFloor(AMDownloadMgr::kShareFloorBytesPerSecond,
                                                     AMDownloadMgr::kShareWindowMs);
    }
  } restore;
  AMDownloadMgr::sharedInstance()->setShareFloor(kShareFloor, kShareWindowMs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelmTest::HttpTestServer server;
    ASSERT_TRUE(server.Start());
    VelmTest::HttpReply body;
    body.bodySize = 4 << 20;
    body.trickleBytes = c.piece;
    body.trickleIntervalSeconds = 0.1;
    ASSERT_TRUE(server.SetRoute("GET", "/Installer.zip", body));
    AMProduct* first = Elsewhere("Velm Sovenn 2024", QString::fromStdString(server.Url("/Installer.zip")), 4 << 20);
    AMProduct* pressed = Product(c.pressed);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(pressed, nullptr);
    ASSERT_EQ(Mgr()->startInstall(first, {}), 0);
    ASSERT_TRUE(server.WaitForRequests(1, AMCloudTest::kWaitMs / 1000)) << "the first download never began";
    ASSERT_TRUE(Mock()->ClearRequests());
    // What the pressed product's last progress word finds when it is said (on the install
    // thread): a row reads the record then, and must find the request that waits.
    struct Watch {
      std::atomic<bool> on{true};
      std::atomic<int> lastWaits{-1};
    };
    const auto watch = std::make_shared<Watch>();  // outlives a word said while the test leaves
    QObject context;
    QObject::connect(
        Mgr(), &AMInstallMgr::progress, &context,
        [watch, pressed](AMProduct* product) {
          if (watch->on.load() && product == pressed)
            watch->lastWaits.store(Mgr()->downloadWaits(pressed) ? 1 : 0);
        },
        Qt::DirectConnection);
    ASSERT_EQ(Mgr()->startInstall(pressed, {}), 0);
    QElapsedTimer waited;
    waited.start();
    // Its request reaches the service: the bound is two share windows and a poll (3 s); a
    // loaded machine is given more.
    const std::string path = InstallerPathOf(pressed);
    const bool started = WaitUntil([&] { return RequestsFor(path) > 0; }, 3 * kShareWindowMs + 7000);
    EXPECT_EQ(started, c.starts) << "after " << waited.elapsed() << " ms";
    EXPECT_EQ(Mgr()->downloadWaits(pressed), !c.starts);
    watch->on.store(false);
    if (!c.starts) {
      EXPECT_EQ(watch->lastWaits.load(), 1) << "the row would not read \"Waiting...\"";
    }
    EXPECT_EQ(StateOf(first), Mgr::kInstallDownload) << "the first download goes on";
    if (c.starts) {
      int error = -1;
      EXPECT_TRUE(WaitForState(pressed, Mgr::kInstallDone));
      EXPECT_EQ(StateOf(pressed, &error), Mgr::kInstallDone) << error;
      EXPECT_EQ(RequestsFor(path), 1u);
      EXPECT_EQ(StateOf(first), Mgr::kInstallDownload) << "the first download goes on";
      EXPECT_NE(fLog.All().find(" starts beside 1 running under 4096 bytes/s."), std::string::npos) << fLog.All();
    }
    ASSERT_EQ(Mgr()->cancelInstall(first), 0);
    ASSERT_TRUE(WaitForState(first, Mgr::kInstallCancelled));
    if (!c.starts) {
      // The slot is free: the waiting one goes.
      EXPECT_TRUE(WaitForState(pressed, Mgr::kInstallDone));
    }
    Mgr()->clearState(first);
    Mgr()->clearState(pressed);
  }
}

// A request the download thread has not taken yet, with nothing of its slot running or
// queued before it, waits for no other download: its row must not say "Waiting for another
// download." for that moment. One queued behind it does wait. (The download thread is held
// here so that the moment lasts.)
TEST_F(AMInstallDownloads, ARequestNotYetTakenWaitsForNoOtherDownload) {
  AMDownloadMgr* downloads = AMDownloadMgr::sharedInstance();
  ASSERT_EQ(downloads->shutdown(), 0);
  struct Restart {
    ~Restart() { AMDownloadMgr::sharedInstance()->intializeInternal(); }
  } restart;
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  VelmTest::HttpReply body;
  body.bodySize = 4096;
  ASSERT_TRUE(server.SetRoute("GET", "/First.zip", body));
  ASSERT_TRUE(server.SetRoute("GET", "/Second.zip", body));
  const QString firstUrl = QString::fromStdString(server.Url("/First.zip"));
  const QString secondUrl = QString::fromStdString(server.Url("/Second.zip"));
  AMProduct* first = Elsewhere("Velm Sovenn 2024", firstUrl, 4096);
  AMProduct* second = Elsewhere("Velm Ibrelle 2024", secondUrl, 4096);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(Mgr()->startInstall(first, {}), 0);
  ASSERT_TRUE(WaitUntil([&] { return downloads->contains(firstUrl); })) << "the first request was never queued";
  EXPECT_EQ(StateOf(first), Mgr::kInstallDownload);
  EXPECT_FALSE(Mgr()->downloadWaits(first)) << "said to wait for another download while none runs or waits";
  ASSERT_EQ(Mgr()->startInstall(second, {}), 0);
  ASSERT_TRUE(WaitUntil([&] { return downloads->contains(secondUrl); })) << "the second request was never queued";
  EXPECT_TRUE(Mgr()->downloadWaits(second)) << "queued behind the first, it waits for it";
  EXPECT_FALSE(Mgr()->downloadWaits(first));
  // Both go once the thread takes them (the bodies are no installers: they fail after).
  ASSERT_EQ(downloads->intializeInternal(), 0);
  EXPECT_TRUE(server.WaitForRequests(2, AMCloudTest::kWaitMs / 1000)) << "the held requests never went";
  for (AMProduct* product : {first, second}) {
    EXPECT_TRUE(WaitUntil([&] { return StateOf(product) != Mgr::kInstallDownload; }));
    Mgr()->cancelInstall(product);
    EXPECT_TRUE(WaitUntil([&] { return StateOf(product) == Mgr::kInstallFailed || StateOf(product) == Mgr::kInstallCancelled ||
                                       StateOf(product) == Mgr::kInstallDone; }));
    Mgr()->clearState(product);
  }
}

TEST_F(AMInstallDownloads, APlainHttpInstallerOnAnotherHostIsRefusedBeforeAnyConnection) {
  // A documentation address (192.0.2.0/24): were it ever contacted, nothing would answer.
  const QString url = QStringLiteral("http://192.0.2.10:8080/files/installers/Sovenn.zip");
  AMProduct* product = Elsewhere("Velm Sovenn 2024", url, 0);
  ASSERT_NE(product, nullptr);
  // Stands in for the network: were the URL taken, libcurl would send its request here.
  VelmTest::HttpTestServer network;
  ASSERT_TRUE(network.Start());
  setenv("http_proxy", network.Url("/").c_str(), 1);
  AMDownloadMgr::sharedInstance()->setLogging(1);
  int error = 0;
  const State state = Install(product, 10000, &error);
  AMDownloadMgr::sharedInstance()->setLogging(0);
  unsetenv("http_proxy");
  EXPECT_TRUE(network.Requests().empty()) << "no request went out";
  EXPECT_EQ(state, Mgr::kInstallFailed);
  EXPECT_EQ(error, 1005);  // shown by the row as "Installation Failed. Error: 1005"
  const std::string log = fLog.All();
  EXPECT_NE(log.find("Refusing to download " + url.toStdString() + ": only https, or http on this machine."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Queuing download for URL " + url.toStdString()), std::string::npos) << "never queued";
  EXPECT_FALSE(AMDownloadMgr::sharedInstance()->contains(url));
}

TEST_F(AMInstallDownloads, ALargeInstallerWithoutSizeOrLengthIsWrittenAsItArrivesInBoundedMemory) {
  constexpr int64_t kBody = int64_t(256) << 20;
  constexpr int64_t kBound = 64 << 20;  // held whole, the body alone would pass it four times over
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  VelmTest::HttpReply large;
  large.bodySize = kBody;
  large.contentLength = false;  // nothing announced, and no size in the catalogue
  ASSERT_TRUE(server.SetRoute("GET", "/Installer.zip", large));
  AMProduct* product = Elsewhere("Velm Sovenn 2024", QString::fromStdString(server.Url("/Installer.zip")), 0);
  ASSERT_NE(product, nullptr);
  // The body's MD5, so that it passes its check: the server repeats "0123456789abcdef".
  QCryptographicHash md5(QCryptographicHash::Md5);
  const QByteArray block = QByteArray("0123456789abcdef").repeated(1 << 16);
  for (int64_t sent = 0; sent < kBody; sent += block.size()) md5.addData(block);
  VelmAppMgrAPI::t_Product record = product->productRecord();
  record.downloads.macMd5 = QString::fromLatin1(md5.result().toHex());
  product->setProductRecord(record);

  VelmTest::ResidentGrowth growth;
  ASSERT_TRUE(growth.Readable());
  ASSERT_EQ(Mgr()->startInstall(product, {}), 0);
  bool within = true;
  // Watched until the installer has passed its check; what installs it is not this test's.
  WaitUntil([&] {
    const State state = StateOf(product);
    return !(within = growth.Within(kBound)) || state == Mgr::kInstallFailed || state >= Mgr::kInstallQuitApp;
  });
  if (!within) Mgr()->cancelInstall(product);
  if (VelmTest::ResidentGrowthChecked()) {
    EXPECT_TRUE(within) << "resident memory grew by " << growth.Largest() << " bytes";
  }
  WaitUntil([&] {
    const State state = StateOf(product);
    return state == Mgr::kInstallFailed || state == Mgr::kInstallDone || state == Mgr::kInstallCancelled;
  });
  int error = 0;
  StateOf(product, &error);
  EXPECT_EQ(error, Mgr::kErrUnzip) << "the body passed its MD5 check, and is no zip archive";
  EXPECT_NE(fLog.All().find("Download passed md5 checks Velm Sovenn 2024."), std::string::npos) << fLog.All();
  EXPECT_EQ(server.Requests().size(), 1u) << fLog.All();
  EXPECT_FALSE(QFileInfo::exists(CacheFile(product)));
}

TEST_F(AMInstallDownloads, AStaleTemporaryOfAnInstallerIsRemovedByTheCacheSweep) {
  AMProduct* product = Product("Velm Sovenn 2024");
  ASSERT_NE(product, nullptr);
  // What a process ended mid-download leaves beside the installer's cache file.
  const QFileInfo cached(CacheFile(product));
  // Its writer's pid is past the kernel's largest (2^22), so no process runs with it; a small
  // one is taken again by another process on a busy machine, and its temporary rightly stays.
  const QString stale = cached.path() + "/." + cached.fileName() + ".velm-4194346-1-0badcafe";
  ASSERT_TRUE(VelmTest::WriteFile(stale.toStdString(), std::string(4096, 'p')));
  // The install thread sweeps once too, as soon as the catalogue has loaded: the temporary
  // goes by this sweep or by that one, which says so.
  const int removed = Mgr()->cleanCache();
  EXPECT_TRUE(removed >= 1 || WaitUntil([this] {
                return fLog.All().find("Removed 1 entries that no catalogue build needs from the cache.") !=
                       std::string::npos;
              }))
      << fLog.All();
  EXPECT_FALSE(QFileInfo::exists(stale));
  EXPECT_FALSE(cached.exists()) << "never taken for the installer";
  EXPECT_EQ(Install(product), Mgr::kInstallDone);
}

// -- an entry the service mends in place --------------------------------------------

// The fault catalogue with the named entry's fields set; a null value removes the field,
// so that the mock fills it from the file it serves.
std::string CatalogueWithEntry(const char* name, const QJsonObject& fields) {
  QJsonObject catalogue =
      QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(VelmTest::MockCloudServer::FaultCatalogueFile())))
          .object();
  QJsonArray products = catalogue["products"].toArray();
  for (qsizetype i = 0; i < products.size(); ++i) {
    QJsonObject entry = products[i].toObject();
    if (entry["name"].toString() != QString::fromUtf8(name)) continue;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      if (it.value().isNull()) {
        entry.remove(it.key());
      } else {
        entry[it.key()] = it.value();
      }
    }
    products[i] = entry;
  }
  catalogue["products"] = products;
  return QJsonDocument(catalogue).toJson(QJsonDocument::Compact).toStdString();
}

struct MendCase {
  const char* name;
  const char* product;
  const char* field;      // what the service mends
  const char* wrongPath;  // the field's first value, a path on the mock; null: the catalogue's own
  int error;              // the first install's failure
};

void PrintTo(const MendCase& c, std::ostream* out) { *out << c.name; }

class AMInstallMends : public FaultCatalogueTest, public ::testing::WithParamInterface<MendCase> {};

TEST_P(AMInstallMends, ARetryAfterARefreshTakesTheEntryAsTheServiceSendsItNow) {
  const MendCase& c = GetParam();
  QJsonObject wrong;
  if (c.wrongPath) wrong[c.field] = QString::fromStdString(Mock()->Origin()) + c.wrongPath;
  ASSERT_TRUE(Mock()->SetCatalogue(CatalogueWithEntry(c.product, wrong)) && FetchCatalogue(true));
  AMProduct* product = Product(c.product);
  ASSERT_NE(product, nullptr);
  const VelmAppMgrAPI::t_Product before = product->productRecord();
  int error = 0;
  ASSERT_EQ(Install(product, 10000, &error), Mgr::kInstallFailed);
  ASSERT_EQ(error, c.error);

  // Refresh: the same version and dates, the field as the served file gives it.
  QJsonObject mended;
  mended[c.field] = QJsonValue::Null;
  ASSERT_TRUE(Mock()->SetCatalogue(CatalogueWithEntry(c.product, mended)) && FetchCatalogue(false));
  ASSERT_EQ(Product(c.product), product) << "the same entry";
  const VelmAppMgrAPI::t_Product after = product->productRecord();
  EXPECT_EQ(after.version, before.version);
  EXPECT_EQ(after.releaseDate, before.releaseDate);
  EXPECT_EQ(after.updated, before.updated);
  EXPECT_FALSE(after.downloads == before.downloads) << "the mended field reached the entry";

  // Retry.
  ASSERT_TRUE(Mock()->ClearRequests());
  EXPECT_EQ(Install(product, 10000, &error), Mgr::kInstallDone) << fLog.All();
  EXPECT_EQ(error, 0);
  EXPECT_EQ(RequestsFor(PathOf(after.downloads.macUrl)), 1u);
}

const MendCase kMends[] = {
    {"Md5", "Velm Kalvoren 2024", "mac_md5", nullptr, Mgr::kErrChecksum},
    {"Url", "Velm Sovenn 2024", "mac_url", "/files/installers/no-such-installer.zip", Mgr::kErrNotFound},
};

INSTANTIATE_TEST_SUITE_P(Table, AMInstallMends, ::testing::ValuesIn(kMends),
                         [](const ::testing::TestParamInfo<MendCase>& info) { return std::string(info.param.name); });

// An entry whose installer is another product's zip, its MD5 and size as served: the body
// passes its check, but its bundle is not run, nothing is installed and the installer leaves
// the cache; once the service mends the entry, a retry installs.
TEST_F(FaultCatalogueTest, AZipWhoseBundleIsAnotherProductIsNotRun) {
  constexpr char kProduct[] = "Velm Sovenn 2024";
  QJsonObject wrong;
  wrong["mac_file"] = "installers/jastrone-fault.zip";  // Velm Jastrone 2024's, made by SetUp's catalogue
  ASSERT_TRUE(Mock()->SetCatalogue(CatalogueWithEntry(kProduct, wrong)) && FetchCatalogue(true));
  AMProduct* product = Product(kProduct);
  ASSERT_NE(product, nullptr);
  ASSERT_TRUE(product->productRecord().downloads.macUrl.endsWith("/jastrone-fault.zip"));
  const QString cached = CacheFile(product);
  int error = 0;
  EXPECT_EQ(Install(product, 10000, &error), Mgr::kInstallFailed);
  EXPECT_EQ(error, Mgr::kErrOtherProduct);
  EXPECT_EQ(Mgr()->failureReason(product).words(false).toStdString(),
            "the installer in the archive is for Velm Jastrone 2024, not for Velm Sovenn 2024");
  EXPECT_NE(fLog.All().find("Download passed md5 checks Velm Sovenn 2024."), std::string::npos) << fLog.All();
  EXPECT_FALSE(QFileInfo::exists(cached)) << "the installer leaves the cache";
  EXPECT_FALSE(QFileInfo::exists(cached + ".temp"));
  EXPECT_FALSE(QFileInfo::exists(AMInstallTest::Applications() + "/Velm Jastrone 2024")) << "the other product is not installed";
  EXPECT_FALSE(QFileInfo::exists(AMInstallTest::Applications() + "/" + kProduct));

  ASSERT_TRUE(Mock()->SetCatalogue(VelmTest::ReadFile(VelmTest::MockCloudServer::FaultCatalogueFile())) &&
              FetchCatalogue(false));
  product = Product(kProduct);
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(Install(product, 10000, &error), Mgr::kInstallDone) << fLog.All();
  EXPECT_TRUE(QFileInfo::exists(AMInstallTest::Applications() + "/" + kProduct));
}

// A zip holding a chain of 1,100 one-letter folders (within PATH_MAX) installs, and the
// install is recorded before its unpack folder goes (the row says Done while that folder is
// still there); the folder then goes once, for good: the manager is idle ("Confirmed" said
// once), Exit has nothing to ask about, and a restart finds nothing of it. The same in a
// child process under a 1,024-descriptor limit.
TEST_F(FaultCatalogueTest, AZipOfAChainOf1100FoldersInstallsAndLeavesNothing) {
  const bool child = std::getenv(kChildVariable) != nullptr;
  if (child) {
    const rlimit limit{1024, 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  constexpr char kProduct[] = "Velm Sovenn 2024";
  const QJsonObject fields{{"mac_file", "installers/sovenn-deep.zip"}, {"installer", QJsonObject{{"chain", 1100}}}};
  ASSERT_TRUE(Mock()->SetCatalogue(CatalogueWithEntry(kProduct, fields)) && FetchCatalogue(true));
  AMProduct* product = Product(kProduct);
  ASSERT_NE(product, nullptr);
  const QString cache = AMCache::sharedInstance()->folder().platformSpecificPath();
  const QString key = QFileInfo(CacheFile(product)).fileName();
  const QString unpacked = AMInstaller::unpackFolder(CacheFile(product));
  const std::string confirmed = "Confirmed " + std::string(kProduct) + " installed.";
  std::atomic<int> confirmations{0};
  std::atomic<int> unpackedWhenDone{-1};  // whether the unpack folder was there when Done was first reported
  const QMetaObject::Connection done = QObject::connect(
      Mgr(), &AMInstallMgr::progress, Mgr(),
      [&](AMProduct* reported) {
        if (reported != product || StateOf(product) != Mgr::kInstallDone || unpackedWhenDone.load() >= 0) return;
        unpackedWhenDone = QFileInfo(unpacked + "/Deep/d").isDir() ? 1 : 0;
      },
      Qt::DirectConnection);
  {
    LogWatch watch([&](const std::string& line) {
      if (line.find(confirmed) != std::string::npos) ++confirmations;
    });
    int error = 0;
    EXPECT_EQ(Install(product, 10000, &error), Mgr::kInstallDone) << fLog.All();
    EXPECT_EQ(error, 0) << Mgr()->failureReason(product).logWords().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(unpacked); })) << fLog.All();
    QThread::msleep(1000);  // a manager that tried again would say it again
  }
  QObject::disconnect(done);
  EXPECT_EQ(confirmations.load(), 1) << fLog.All();
  EXPECT_EQ(unpackedWhenDone.load(), 1) << "recorded before its unpack folder went";
  EXPECT_TRUE(Mgr()->workUnderWay().empty()) << "Exit asks nothing";
  EXPECT_TRUE(QFileInfo::exists(AMInstallTest::Applications() + "/" + kProduct));
  const auto left = [&] {
    return QDir(cache).entryList({key + "*", "." + key + "*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
  };
  EXPECT_EQ(left(), QStringList{});

  // The next start: nothing of it is left to sweep, nothing waits.
  StopSharedManager();
  fLog.Clear();
  ASSERT_EQ(Mgr()->initialize(fFolder), 0);
  QThread::msleep(500);
  EXPECT_EQ(left(), QStringList{});
  EXPECT_TRUE(Mgr()->workUnderWay().empty());
  EXPECT_EQ(fLog.All().find("Could not remove"), std::string::npos) << fLog.All();
  if (!child) {
    EXPECT_TRUE(PassesInChildProcess(false)) << "under a 1,024-descriptor limit";
  }
}

// Two catalogue entries whose strings joined to one cache key in the form keys had before
// ("<version>_<product>_<file>") download while the install thread is held busy: each body
// is checked as the very file its own download wrote, and only that file is unpacked. The
// first installs its own build; the second, whose body matches no entry's MD5, never runs
// and ends failing its check.
TEST_F(FaultCatalogueTest, TwoEntriesWhoseStringsJoinedToOneKeyEachRunOnlyTheirOwnCheckedBody) {
  constexpr char kFirst[] = "Velm Sovenn 2024";
  constexpr char kSecond[] = "Velm Jastrone 2024";
  const QString first = QString::fromLatin1(AMUtils::createAssetKey(AMProduct::identity(kFirst, 2024)));
  const QString second = QString::fromLatin1(AMUtils::createAssetKey(AMProduct::identity(kSecond, 2024)));
  QJsonObject catalogue = QJsonDocument::fromJson(QByteArray::fromStdString(CatalogueWithEntry(
                                                      kFirst, {{"version", "18.1.0.208"},
                                                               {"mac_file", "installers/collide-a/5_" + second + "_x.zip"}})))
                              .object();
  QJsonArray products = catalogue["products"].toArray();
  for (qsizetype i = 0; i < products.size(); ++i) {
    QJsonObject entry = products[i].toObject();
    if (entry["name"].toString() != kSecond) continue;
    entry["version"] = "18.1.0.208." + first + ".5";
    entry["mac_file"] = "installers/collide-b/x.zip";
    entry["mac_md5"] = "00000000000000000000000000000000";  // the service's body matches no entry
    products[i] = entry;
  }
  catalogue["products"] = products;
  ASSERT_TRUE(Mock()->SetCatalogue(QJsonDocument(catalogue).toJson(QJsonDocument::Compact).toStdString()) &&
              FetchCatalogue(true));
  AMProduct* a = Product(kFirst);
  AMProduct* b = Product(kSecond);
  AMProduct* busy = Product("Velm Zorrent 2024");
  ASSERT_TRUE(a && b && busy);
  const auto joined = [](AMProduct* product) {
    const VelmAppMgrAPI::t_Product record = product->productRecord();
    const QString url = record.downloads.macUrl;
    return QString(record.version).replace(u'.', u'_') + u'_' +
           QString::fromLatin1(AMUtils::createAssetKey(product->identity())) + u'_' + url.mid(url.lastIndexOf(u'/') + 1);
  };
  ASSERT_EQ(joined(a), joined(b)) << "crafted to share a key of that form";

  // The install thread is held in the third product's start until both downloads have
  // completed (or a minute passes).
  std::atomic<bool> held{false};
  std::atomic<bool> bothDownloaded{false};
  const QMetaObject::Connection hold = QObject::connect(
      Mgr(), &AMInstallMgr::progress, Mgr(),
      [&](AMProduct* reported) {
        if (reported != busy || QThread::currentThread() != Mgr() || held.exchange(true)) return;
        bothDownloaded = WaitUntil(
            [&] { return StateOf(a) == Mgr::kInstallVerify && StateOf(b) == Mgr::kInstallVerify; }, 60000);
      },
      Qt::DirectConnection);
  ASSERT_TRUE(Mock()->ClearRequests());
  ASSERT_EQ(Mgr()->startInstall(a, {}), 0);
  ASSERT_EQ(Mgr()->startInstall(b, {}), 0);
  // Both downloads are queued (the second waits for the first's slot) before the thread is held.
  const auto requested = [&](AMProduct* product) {
    return Mgr()->downloadWaits(product) || RequestsFor(InstallerPathOf(product)) > 0;
  };
  ASSERT_TRUE(WaitUntil([&] { return requested(a) && requested(b); }));
  ASSERT_EQ(Mgr()->startInstall(busy, {}), 0);
  for (AMProduct* product : {a, b, busy}) {
    WaitUntil([&] {
      const State state = StateOf(product);
      return state == Mgr::kInstallDone || state == Mgr::kInstallFailed || state == Mgr::kInstallCancelled;
    });
  }
  QObject::disconnect(hold);
  EXPECT_TRUE(held.load());
  EXPECT_TRUE(bothDownloaded.load()) << "both bodies were downloaded while the install thread was held";
  int error = 0;
  EXPECT_EQ(StateOf(a, &error), Mgr::kInstallDone) << Mgr()->failureReason(a).logWords().toStdString() << fLog.All();
  EXPECT_EQ(StateOf(b, &error), Mgr::kInstallFailed);
  EXPECT_EQ(error, Mgr::kErrChecksum) << Mgr()->failureReason(b).logWords().toStdString();
  EXPECT_TRUE(QFileInfo::exists(AMInstallTest::Applications() + "/" + kFirst));
  EXPECT_FALSE(QFileInfo::exists(AMInstallTest::Applications() + "/" + kSecond)) << "the unchecked body never ran";
  EXPECT_EQ(fLog.All().find("is not started"), std::string::npos) << fLog.All();
}

// An installer whose file name is 240 bytes installs: its cache key is a digest, so that
// the entry, the temporary it is downloaded to and the unpack folder fit in a folder entry.
// Uninstalled, with its installer in the cache, the sweep keeps that installer (the
// catalogue needs it) and removes its unpack folder, and the next install takes it from
// the cache.
TEST_F(AMInstallDownloads, AnInstallerWithALongFileNameInstallsThroughTheCache) {
  const QString name = QString(236, u'n') + ".zip";
  const QJsonObject fields{{"mac_file", "installers/" + name},
                           {"mac_url", QJsonValue::Null},
                           {"mac_md5", QJsonValue::Null},
                           {"mac_size", QJsonValue::Null}};
  ASSERT_TRUE(Mock()->SetCatalogue(CatalogueWithEntry("Velm Sovenn 2024", fields)) && FetchCatalogue(true));
  AMProduct* product = Product("Velm Sovenn 2024");
  ASSERT_NE(product, nullptr);
  ASSERT_TRUE(product->productRecord().downloads.macUrl.endsWith(u'/' + name));
  ASSERT_TRUE(Mock()->ClearRequests());
  int error = 0;
  EXPECT_EQ(Install(product, 10000, &error), Mgr::kInstallDone) << fLog.All();
  EXPECT_EQ(error, 0) << Mgr()->failureReason(product).logWords().toStdString();
  EXPECT_EQ(RequestsFor(InstallerPathOf(product)), 1u);
  const QString cache = AMCache::sharedInstance()->folder().platformSpecificPath();
  const QString key = QFileInfo(CacheFile(product)).fileName();
  const QStringList ofKey{key + "*", "." + key + "*"};
  EXPECT_TRUE(WaitUntil([&] { return QDir(cache).entryList(ofKey, QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty(); }))
      << "an installer installed goes, and its unpack folder";

  ASSERT_EQ(Uninstall(product, &error), Mgr::kInstallDone) << error;
  const std::string served = VelmTest::TestRoot() + "/mock-cloud/files" + InstallerPathOf(product).substr(6);
  ASSERT_TRUE(QFile::copy(QString::fromStdString(served), CacheFile(product))) << served;
  ASSERT_TRUE(QDir().mkpath(AMInstaller::unpackFolder(CacheFile(product)) + "/Left.app"));
  Mgr()->cleanCache();
  EXPECT_EQ(QDir(cache).entryList(ofKey, QDir::AllEntries | QDir::Hidden | QDir::System), QStringList{key});
  ASSERT_TRUE(Mock()->ClearRequests());
  EXPECT_EQ(Install(product, 10000, &error), Mgr::kInstallDone) << fLog.All();
  EXPECT_EQ(RequestsFor(InstallerPathOf(product)), 0u) << "taken from the cache";
}

// -- races and shut-down ------------------------------------------------------------

// What a start makes of the markers an earlier run left: each case's entry in "Running
// Installs", read by a new manager's start. Only a marker that names a running process of
// this user with its start time is waited for (the product's record under way, Install
// refused); one that cannot be read is said and kept; one that names nothing (garbage, cut
// short, too large), an installer that has ended, a pid now another process's or another
// user's process is said and removed; what is not a regular file is never opened. A folder
// that cannot be read is said. Every case ends at once, and no process named is touched.
class AMInstallMarkers : public FaultCatalogueTest {
 protected:
  void TearDown() override {
    for (const pid_t pid : fChildren) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    FaultCatalogueTest::TearDown();
  }
  // A child of the test: "sleep 60", run through prefix (a program and its arguments) when given.
  // As an installer is started: the leader of a session of its own.
  pid_t Spawn(std::vector<std::string> command) {
    command.insert(command.end(), {"sleep", "60"});
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (err != 0) return 0;
    fChildren.push_back(pid);
    return pid;
  }
  // A new install manager as these tests start it (quick idle and settle), not yet initialised;
  // the caller shuts it down and deletes it.
  static AMInstallMgr* NewManager() {
    auto* manager = new AMInstallMgr();
    manager->setLogging(1);
    manager->setIdleWaitMs(200);
    manager->setInstallerSettleMs(300);
    return manager;
  }
  // Waits until the manager's state of the product is one of states: false past the wait.
  // state and error: the last read.
  static bool WaitForStateOf(AMInstallMgr* manager, AMProduct* product, std::initializer_list<Mgr::InstallState> states,
                             Mgr::InstallState& state, int& error) {
    return WaitUntil([&] {
      double percent = 0;
      manager->getProgress(product, state, percent, error);
      return std::find(states.begin(), states.end(), state) != states.end();
    });
  }
  std::vector<pid_t> fChildren;
};

QByteArray MarkerOf(const QString& name, qint64 pid, quint64 start) {
  QJsonObject marker;
  marker["name"] = name;
  marker["year"] = 2024;
  marker["uninstall"] = false;
  marker["pid"] = pid;
  marker["start"] = QString::number(start);
  marker["cache_key"] = QString();
  return QJsonDocument(marker).toJson(QJsonDocument::Compact);
}

TEST_F(AMInstallMarkers, AStartWaitsOnlyForAMarkerOfARunningInstallerOfThisUserAndSaysEveryOther) {
  AMProduct* product = Product("Velm Pravoni 2024");
  ASSERT_NE(product, nullptr);
  const QString name = product->productRecord().name;
  // A process of this user, one of another user, and one that has ended.
  const pid_t running = Spawn({});
  const pid_t stranger = Spawn({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  ASSERT_GT(running, 0);
  ASSERT_GT(stranger, 0);
  ASSERT_TRUE(WaitUntil([&] { return AMInstaller::processUser(stranger) == 65534; }));
  pid_t ended = 0;
  char program[] = "true";
  char* argv[] = {program, nullptr};
  ASSERT_EQ(::posix_spawnp(&ended, program, nullptr, nullptr, argv, environ), 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const quint64 runningStart = AMInstaller::processStartTime(running);
  const quint64 strangerStart = AMInstaller::processStartTime(stranger);
  ASSERT_NE(runningStart, 0u);
  const QByteArray live = MarkerOf(name, running, runningStart);
  // A marker with its boot and its error file, as they are written now.
  const auto withFields = [](const QByteArray& marker, const QString& boot, const QString& errors) {
    QJsonObject fields = QJsonDocument::fromJson(marker).object();
    if (!boot.isEmpty()) fields["boot"] = boot;
    if (!errors.isEmpty()) fields["errors"] = errors;
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
  };
  const QString boot = QString::fromLatin1(VelmProcessGetBootTag());
  ASSERT_FALSE(boot.isEmpty());
  const QString otherBoot = boot == "00000001" ? "00000002" : "00000001";

  enum Entry { kFile, kLink, kFifo, kFolder, kDangling, kFolderIsFile, kFolderLocked, kFolderTooLong };
  struct Case {
    const char* what;
    Entry entry;
    QByteArray contents;
    bool unreadable;  // mode 000, its permissions applied to the test's thread
    bool waits;       // the product's work is under way
    bool kept;        // the entry is still there afterwards
    const char* said;
    const char* judged = nullptr;  // ended while no manager ran: the record fails saying this
  } cases[] = {
      {"a running installer", kFile, live, false, true, true, "that an earlier run started still runs"},
      {"a link to its marker", kLink, live, false, true, true, "that an earlier run started still runs"},
      {"garbage", kFile, "\x01not a marker{", false, false, false, "is not a marker (unreadable contents): removed"},
      {"cut short", kFile, live.left(live.size() / 2), false, false, false, "is not a marker"},
      {"empty", kFile, "", false, false, false, "is not a marker"},
      {"too large", kFile, live + QByteArray(128 * 1024, ' '), false, false, false, "is not a marker"},
      {"no pid", kFile, MarkerOf(name, 0, runningStart), false, false, false, "is not a marker"},
      {"an ended installer", kFile, MarkerOf(name, ended, runningStart), false, false, false,
       "names an installer or uninstaller that has ended: what it left is judged",
       "the installer ended without installing the product"},
      {"an ended installer with its error output", kFile,
       withFields(MarkerOf(name, ended, runningStart), boot, "left.errors"), false, false, false,
       "names an installer or uninstaller that has ended: what it left is judged",
       "the installer's last line of error output: cannot write the bundle"},
      {"a reused pid", kFile, MarkerOf(name, running, runningStart + 1), false, false, false,
       "names an installer or uninstaller that has ended: what it left is judged",
       "the installer ended without installing the product"},
      {"a running process of this boot", kFile, withFields(live, boot, {}), false, true, true,
       "that an earlier run started still runs"},
      {"a process of another boot", kFile, withFields(live, otherBoot, {}), false, false, false,
       "names a process of an earlier boot: what it left is judged",
       "the installer ended without installing the product"},
      {"another user's process", kFile, MarkerOf(name, stranger, strangerStart), false, false, false,
       "names a process of another user: removed"},
      {"unreadable", kFile, live, true, false, true, "Could not read the marker"},
      {"a FIFO", kFifo, {}, false, false, true, nullptr},
      {"a folder", kFolder, {}, false, false, true, nullptr},
      {"a dangling link", kDangling, {}, false, false, true, nullptr},
      {"a file in place of the folder", kFolderIsFile, {}, false, false, true, "Could not read the folder"},
      {"a folder that cannot be read", kFolderLocked, live, true, false, true, "Could not read the folder"},
      {"a folder name too long", kFolderTooLong, {}, false, false, false, "Could not read the folder"},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString data = c.entry == kFolderTooLong ? fFolder.path() + "/" + QString(5000, u'x')
                                                   : fFolder.path() + "/start-" + QString::number(++serial);
    const QString markers = data + "/Running Installs";
    const QString entry = markers + QStringLiteral("/%1-%2.json").arg(running).arg(runningStart);
    if (c.entry == kFolderIsFile) {
      ASSERT_TRUE(QDir().mkpath(data));
      ASSERT_TRUE(VelmTest::WriteFile(markers.toStdString(), live.toStdString()));
    } else if (c.entry != kFolderTooLong) {
      ASSERT_TRUE(QDir().mkpath(markers));
    }
    switch (c.entry) {
      case kFile:
      case kFolderLocked:
        ASSERT_TRUE(VelmTest::WriteFile(entry.toStdString(), c.contents.toStdString()));
        break;
      case kLink:
        ASSERT_TRUE(VelmTest::WriteFile((data + "/elsewhere").toStdString(), c.contents.toStdString()));
        ASSERT_TRUE(QFile::link(data + "/elsewhere", entry));
        break;
      case kFifo:
        ASSERT_EQ(::mkfifo(entry.toUtf8().constData(), 0600), 0);
        break;
      case kFolder:
        ASSERT_TRUE(QDir().mkpath(entry));
        break;
      case kDangling:
        ASSERT_TRUE(QFile::link(data + "/absent", entry));
        break;
      default:
        break;
    }
    const QString errors = markers + "/left.errors";
    if (c.judged) {
      ASSERT_TRUE(VelmTest::WriteFile(errors.toStdString(), "first\ncannot write the bundle\n\n"));
    }
    if (c.unreadable) {
      ASSERT_EQ(::chmod((c.entry == kFolderLocked ? markers : entry).toUtf8().constData(), 0), 0);
    }
    fLog.Clear();
    auto* manager = NewManager();
    {
      std::optional<VelmTest::FilePermissionsApply> permissions;
      if (c.unreadable) permissions.emplace();
      ASSERT_EQ(manager->initialize(VelmQtPath(data, true)), 0);
    }
    const std::string said = fLog.All();
    if (c.said) {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    } else {
      EXPECT_EQ(said.find("marker"), std::string::npos) << "never opened: " << said;
    }
    if (!c.judged) {
      EXPECT_EQ(manager->workUnderWay().size(), c.waits ? 1u : 0u);
      EXPECT_EQ(manager->clearState(product), c.waits ? kVelmErrCannotOperate : kVelmNoErr);
    }
    if (c.waits) {
      EXPECT_EQ(manager->startInstall(product, {}), kVelmErrCannotOperate) << "no second installer beside it";
      ASSERT_TRUE(WaitUntil([&] {
        AMInstallMgr::InstallState state{};
        double percent = 0;
        int error = 0;
        manager->getProgress(product, state, percent, error);
        return state == Mgr::kInstallInstall;
      })) << "taken as the product's record";
    }
    if (c.judged) {
      // Judged at once as a take-over that ended: what it left on disk (nothing here), its
      // last line of error output said beside; its marker and error file go.
      AMInstallMgr::InstallState state{};
      int error = 0;
      ASSERT_TRUE(WaitForStateOf(manager, product, {Mgr::kInstallFailed}, state, error));
      EXPECT_EQ(error, Mgr::kErrNotConfirmed);
      EXPECT_TRUE(manager->workUnderWay().empty()) << "judged, it is no work under way";
      const std::string words = manager->failureReason(product).words(false).toStdString();
      EXPECT_NE(words.find(c.judged), std::string::npos) << words;
      EXPECT_FALSE(QFileInfo::exists(errors));
      EXPECT_EQ(manager->clearState(product), kVelmNoErr);
    }
    if (c.unreadable) ::chmod((c.entry == kFolderLocked ? markers : entry).toUtf8().constData(), 0700);
    const QFileInfo left(c.entry == kFolderIsFile ? markers : entry);
    EXPECT_EQ(left.exists() || left.isSymLink(), c.kept);
    manager->shutdown();
    delete manager;
    EXPECT_TRUE(AMInstaller::isInstallerRunning(running)) << "no process a marker names is touched";
    EXPECT_TRUE(AMInstaller::isInstallerRunning(stranger));
    QDir(data).removeRecursively();
  }
}

// A marker's temporary whose writer no longer runs was left by a start killed before its
// installer ran anything (the installer waits for its marker): it goes; a running writer's stays.
TEST_F(AMInstallMarkers, AStartSweepsTheMarkerTemporaryOfAKilledStart) {
  const QString markers = fFolder.path() + "/sweep/Running Installs";
  ASSERT_TRUE(QDir().mkpath(markers));
  const QString boot = QString::fromLatin1(VelmProcessGetBootTag());
  const quint64 ours = AMInstaller::processStartTime(::getpid());
  const QString dead = markers + QStringLiteral("/.%1-5.json.velm-%1-%2-%3-1-0000abcd").arg(EndedPid()).arg(ours).arg(boot);
  const QString live =
      markers + QStringLiteral("/.%1-5.json.velm-%1-%2-%3-2-0000abcd").arg(::getpid()).arg(ours).arg(boot);
  const QByteArray whole = MarkerOf(QStringLiteral("Velm Pravoni 2024"), EndedPid(), 5);
  ASSERT_TRUE(VelmTest::WriteFile(dead.toStdString(), whole.toStdString()));
  ASSERT_TRUE(VelmTest::WriteFile(live.toStdString(), whole.toStdString()));
  auto* manager = NewManager();
  ASSERT_EQ(manager->initialize(VelmQtPath(fFolder.path() + "/sweep", true)), 0);
  EXPECT_FALSE(QFileInfo::exists(dead));
  EXPECT_TRUE(QFileInfo::exists(live));
  EXPECT_NE(fLog.All().find("of a start that was killed names no installer: removed"), std::string::npos) << fLog.All();
  EXPECT_TRUE(manager->workUnderWay().empty());
  manager->shutdown();
  delete manager;
}

// An installer an earlier run left that never ends: taken as the product's record, it gets
// the time limit counted from its start (here just before the take-over), is ended then, and
// the record fails saying so.
TEST_F(AMInstallMarkers, AnInstallerAnEarlierRunLeftThatNeverEndsIsEndedAtTheTimeLimit) {
  AMProduct* product = Product("Velm Pravoni 2024");
  ASSERT_NE(product, nullptr);
  const pid_t stuck = Spawn({});
  ASSERT_GT(stuck, 0);
  const quint64 start = AMInstaller::processStartTime(stuck);
  ASSERT_NE(start, 0u);
  const QString data = fFolder.path() + "/left";
  const QString marker = data + QStringLiteral("/Running Installs/%1-%2.json").arg(stuck).arg(start);
  ASSERT_TRUE(VelmTest::WriteFile(marker.toStdString(),
                                  MarkerOf(product->productRecord().name, stuck, start).toStdString()));
  auto* manager = NewManager();
  manager->setInstallerTimeoutMs(2000);
  ASSERT_EQ(manager->initialize(VelmQtPath(data, true)), 0);
  AMInstallMgr::InstallState state{};
  int error = 0;
  const auto now = [&] {
    double percent = 0;
    manager->getProgress(product, state, percent, error);
    return state;
  };
  ASSERT_TRUE(WaitUntil([&] { return now() == Mgr::kInstallInstall; })) << "taken as the product's record";
  ASSERT_TRUE(WaitUntil([&] { return now() != Mgr::kInstallInstall; }));
  EXPECT_EQ(state, Mgr::kInstallFailed);
  EXPECT_EQ(error, Mgr::kErrNotConfirmed);
  EXPECT_EQ(manager->failureReason(product).words(false), "the installer did not end within 2 s and was stopped");
  int status = 0;
  EXPECT_EQ(::waitpid(stuck, &status, 0), stuck);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "ended, and within its grace";
  fChildren.clear();
  EXPECT_FALSE(QFileInfo::exists(marker)) << "its marker goes with the record's end";
  EXPECT_EQ(manager->clearState(product), kVelmNoErr) << "no longer under way: Install may start again";
  manager->shutdown();
  delete manager;
}

// An installer an earlier run left of a product that no catalogue lists (none loaded yet,
// another account's, or no longer offered) is taken at once from what its marker names: its
// record is found by the product's name and year, no Install starts beside it, and its end is
// judged as for one of ours (here it installed nothing: failed 309), its marker gone with it.
TEST_F(AMInstallMarkers, AnInstallerOfAProductNoCatalogueListsIsWatchedFromTheStart) {
  const QString name = QStringLiteral("Velm Unlisted 2024");
  ASSERT_EQ(Product(name.toStdString().c_str()), nullptr);
  const pid_t left = Spawn({});
  ASSERT_GT(left, 0);
  const quint64 start = AMInstaller::processStartTime(left);
  ASSERT_NE(start, 0u);
  const QString data = fFolder.path() + "/unlisted";
  const QString marker = data + QStringLiteral("/Running Installs/%1-%2.json").arg(left).arg(start);
  QJsonObject fields = QJsonDocument::fromJson(MarkerOf(name, left, start)).object();
  fields["version"] = QStringLiteral("18.1.0.150");
  fields["mac_url"] = QStringLiteral("https://127.0.0.1:9/files/installers/unlisted-2024.zip");
  ASSERT_TRUE(VelmTest::WriteFile(marker.toStdString(), QJsonDocument(fields).toJson().toStdString()));
  auto* manager = NewManager();
  ASSERT_EQ(manager->initialize(VelmQtPath(data, true)), 0);
  CoreRef<AMProduct> entry;
  AMInstallMgr::InstallState state{};
  int error = 0;
  const auto now = [&] {
    double percent = 0;
    manager->getProgress(entry.get(), state, percent, error);
    return state;
  };
  ASSERT_TRUE(WaitUntil([&] {
    entry = manager->recordedProduct(name.toUpper(), 2024);
    return entry && now() == Mgr::kInstallInstall;
  })) << "taken as the product's record";
  EXPECT_EQ(entry->year, 2024);
  EXPECT_EQ(manager->startInstall(entry.get(), {}), kVelmErrCannotOperate) << "no second installer beside it";
  ASSERT_EQ(::kill(left, SIGKILL), 0);
  ASSERT_EQ(::waitpid(left, nullptr, 0), left);
  fChildren.clear();
  ASSERT_TRUE(WaitUntil([&] {
    const Mgr::InstallState at = now();
    return at == Mgr::kInstallFailed || at == Mgr::kInstallDone || at == Mgr::kInstallCancelled;
  }));
  EXPECT_EQ(state, Mgr::kInstallFailed);
  EXPECT_EQ(error, Mgr::kErrNotConfirmed);
  EXPECT_EQ(manager->failureReason(entry.get()).words(false), "the installer ended without installing the product");
  EXPECT_FALSE(QFileInfo::exists(marker)) << "its marker goes with the record's end";
  manager->shutdown();
  delete manager;
}

// An uninstaller an earlier run left that ended while no manager ran, the product still on
// disk: the start judges it failed (313), and the failure stays with the product's name and
// year for its row, past the installed scan a sign-in runs, until its next work starts.
TEST_F(AMInstallMarkers, AnUninstallThatFailedWhileNoManagerRanIsKeptForTheProductsRow) {
  AMProduct* product = Product("Velm Sovenn 2024");
  ASSERT_NE(product, nullptr);
  ASSERT_EQ(Install(product), Mgr::kInstallDone);
  const QString name = product->productRecord().name;
  pid_t ended = 0;
  char program[] = "true";
  char* argv[] = {program, nullptr};
  ASSERT_EQ(::posix_spawnp(&ended, program, nullptr, nullptr, argv, environ), 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const QString data = fFolder.path() + "/uninstall-left";
  const QString marker = data + QStringLiteral("/Running Installs/%1-1.json").arg(ended);
  QJsonObject fields = QJsonDocument::fromJson(MarkerOf(name, ended, 1)).object();
  fields["uninstall"] = true;
  ASSERT_TRUE(VelmTest::WriteFile(marker.toStdString(), QJsonDocument(fields).toJson().toStdString()));

  auto* manager = NewManager();
  ASSERT_EQ(manager->initialize(VelmQtPath(data, true)), 0);
  AMInstallMgr::InstallState state{};
  int error = 0;
  ASSERT_TRUE(WaitForStateOf(manager, product, {Mgr::kInstallFailed}, state, error));
  EXPECT_EQ(error, Mgr::kErrStillInstalled);
  const AMInstallReason judged = manager->failureReason(product);
  EXPECT_NE(judged.words(false).indexOf(QStringLiteral("the product is still at ")), -1) << judged.words(false).toStdString();
  const auto kept = [&](const char* when) {
    int failedWith = 0;
    AMInstallReason reason;
    const bool failed = manager->uninstallFailure(name.toUpper(), 2024, failedWith, reason);
    EXPECT_TRUE(failed) << when;
    EXPECT_EQ(failedWith, Mgr::kErrStillInstalled) << when;
    EXPECT_EQ(reason.words(false), judged.words(false)) << when;
  };
  kept("after the start");
  EXPECT_FALSE(QFileInfo::exists(marker));
  ASSERT_EQ(Installed()->scan(), 0);
  kept("after the installed scan");

  // Its next uninstall starts and removes it: nothing failed is kept any more.
  ASSERT_EQ(manager->uninstall(product), 0);
  ASSERT_TRUE(WaitForStateOf(manager, product, {Mgr::kInstallDone, Mgr::kInstallFailed}, state, error));
  EXPECT_EQ(state, Mgr::kInstallDone);
  int failedWith = 0;
  AMInstallReason reason;
  EXPECT_FALSE(manager->uninstallFailure(name, 2024, failedWith, reason));
  EXPECT_EQ(failedWith, 0);
  manager->shutdown();
  delete manager;
}

constexpr char kStartChildFolder[] = "VELM_INSTALL_START_CHILD_FOLDER";

// A start of an install manager over the data folder its parent names, which kills it: in a
// child process only (the suite is not listed). Its settle outlasts the kill, so it judges
// nothing. "<folder>/started" says it has started.
TEST(AMInstallStartChild, StartsOverTheNamedFolderUntilKilled) {
  const char* folder = std::getenv(kStartChildFolder);
  ASSERT_NE(folder, nullptr);
  AMCloudTest::App();
  AMProductDB::sharedInstance()->loadFromVelmCore();
  std::unique_ptr<AMInstallMgr> manager(new AMInstallMgr());
  manager->setLogging(1);
  manager->setIdleWaitMs(200);
  manager->setInstallerSettleMs(10 * 60 * 1000);
  ASSERT_EQ(manager->initialize(VelmQtPath(QString::fromUtf8(folder), true)), 0);
  ASSERT_TRUE(VelmTest::WriteFile(std::string(folder) + "/started", ""));
  WaitUntil([] { return false; }, AMCloudTest::kWaitMs);  // killed meanwhile
  manager->shutdown();
}

// The next start after an uninstall that ended while no manager ran (the product stayed),
// killed or ended by Exit at moments of its first second, leaves the marker for the start after
// it unless it judged the uninstall itself; the start that lives on judges it and says the
// failure (313) for the product's row.
TEST_F(AMInstallMarkers, AStartKilledOrEndedInItsFirstSecondLeavesAnEndedUninstallToTheNext) {
  AMProduct* product = Product("Velm Sovenn 2024");
  ASSERT_NE(product, nullptr);
  ASSERT_EQ(Install(product), Mgr::kInstallDone);
  StopSharedManager();
  const QString name = product->productRecord().name;
  const QString data = fFolder.path() + "/uninstall-next";
  QString marker;
  const auto leave = [&] {
    pid_t ended = 0;
    char program[] = "true";
    char* argv[] = {program, nullptr};
    if (::posix_spawnp(&ended, program, nullptr, nullptr, argv, environ) != 0 || ::waitpid(ended, nullptr, 0) != ended)
      return false;
    marker = data + QStringLiteral("/Running Installs/%1-1.json").arg(ended);
    QJsonObject fields = QJsonDocument::fromJson(MarkerOf(name, ended, 1)).object();
    fields["uninstall"] = true;
    return VelmTest::WriteFile(marker.toStdString(), QJsonDocument(fields).toJson().toStdString());
  };
  ASSERT_TRUE(leave());
  const QString started = data + "/started";
  for (const int afterMs : {0, 50, 150, 300, 600, 1000}) {
    SCOPED_TRACE("killed after " + std::to_string(afterMs) + " ms");
    QFile::remove(started);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(VelmTest::kSharedTestRoot, QString::fromStdString(VelmTest::TestRoot()));
    environment.insert(kStartChildFolder, data);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AMInstallStartChild.*")});
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(started) || child.state() == QProcess::NotRunning; },
                          AMCloudTest::kWaitMs * 2));
    ASSERT_TRUE(QFileInfo::exists(started)) << child.readAll().toStdString();
    QThread::msleep(static_cast<unsigned long>(afterMs));
    child.kill();
    EXPECT_TRUE(child.waitForFinished(AMCloudTest::kWaitMs));
    EXPECT_TRUE(QFileInfo::exists(marker)) << "a killed start took the marker of work it never judged";
    if (!QFileInfo::exists(marker)) {
      ASSERT_TRUE(leave());
    }
  }
  for (const int afterMs : {0, 50, 150, 300, 600, 1000}) {
    SCOPED_TRACE("Exit after " + std::to_string(afterMs) + " ms");
    std::unique_ptr<AMInstallMgr> manager(NewManager());
    ASSERT_EQ(manager->initialize(VelmQtPath(data, true)), 0);
    QThread::msleep(static_cast<unsigned long>(afterMs));
    EXPECT_TRUE(manager->workUnderWay().empty()) << "the Exit question names an uninstall that has ended";
    manager->shutdown();
    int error = 0;
    AMInstallReason reason;
    if (manager->uninstallFailure(name, 2024, error, reason)) {
      EXPECT_EQ(error, Mgr::kErrStillInstalled);
      EXPECT_FALSE(QFileInfo::exists(marker)) << "judged, its marker stays";
      ASSERT_TRUE(leave());
    } else {
      EXPECT_TRUE(QFileInfo::exists(marker)) << "a start ended by Exit took the marker of work it never judged";
      if (!QFileInfo::exists(marker)) {
        ASSERT_TRUE(leave());
      }
    }
  }
  std::unique_ptr<AMInstallMgr> manager(NewManager());
  ASSERT_EQ(manager->initialize(VelmQtPath(data, true)), 0);
  AMInstallMgr::InstallState state{};
  int error = 0;
  ASSERT_TRUE(WaitForStateOf(manager.get(), product, {Mgr::kInstallFailed, Mgr::kInstallDone}, state, error));
  EXPECT_EQ(state, Mgr::kInstallFailed);
  EXPECT_EQ(error, Mgr::kErrStillInstalled);
  AMInstallReason reason;
  EXPECT_TRUE(manager->uninstallFailure(name, 2024, error, reason)) << "the failure is kept for the row to say";
  EXPECT_FALSE(QFileInfo::exists(marker));
  manager->shutdown();
}

// A marker that cannot be written (its folder a file or under one, read-only, named past the
// system's bound or at a path past it, or its own path too long to hand the held child), for an
// installer and an uninstaller alike: it is said with its cause, on the row too, and the
// installer is not started (the product is not installed, or stays whole); nothing is left
// behind, the next start on the same folder finds nothing under way, and the same record does
// the work once the folder can take the marker (or fails the same way while it cannot).
struct MarkerWriteCase {
  const char* name;
  enum Fault { kFileInPlace, kParentIsFile, kReadOnly, kTooLong, kPastPathMax, kPathTooLong } fault;
  const char* said;
  const char* row;  // the row's cause
};

void PrintTo(const MarkerWriteCase& c, std::ostream* out) { *out << c.name; }

class AMInstallMarkerWrites : public FaultCatalogueTest,
                              public ::testing::WithParamInterface<std::tuple<MarkerWriteCase, bool>> {};

TEST_P(AMInstallMarkerWrites, AMarkerThatCannotBeWrittenIsSaidAndTheInstallerIsNotStarted) {
  const MarkerWriteCase& c = std::get<0>(GetParam());
  const bool uninstall = std::get<1>(GetParam());
  // Root passes file modes: a read-only folder binds only a child without those capabilities.
  if (c.fault == MarkerWriteCase::kReadOnly && !std::getenv(kChildVariable)) {
    EXPECT_TRUE(PassesInChildProcess(true));
    return;
  }
  AMProduct* product = Product("Velm Sovenn 2024");
  ASSERT_NE(product, nullptr);
  if (uninstall) {
    ASSERT_EQ(Install(product), Mgr::kInstallDone);
    // Its unpack folder goes at the end of the pass that said Done: gone before the manager
    // stops, so that what is left below is the uninstall's.
    ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(CacheFile(product) + ".temp"); }));
  }
  const QString bundle = LaunchPath(product, 2024) + "/Contents/Info.plist";
  QString data = fFolder.path() + "/" + (c.fault == MarkerWriteCase::kTooLong ? QString(5000, u'x') : "markers");
  // A file where the folder, or a folder above it, should be.
  QString file;
  if (c.fault == MarkerWriteCase::kParentIsFile) {
    file = data;
    data += "/data";
  }
  if (c.fault == MarkerWriteCase::kPathTooLong || c.fault == MarkerWriteCase::kPastPathMax) {
    // Each name within the system's bound; the marker folder's path 4090 bytes (it can be made,
    // a marker's path in it cannot be handed on), or past PATH_MAX.
    const int folderBytes = c.fault == MarkerWriteCase::kPathTooLong
                                ? AMInstaller::Process::kMaxRemovedPathBytes - 5 - int(qstrlen("/Running Installs"))
                                : PATH_MAX + 100;
    while (data.size() < folderBytes) data += u'/' + QString(std::min<qsizetype>(200, folderBytes - data.size() - 1), u'x');
    ASSERT_EQ(data.size(), folderBytes);
    if (c.fault == MarkerWriteCase::kPathTooLong) {
      ASSERT_TRUE(QDir().mkpath(data));
    }
  }
  const QString markers = data + "/Running Installs";
  if (c.fault == MarkerWriteCase::kFileInPlace) {
    ASSERT_TRUE(QDir().mkpath(data));
    file = markers;
  } else if (c.fault == MarkerWriteCase::kReadOnly) {
    ASSERT_TRUE(QDir().mkpath(markers));
    ASSERT_EQ(::chmod(markers.toUtf8().constData(), 0500), 0);
  }
  if (!file.isEmpty()) {
    ASSERT_TRUE(VelmTest::WriteFile(file.toStdString(), "not a folder"));
  }
  StopSharedManager();
  const auto start = [&](AMInstallMgr* manager) {
    return uninstall ? manager->uninstall(product) : manager->startInstall(product, {});
  };
  const auto ended = [&](AMInstallMgr* manager, int& error) {
    AMInstallMgr::InstallState state{};
    EXPECT_TRUE(WaitUntil([&] {
      double percent = 0;
      manager->getProgress(product, state, percent, error);
      return state == Mgr::kInstallDone || state == Mgr::kInstallFailed || state == Mgr::kInstallCancelled;
    }));
    return state;
  };
  const int launchError = uninstall ? AMInstaller::kErrUninstallLaunch : AMInstaller::kErrLaunch;
  const std::string notStarted = std::string(uninstall ? " of the uninstaller" : " of the installer") +
                                 " of Velm Sovenn 2024, which is not started: ";
  std::unique_ptr<AMInstallMgr> manager(new AMInstallMgr());
  manager->setLogging(1);
  manager->setIdleWaitMs(200);
  manager->setInstallerSettleMs(300);
  ASSERT_EQ(manager->initialize(VelmQtPath(data, true)), 0);
  const size_t mark = fLog.All().size();
  ASSERT_EQ(start(manager.get()), 0);
  int error = 0;
  EXPECT_EQ(ended(manager.get(), error), Mgr::kInstallFailed);
  EXPECT_EQ(error, launchError);
  // Nothing ran.
  EXPECT_EQ(Installed()->contains(product->productRecord().name, 2024), uninstall);
  EXPECT_EQ(QFileInfo::exists(bundle), uninstall);
  const std::string said = fLog.All().substr(mark);
  EXPECT_EQ(said.find(uninstall ? "Uinstaller for" : "Confirmed"), std::string::npos) << said;
  EXPECT_NE(said.find("Could not write the marker"), std::string::npos) << said;
  EXPECT_NE(said.find(notStarted + c.said), std::string::npos) << said;
  const std::string row = manager->failureReason(product).words(true).toStdString();
  EXPECT_NE(row.find(std::string(uninstall ? "the uninstaller" : "the installer") + " was not started: its record in " +
                     markers.toStdString() + " could not be written: " + c.row),
            std::string::npos)
      << row;
  // Nothing is left behind: no marker or error file, no installer cached or unpacked.
  const auto nothingLeft = [&] {
    if (QFileInfo(markers).isDir()) {
      EXPECT_TRUE(QDir(markers).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
          << QDir(markers).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' ').toStdString();
    }
    if (!file.isEmpty()) {
      EXPECT_EQ(VelmTest::ReadFile(file.toStdString()), "not a folder");
    }
    EXPECT_FALSE(QFileInfo::exists(CacheFile(product)));
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(CacheFile(product) + ".temp"); }));
  };
  nothingLeft();
  manager->shutdown();
  manager.reset();
  // The next start on the same folder finds nothing under way.
  manager.reset(new AMInstallMgr());
  manager->setLogging(1);
  manager->setIdleWaitMs(200);
  manager->setInstallerSettleMs(300);
  const size_t next = fLog.All().size();
  ASSERT_EQ(manager->initialize(VelmQtPath(data, true)), 0);
  EXPECT_TRUE(manager->workUnderWay().empty());
  EXPECT_EQ(manager->clearState(product), kVelmNoErr);
  const bool mendable = c.fault != MarkerWriteCase::kTooLong && c.fault != MarkerWriteCase::kPastPathMax &&
                        c.fault != MarkerWriteCase::kPathTooLong;
  if (c.fault == MarkerWriteCase::kReadOnly) {
    ASSERT_EQ(::chmod(markers.toUtf8().constData(), 0700), 0);
  } else if (mendable) {
    ASSERT_TRUE(QFile::remove(file));
  }
  ASSERT_EQ(start(manager.get()), 0);
  const Mgr::InstallState again = ended(manager.get(), error);
  if (mendable) {
    // The same record does the work.
    EXPECT_EQ(again, Mgr::kInstallDone) << fLog.All().substr(next);
    EXPECT_EQ(Installed()->contains(product->productRecord().name, 2024), !uninstall);
  } else {
    // It fails the same way, and again leaves nothing.
    EXPECT_EQ(again, Mgr::kInstallFailed);
    EXPECT_EQ(error, launchError);
    EXPECT_EQ(Installed()->contains(product->productRecord().name, 2024), uninstall);
    nothingLeft();
  }
  manager->shutdown();
  manager.reset();
  ::chmod(markers.toUtf8().constData(), 0700);
}

const MarkerWriteCase kMarkerWrites[] = {
    {"FileInPlaceOfTheFolder", MarkerWriteCase::kFileInPlace, "its folder could not be made (Not a directory)",
     "the folder does not exist"},
    {"FileInPlaceOfItsParent", MarkerWriteCase::kParentIsFile, "its folder could not be made (Not a directory)",
     "the folder does not exist"},
    {"ReadOnlyFolder", MarkerWriteCase::kReadOnly, "Permission denied", "permission denied"},
    {"FolderNameTooLong", MarkerWriteCase::kTooLong, "its folder could not be made (File name too long)",
     "the file name is too long"},
    {"FolderPathPastPathMax", MarkerWriteCase::kPastPathMax, "its folder could not be made (File name too long)",
     "the file name is too long"},
    {"MarkerPathTooLong", MarkerWriteCase::kPathTooLong, "the held child could not be told its name (File name too long)",
     "the file name is too long"},
};

INSTANTIATE_TEST_SUITE_P(Faults, AMInstallMarkerWrites,
                         ::testing::Combine(::testing::ValuesIn(kMarkerWrites), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<MarkerWriteCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Uninstall" : "Install");
                         });

class AMInstallRaces : public FaultCatalogueTest {};

TEST_F(AMInstallRaces, InstalledScanAgainstUninstallsNeverDeadlocks) {
  constexpr int kRounds = 200;
  AMProduct* product = Product("Velm Sovenn 2024");
  ASSERT_NE(product, nullptr);
  // An uninstaller that ends at once, and a recorded installation that is gone from disk:
  // every scan drops it and clears the product's state while uninstalls run. Its executable
  // has the name an installed uninstaller has, since the process-wide bundle registry keeps
  // this Info.plist for the folder after the test.
  const QString contents = AMInstallTest::SharedVelm() + "/Remove Velm Sovenn 2024.app/Contents";
  const QString executable = contents + "/MacOS/Velm Sovenn 2024";
  ASSERT_TRUE(VelmTest::WriteFile((contents + "/Info.plist").toStdString(),
                                  "<plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
                                  "<string>Velm Sovenn 2024</string></dict></plist>"));
  ASSERT_TRUE(VelmTest::WriteFile(executable.toStdString(), "#!/bin/sh\nexit 0\n"));
  ASSERT_TRUE(QFile::setPermissions(executable, QFile::ReadOwner | QFile::ExeOwner));
  const QString gone = AMInstallTest::Root() + "/gone/Velm Sovenn 2024.app";
  const std::string db = R"({"version":1,"installed":[{"name":"Velm Sovenn 2024","year":2024,"version":202400,)"
                         R"("build":1,"install_path":")" + gone.toStdString() + R"(","executable_path":")" +
                         gone.toStdString() + R"(","plugin_id":"","id":3,"install_date":""}]})";
  ASSERT_TRUE(VelmTest::WriteFile(Installed()->filePath().platformSpecificPath().toStdString(), db));
  Mgr()->setIdleWaitMs(10);
  Mgr()->setInstallerSettleMs(0);

  std::atomic<int> scans{0};
  auto scanner = std::async(std::launch::async, [&] {
    for (int i = 0; i < kRounds; ++i) {
      Installed()->load(fFolder);
      Installed()->scan();
      ++scans;
    }
  });
  int uninstalls = 0, cleared = 0, done = 0;
  for (int i = 0; i < kRounds; ++i) {
    if (Mgr()->uninstall(product) == 0) ++uninstalls;
    const bool settled = WaitUntil([&] {
      const State state = StateOf(product);
      return state == Mgr::kInstallNone || state == Mgr::kInstallDone || state == Mgr::kInstallFailed;
    });
    ASSERT_TRUE(settled) << "round " << i;
    const State state = StateOf(product);
    cleared += state == Mgr::kInstallNone;
    done += state == Mgr::kInstallDone;
  }
  ASSERT_EQ(scanner.wait_for(std::chrono::milliseconds(AMCloudTest::kWaitMs)), std::future_status::ready);
  EXPECT_EQ(scans.load(), kRounds);
  EXPECT_EQ(uninstalls, kRounds);
  EXPECT_GT(done, 0) << "uninstallations completed";
  std::printf("[          ] %d of %d rounds ended with the state cleared by the scan\n", cleared, kRounds);
}

TEST_F(AMInstallRaces, ShutdownInterruptsTheWaitsOfAPass) {
  AMProduct* stubborn = Product("Velm Jastrone 2024");  // ignores the quit request
  AMProduct* stalled = Product("Velm Sovenn 2024");
  ASSERT_NE(stubborn, nullptr);
  ASSERT_NE(stalled, nullptr);
  ASSERT_EQ(Install(stubborn), Mgr::kInstallDone);
  ASSERT_GT(Launch(stubborn, 2024), 0);
  ASSERT_TRUE(Mock()->SetFault("files", R"({"kind":"stall","path":")" + InstallerPathOf(stalled) + R"("})"));
  AMDownloadMgr::sharedInstance()->setStallTimeoutMs(AMDownloadMgr::kStallTimeoutMs);

  auto* manager = new AMInstallMgr();
  manager->setLogging(1);
  manager->setIdleWaitMs(200);
  manager->setUninstallQuitWaitMs(60000);
  ASSERT_EQ(manager->initialize(fFolder), 0);
  ASSERT_TRUE(Mock()->ClearRequests());
  ASSERT_EQ(manager->startInstall(stalled, {}), 0);
  ASSERT_TRUE(Mock()->WaitForRequests(1, 30)) << "the download has started and stalls";
  ASSERT_EQ(manager->uninstall(stubborn), 0);
  ASSERT_TRUE(WaitUntil([&] { return fLog.All().find("Asking program Velm Jastrone 2024 to quit.") != std::string::npos; }));

  QElapsedTimer timer;
  timer.start();
  manager->shutdown();
  const qint64 stopped = timer.elapsed();
  EXPECT_TRUE(manager->isFinished());
  AMInstallMgr::InstallState state{};
  double percent = 0;
  int error = 0;
  ASSERT_TRUE(manager->getProgress(stubborn, state, percent, error));
  EXPECT_EQ(state, Mgr::kInstallStartUninstall) << "the minute-long wait for the product was cut short";
  ASSERT_TRUE(manager->getProgress(stalled, state, percent, error));
  EXPECT_EQ(state, Mgr::kInstallDownload);
  // Then the download manager cancels the stalled transfer.
  timer.restart();
  EXPECT_EQ(AMDownloadMgr::sharedInstance()->shutdown(), 0);
  const qint64 cancelled = timer.elapsed();
  std::printf("[          ] install thread stopped in %lld ms, downloads in %lld ms\n", static_cast<long long>(stopped),
              static_cast<long long>(cancelled));
  delete manager;
  ASSERT_EQ(AMDownloadMgr::intialize(), 0);
}

// The live processes whose command line holds text.
int ProcessesWith(const QString& text) {
  int count = 0;
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = name.toLongLong(&number);
    if (!number) continue;
    QFile cmdline(QStringLiteral("/proc/") + name + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    if (QString::fromUtf8(cmdline.readAll()).contains(text) && AMInstaller::isInstallerRunning(pid)) ++count;
  }
  return count;
}

// The live processes whose command line holds text, by pid.
std::vector<qint64> PidsWith(const QString& text) {
  std::vector<qint64> pids;
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = name.toLongLong(&number);
    if (!number) continue;
    QFile cmdline(QStringLiteral("/proc/") + name + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    if (QString::fromUtf8(cmdline.readAll()).contains(text) && AMInstaller::isInstallerRunning(pid)) pids.push_back(pid);
  }
  return pids;
}

// Past its time an installer is ended and the record fails. At shutdown (Exit) one within
// its time is left to finish on its own, as one ended between moving the old build away and
// placing the new one would leave no product; its marker names it, and the next start
// waits for it: the product's record shows it running, no second installer starts beside
// it, a scan does not drop it, its unpack folder stays, and its end decides the record.
TEST_F(AMInstallRaces, AnInstallerThatDoesNotEndIsEndedPastItsTimeOutAndLeftRunningAtShutdown) {
  AMProduct* product = Product("Velm Pravoni 2024");  // its installer never ends
  ASSERT_NE(product, nullptr);
  const QString unpacked = CacheFile(product) + ".temp/";

  Mgr()->setInstallerTimeoutMs(3000);
  ASSERT_EQ(Mgr()->startInstall(product, {}), 0);
  ASSERT_TRUE(WaitUntil([&] { return ProcessesWith(unpacked) == 1; })) << "the installer runs";
  ASSERT_TRUE(WaitForState(product, Mgr::kInstallFailed));
  int error = 0;
  StateOf(product, &error);
  EXPECT_EQ(error, Mgr::kErrNotConfirmed);
  EXPECT_EQ(Mgr()->failureReason(product).words(false), "the installer did not end within 3 s and was stopped");
  EXPECT_EQ(ProcessesWith(unpacked), 0) << "ended with its group, not left behind";
  Mgr()->setInstallerTimeoutMs(AMInstallMgr::kInstallerTimeoutMs);

  const QString markers = fFolder.path() + "/Running Installs";
  QDir(markers).removeRecursively();  // the shared manager's, of earlier tests
  auto* manager = new AMInstallMgr();
  manager->setLogging(1);
  manager->setIdleWaitMs(200);
  manager->setInstallerSettleMs(300);
  ASSERT_EQ(manager->initialize(fFolder), 0);
  ASSERT_EQ(manager->startInstall(product, {}), 0);
  ASSERT_TRUE(WaitUntil([&] { return ProcessesWith(unpacked) == 1; })) << "the installer runs";
  ASSERT_TRUE(WaitUntil([&] { return QDir(markers).entryList({"*.json"}, QDir::Files).size() == 1; }))
      << "its marker is written";
  EXPECT_EQ(manager->clearState(product), kVelmErrCannotOperate) << "a scan leaves a record under way";
  manager->shutdown();
  const std::vector<qint64> installer = PidsWith(unpacked);
  EXPECT_EQ(installer.size(), 1u) << "not signalled at exit";
  EXPECT_NE(fLog.All().find("Left the installer of Velm Pravoni 2024 to finish on its own at exit."), std::string::npos);
  delete manager;
  EXPECT_EQ(ProcessesWith(unpacked), 1) << "nor when its manager goes";
  EXPECT_EQ(QDir(markers).entryList({"*.json"}, QDir::Files).size(), 1) << "the marker stays for the next start";

  auto* next = new AMInstallMgr();
  next->setLogging(1);
  next->setIdleWaitMs(200);
  next->setInstallerSettleMs(300);
  ASSERT_EQ(next->initialize(fFolder), 0);
  EXPECT_EQ(next->startInstall(product, {}), kVelmErrCannotOperate) << "no second installer beside it";
  EXPECT_EQ(next->clearState(product), kVelmErrCannotOperate);
  ASSERT_EQ(next->workUnderWay().size(), 1u);
  EXPECT_EQ(next->workUnderWay().front().name, "Velm Pravoni 2024");
  const auto stateOf = [&] {
    AMInstallMgr::InstallState state{};
    double percent = 0;
    next->getProgress(product, state, percent, error);
    return state;
  };
  ASSERT_TRUE(WaitUntil([&] { return stateOf() == Mgr::kInstallInstall; })) << "taken as the product's record";
  EXPECT_EQ(next->clearState(product), kVelmErrCannotOperate);
  EXPECT_EQ(ProcessesWith(unpacked), 1);
  EXPECT_TRUE(QFileInfo::exists(unpacked)) << "its unpack folder stays";
  next->cleanCache();
  EXPECT_TRUE(QFileInfo::exists(unpacked)) << "the sweep keeps what the running installer uses";

  // Its end decides the record: this one installed nothing.
  for (const qint64 pid : installer) ::kill(static_cast<pid_t>(pid), SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return stateOf() == Mgr::kInstallFailed; }));
  EXPECT_EQ(error, Mgr::kErrNotConfirmed);
  EXPECT_EQ(next->failureReason(product).words(false), "the installer ended without installing the product");
  EXPECT_TRUE(QDir(markers).entryList({"*.json"}, QDir::Files).isEmpty()) << "its marker goes with it";
  for (const qint64 pid : installer) ::waitpid(static_cast<pid_t>(pid), nullptr, 0);  // the test's own child
  delete next;
}

// An installer downloaded whole whose MD5 check had not run when the program stopped (Exit
// just after the transfer) is never taken for a checked one: the next start removes it and
// the disk has its space back, while a checked installer stays and is used without a download.
TEST_F(AMInstallRaces, AnInstallerLeftUncheckedAtExitIsRemovedByTheNextStartAndACheckedOneIsUsed) {
  AMProduct* product = Product("Velm Sovenn 2024");
  AMProduct* checked = Product("Velm Jastrone 2024");
  ASSERT_NE(product, nullptr);
  ASSERT_NE(checked, nullptr);
  StopSharedManager();  // its start-up sweep would remove the installers of no record of its own
  const QString cache = AMCache::sharedInstance()->folder().platformSpecificPath();
  const qint64 before = FolderBytes(cache);

  // The transfer's completion reports the verify state before it wakes the install thread,
  // which runs a pass only when woken: the completion is held there until the manager has
  // stopped, as Exit stops it.
  std::unique_ptr<AMInstallMgr> manager(new AMInstallMgr());
  manager->setLogging(1);
  manager->setIdleWaitMs(600000);
  std::promise<void> reached;
  std::promise<void> stopped;
  std::shared_future<void> release = stopped.get_future().share();
  std::atomic<bool> held{false};
  QObject::connect(
      manager.get(), &AMInstallMgr::progress, manager.get(),
      [&, release](AMProduct* reported) {
        AMInstallMgr::InstallState state{};
        double percent = 0;
        int error = 0;
        if (reported != product || !manager->getProgress(reported, state, percent, error)) return;
        if (state != Mgr::kInstallVerify || held.exchange(true)) return;
        reached.set_value();
        release.wait();
      },
      Qt::DirectConnection);
  ASSERT_EQ(manager->startInstall(product, {}), 0);
  ASSERT_EQ(manager->initialize(fFolder), 0);
  const bool verifying = reached.get_future().wait_for(std::chrono::milliseconds(AMCloudTest::kWaitMs)) ==
                         std::future_status::ready;
  manager->shutdown();
  stopped.set_value();
  ASSERT_TRUE(verifying) << fLog.All();
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(AMCloudTest::kWaitMs)) << "the transfer's completion ended";
  AMInstallMgr::InstallState state{};
  double percent = 0;
  int error = 0;
  ASSERT_TRUE(manager->getProgress(product, state, percent, error));
  EXPECT_EQ(state, Mgr::kInstallVerify) << "the check never ran";
  const qint64 body = product->productRecord().downloads.macSize;
  ASSERT_GT(body, 0);
  EXPECT_EQ(FolderBytes(cache), before + body) << "the body was written whole";

  // A checked installer left at Exit (the served file, as its check passed).
  const std::string served = VelmTest::TestRoot() + "/mock-cloud/files" + InstallerPathOf(checked).substr(6);
  ASSERT_TRUE(QFile::copy(QString::fromStdString(served), CacheFile(checked))) << served;
  const qint64 kept = QFileInfo(CacheFile(checked)).size();
  const QString stale = cache + "/18_1_0_7_retired-2024.zip";  // an entry every sweep removes
  ASSERT_TRUE(Fill(stale, 4096));
  fLog.Clear();

  AMInstallMgr next;  // the next start, with the catalogue loaded
  next.setIdleWaitMs(50);
  ASSERT_EQ(next.initialize(fFolder), 0);
  ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(stale); }));
  ASSERT_TRUE(WaitUntil([&] { return fLog.All().find("entries that no catalogue build needs") != std::string::npos; }));
  EXPECT_EQ(FolderBytes(cache), before + kept) << "the unchecked body's space is back";
  const QString key = QFileInfo(CacheFile(product)).fileName();
  EXPECT_TRUE(QDir(cache).entryList({key + "*", "." + key + "*"}, QDir::AllEntries | QDir::Hidden).isEmpty())
      << QDir(cache).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString();
  EXPECT_NE(fLog.All().find("Removed 2 entries that no catalogue build needs from the cache."), std::string::npos)
      << fLog.All();
  EXPECT_NE(fLog.All().find("1 of them were installers downloaded whole whose MD5 check had not run."),
            std::string::npos);
  EXPECT_TRUE(QFileInfo::exists(CacheFile(checked))) << "a checked installer stays";

  // The checked one is used without a download; the other is downloaded afresh.
  ASSERT_TRUE(Mock()->ClearRequests());
  const auto install = [&](AMProduct* entry) {
    if (next.startInstall(entry, {}) != 0) return Mgr::kInstallNone;
    WaitUntil([&] {
      next.getProgress(entry, state, percent, error);
      return state == Mgr::kInstallDone || state == Mgr::kInstallFailed || state == Mgr::kInstallCancelled;
    });
    return state;
  };
  EXPECT_EQ(install(checked), Mgr::kInstallDone) << fLog.All();
  EXPECT_EQ(RequestsFor(InstallerPathOf(checked)), 0u) << "the checked installer was used";
  EXPECT_EQ(install(product), Mgr::kInstallDone) << fLog.All();
  EXPECT_GE(RequestsFor(InstallerPathOf(product)), 1u) << "downloaded afresh (a stall under load retries)";
  next.shutdown();
}

// The MD5 check of a large cached installer looks at the stop flag: a shutdown during it
// leaves the record in the verify state with the installer kept, for the next start.
TEST_F(AMInstallRaces, ShutdownDuringTheMd5CheckStopsItAndKeepsTheInstaller) {
  AMProduct* product = Product("Velm Pravoni 2024");
  ASSERT_NE(product, nullptr);
  const QString cached = CacheFile(product);
  StopSharedManager();  // its start-up sweep would remove the installer of no record of its own
  QFile file(cached);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.resize(qint64(2) << 30));  // 2 GiB, sparse: seconds to hash
  file.close();

  auto* manager = new AMInstallMgr();
  manager->setLogging(1);
  manager->setIdleWaitMs(200);
  AMInstallMgr::InstallState state{};
  double percent = 0;
  int error = 0;
  // Queued before the thread starts, so its start-up sweep keeps the installer as the record's.
  ASSERT_EQ(manager->startInstall(product, {}), 0);
  ASSERT_EQ(manager->initialize(fFolder), 0);
  ASSERT_TRUE(WaitUntil([&] {
    manager->getProgress(product, state, percent, error);
    return state == Mgr::kInstallVerify;
  }));
  manager->shutdown();
  ASSERT_TRUE(manager->getProgress(product, state, percent, error));
  EXPECT_EQ(state, Mgr::kInstallVerify) << "the check did not run to its end";
  EXPECT_TRUE(QFileInfo::exists(cached)) << "the installer stays for the next start";
  delete manager;
  QFile::remove(cached);
}

// -- the Exit question's words --------------------------------------------------------

// What the Exit question says of a start holds from the moment Exit is confirmed (holdStarts):
// work said to finish on its own was let run and runs to its end though the manager stops at
// once; work said to stop never runs (a start held at its go ends unstarted, its marker gone)
// and starts over once the manager goes on. Confirmed at many moments after an install's
// download has ended and after an uninstall was asked, and while a start waits at its go.
class AMInstallExitWords : public FaultCatalogueTest {
 protected:
  void TearDown() override {
    Mgr::setBeforeGo(nullptr);
    sRelease.store(true);
    Mgr()->resumeStarts();
    Mgr()->initialize(fFolder);
    FaultCatalogueTest::TearDown();
  }
  // Holds a start at its go until released (bounded).
  static void HoldAtGo(const std::atomic<bool>& /*stop*/) {
    sHeld.fetch_add(1);
    QElapsedTimer timer;
    timer.start();
    while (!sRelease.load() && timer.elapsed() < AMCloudTest::kWaitMs) QThread::msleep(5);
  }
  static inline std::atomic<int> sHeld{0};
  static inline std::atomic<bool> sRelease{true};
};

TEST_F(AMInstallExitWords, WhatTheQuestionSaysOfAStartIsWhatHappens) {
  AMProduct* product = Product("Velm Sovenn 2024");
  ASSERT_NE(product, nullptr);
  const QString name = product->productRecord().name;
  ASSERT_EQ(Install(product), Mgr::kInstallDone);
  const QString bundle = LaunchPath(product, 2024) + "/Contents/Info.plist";
  ASSERT_TRUE(QFileInfo::exists(bundle));
  ASSERT_EQ(Uninstall(product), Mgr::kInstallDone);
  ASSERT_FALSE(QFileInfo::exists(bundle));
  const QString installer = CacheFile(product) + ".temp/";
  const QString uninstaller = AMInstallTest::SharedVelm() + "/" + AMInstaller::uninstallerName(name, 2024);
  const QDir markers(fFolder.path() + "/Running Installs");
  const auto markersLeft = [&] { return markers.entryList({QStringLiteral("*.json")}, QDir::Files).size(); };

  // Moments after the download ended, or after the uninstall was asked; -1: while held at its go.
  int said[2] = {0, 0};  // how often the question said it stops, and that it finishes
  for (const int afterMs : {-1, 0, 10, 40, 70, 90, 110, 130, 160, 240}) {
    for (const bool uninstall : {false, true}) {
      SCOPED_TRACE(std::string(uninstall ? "uninstall " : "install ") +
                   (afterMs < 0 ? std::string("held at its go") : std::to_string(afterMs) + " ms"));
      const size_t mark = fLog.All().size();
      if (afterMs < 0) {
        sHeld.store(0);
        sRelease.store(false);
        Mgr::setBeforeGo(&HoldAtGo);
      }
      ASSERT_EQ(uninstall ? Mgr()->uninstall(product) : Mgr()->startInstall(product, {}), 0);
      if (afterMs < 0) {
        ASSERT_TRUE(WaitUntil([] { return sHeld.load() > 0; })) << "the start never reached its go";
      } else {
        if (!uninstall) {
          // Until the download has ended: read as often as the thread allows.
          QElapsedTimer timer;
          timer.start();
          while (StateOf(product) <= Mgr::kInstallDownload && StateOf(product) >= Mgr::kInstallStart &&
                 timer.elapsed() < AMCloudTest::kWaitMs)
            QThread::yieldCurrentThread();
          ASSERT_GE(StateOf(product), Mgr::kInstallVerify) << "the download did not end";
        }
        QThread::msleep(static_cast<unsigned long>(afterMs));
      }
      // Exit confirmed: the question's words, then the application's end.
      const std::vector<Mgr::Work> work = Mgr()->holdStarts();
      sRelease.store(true);
      Mgr()->shutdown();
      Mgr::setBeforeGo(nullptr);
      const auto item = std::find_if(work.begin(), work.end(), [&](const Mgr::Work& w) { return w.name == name; });
      const bool finishes = item == work.end() || item->installer;  // unlisted: it had ended
      ++said[finishes ? 1 : 0];
      const QString program = uninstall ? uninstaller : installer;
      EXPECT_TRUE(WaitUntil([&] { return ProcessesWith(program) == 0; }));
      if (finishes) {
        EXPECT_EQ(QFileInfo::exists(bundle), !uninstall) << "said to finish, it did not run to its end";
      } else {
        EXPECT_EQ(QFileInfo::exists(bundle), uninstall) << "said to stop, it ran";
        EXPECT_EQ(markersLeft(), 0) << "said to stop, it was let run";
        if (afterMs < 0) {
          EXPECT_NE(fLog.All().find(uninstall ? "Did not start the uninstaller of Velm Sovenn 2024: the application quits."
                                              : "Did not start the installer of Velm Sovenn 2024: the application quits.",
                                    mark),
                    std::string::npos)
              << fLog.All().substr(mark);
        }
      }
      // The manager goes on: what was stopped starts over, and every record ends done.
      Mgr()->resumeStarts();
      ASSERT_EQ(Mgr()->initialize(fFolder), 0);
      ASSERT_TRUE(WaitForState(product, Mgr::kInstallDone)) << fLog.All().substr(mark);
      EXPECT_EQ(QFileInfo::exists(bundle), !uninstall);
      EXPECT_TRUE(WaitUntil([&] { return markersLeft() == 0; })) << "a judged end leaves no marker";
    }
  }
  // A start held at its go is always said to stop; work let run before is said to finish.
  EXPECT_GE(said[0], 2);
  EXPECT_GE(said[1], 1);
}

// OK holds what the question showed when it was pressed: an installer let run after the box
// last changed, before the box could say so, is said and asked again; confirmed then, it runs
// to its end.
TEST_F(AMInstallExitWords, AnInstallerLetRunJustBeforeOkIsSaidAndAskedAgain) {
  AMProduct* product = Product("Velm Sovenn 2024");
  ASSERT_NE(product, nullptr);
  const QString installer = CacheFile(product) + ".temp/";
  AMApplication::initializeResources();
  ASSERT_NE(AMCloudTest::Settings(), nullptr);
  sHeld.store(0);
  sRelease.store(false);
  Mgr::setBeforeGo(&HoldAtGo);
  ASSERT_EQ(Mgr()->startInstall(product, {}), 0);
  ASSERT_TRUE(WaitUntil([] { return sHeld.load() > 0; })) << "the start never reached its go";
  const auto letRun = [] {
    for (const Mgr::Work& item : Mgr()->workUnderWay())
      if (item.installer) return true;
    return false;
  };
  AMMainWindow window;
  std::vector<QString> confirmed;  // what the box showed at each OK
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || confirmed.size() >= 3) return;
    if (confirmed.empty()) {
      // The start is let run while the box still shows what it showed: OK comes before the
      // box hears of it.
      sRelease.store(true);
      QElapsedTimer timer;
      timer.start();
      while (!letRun() && timer.elapsed() < AMCloudTest::kWaitMs) QThread::msleep(5);
    }
    confirmed.push_back(box->text());
    box->button(QMessageBox::Ok)->click();
  });
  answer.start();
  const bool quit = window.confirmQuit();
  answer.stop();
  EXPECT_TRUE(quit);
  Mgr()->shutdown();
  ASSERT_EQ(confirmed.size(), 2u);
  EXPECT_TRUE(confirmed[0].contains("Installing Velm Sovenn 2024: stops when you quit")) << confirmed[0].toStdString();
  EXPECT_TRUE(confirmed[1].contains("Installing Velm Sovenn 2024: finishes on its own after you quit"))
      << confirmed[1].toStdString();
  EXPECT_TRUE(WaitUntil([&] {
    VelmQtPath bundle;
    return Installed()->getExecutablePath(product, bundle) && ProcessesWith(installer) == 0;
  })) << "said to finish, it did not run to its end";
}

// An installer or uninstaller that has ended, its record not yet judged (within its settle),
// runs nothing: the Exit question does not name it as finishing on its own, and once nothing
// else runs it asks nothing.
TEST_F(AMInstallExitWords, AnInstallerThatHasEndedIsNoWorkUnderWay) {
  AMProduct* product = Product("Velm Sovenn 2024");
  ASSERT_NE(product, nullptr);
  const QString installer = CacheFile(product) + ".temp/";
  const QString uninstaller =
      AMInstallTest::SharedVelm() + "/" + AMInstaller::uninstallerName(product->productRecord().name, 2024);
  Mgr()->setInstallerSettleMs(10 * 60 * 1000);  // not judged meanwhile
  for (const bool uninstall : {false, true}) {
    SCOPED_TRACE(uninstall ? "uninstall" : "install");
    ASSERT_EQ(uninstall ? Mgr()->uninstall(product) : Mgr()->startInstall(product, {}), 0);
    const Mgr::InstallState running = uninstall ? Mgr::kInstallWaitUninstall : Mgr::kInstallInstall;
    const QString program = uninstall ? uninstaller : installer;
    // Its work done on disk and its process gone.
    ASSERT_TRUE(WaitUntil([&] {
      VelmQtPath bundle;
      return Installed()->getExecutablePath(product, bundle) != uninstall && ProcessesWith(program) == 0;
    })) << "it never ran to its end";
    EXPECT_EQ(StateOf(product), running) << "judged within its settle";
    EXPECT_TRUE(Mgr()->workUnderWay().empty()) << "named after it has ended";
    Mgr()->setInstallerSettleMs(300);
    ASSERT_TRUE(WaitForState(product, Mgr::kInstallDone));
    Mgr()->setInstallerSettleMs(10 * 60 * 1000);
  }
  Mgr()->setInstallerSettleMs(300);
}

}  // namespace
