// The install manager against the mock cloud service with real fake products, without a
// window: the road of an installation, an update and an uninstallation; the manager's own
// entry; the table of faults; the installed-product scan racing uninstalls; shut-down.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <future>

#include "AMInstallEngineTestSupport.h"
#include "AMUpdateMgr.h"
#include "AMInstalled.h"

namespace {

using AMInstallTest::InstallEngineTest;
using AMInstallTest::WaitUntil;
using Mgr = AMInstallMgr;

constexpr char kQuorvane[] = "Velm Quorvane 2024";

// The states of an installation from the start: the start state is told by the log (the
// thread may move the record on before a reader sees it), the others by progress.
const std::vector<int> kInstallRoad = {6, 7, 8, 9, 10, 11};

std::vector<QString> Names(const std::vector<AMProduct*>& products) {
  std::vector<QString> names;
  for (AMProduct* product : products) {
    names.push_back(product->product.name);
    product->Release();
  }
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
  const int build = AMProductModel::getBuildFromProduct(product->product);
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
  EXPECT_FALSE(QFileInfo::exists(CacheFile(product) + ".temp")) << "and the folder it was unpacked into";
  EXPECT_TRUE(Updates(1).empty());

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
  AMInstalled* entry = Installed()->getEntryCopy(kQuorvane, 2024);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->build, build + 1);
  entry->Release();
  EXPECT_TRUE(Updates(1).empty());

  // -- uninstall while the product runs
  const qint64 again = Launch(product, 2024);
  ASSERT_GT(again, 0);
  int uninstalled = 0;
  QObject::connect(Mgr(), &AMInstallMgr::uninstallComplete, Mgr(), [&](AMProduct* p) { uninstalled += p == product; },
                   Qt::DirectConnection);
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
  QObject::connect(Mgr(), &AMInstallMgr::installerLaunched, Mgr(), [&](AMProduct* p) { launched += p == manager; },
                   Qt::DirectConnection);
  ClearSteps();
  EXPECT_EQ(Install(manager), Mgr::kInstallDone);
  EXPECT_EQ(launched, 1);
  EXPECT_TRUE(AMInstaller::isInstallerRunning(running)) << "no quit request went to the manager";
}

}  // namespace
