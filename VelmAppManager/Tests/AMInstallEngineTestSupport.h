#pragma once
// Shared by the install engine's tests: the process's mock cloud service with a chosen
// catalogue, loaded into the shared catalogue model; the manager's cache, installed-product
// model and registry view in a fresh application-data folder; the shared install manager
// with short waits; a log of every state and percent the manager reports; and the real
// fake products that its installers unpack, launched and ended by the test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <CoreFoundation/CFRef.h>

#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AMCache.h"
#include "AMIconCache.h"
#include "AMCloudTestSupport.h"
#include "AMDownloadMgr.h"
#include "AMInstallMgr.h"
#include "AMInstalledModel.h"
#include "AMInstaller.h"
#include "AMProductDB.h"
#include "AMProductModel.h"
#include "AMUtils.h"
#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmAppMgrAPI.h"
#include "VelmCore/VelmProcess.h"
#include "VelmQtStringUtils.h"

namespace AMInstallTest {

using State = AMInstallMgr::InstallState;

inline QString Root() { return QString::fromStdString(VelmTest::TestRoot()); }
inline QString Applications() { return Root() + "/home/Applications"; }
inline QString SharedVelm() { return Root() + "/usr/share/Velm"; }

// Spins the event loop until cond holds; false after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = AMCloudTest::kWaitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!cond()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  return true;
}

class InstallEngineTest : public ::testing::Test {
 protected:
  struct Step {
    State state;
    double percent;
    int error;
  };

  void SetUp() override {
    AMCloudTest::App();
    ASSERT_NE(AMCloudTest::Mock(), nullptr);
    AMCloudTest::TrustMock();
    ASSERT_TRUE(Mock()->ClearFaults());
    ASSERT_TRUE(Mock()->SetRate(0));

    // A fresh application-data folder for each test: an empty cache and Installed.db.
    static int serial = 0;
    fFolder.setPath(Root() + "/appdata-" + QString::number(++serial), true);
    ASSERT_TRUE(QDir().mkpath(fFolder.path()));
    ASSERT_EQ(AMCache::sharedInstance()->initialize(fFolder), 0);
    ASSERT_EQ(AMIconCache::sharedInstance()->initialize(fFolder), 0);
    ASSERT_EQ(Installed()->load(fFolder), 0);
    AMProductDB::sharedInstance()->loadFromVelmCore();
    AMProductModel::sharedInstance()->updateTimer().stop();

    ASSERT_EQ(AMDownloadMgr::intialize(), 0);
    AMDownloadMgr::sharedInstance()->setStallTimeoutMs(1500);
    Mgr()->setRetryUnitMs(50);
    Mgr()->setIdleWaitMs(200);
    Mgr()->setUninstallQuitWaitMs(3000);
    Mgr()->setInstallerSettleMs(300);
    Mgr()->setInstallerTimeoutMs(AMInstallMgr::kInstallerTimeoutMs);
    Mgr()->setLogging(1);
    Mgr()->resumeStarts();  // held by an earlier test's quit in this process
    ASSERT_EQ(Mgr()->initialize(fFolder), 0);
    // The log outlives the test: a report under way on the install thread may still write.
    fConnection = QObject::connect(Mgr(), &AMInstallMgr::progress, Mgr(),
                                   [log = fSteps](AMProduct* product) { log->Record(product); }, Qt::DirectConnection);
  }

  void TearDown() override {
    QObject::disconnect(fConnection);
    for (const CoreRef<AMProduct>& product : fProducts) Mgr()->clearState(product.get());
    fProducts.clear();
    for (qint64 pid : fLaunched) {
      ::kill(static_cast<pid_t>(pid), SIGTERM);
      WaitUntil([pid] { return !AMInstaller::isInstallerRunning(pid); }, 10000);
    }
    QDir(Applications()).removeRecursively();
    QDir(SharedVelm()).removeRecursively();
    // The mock serves the whole process: later tests expect its own catalogue, and the
    // shared catalogue its running refresh timer.
    EXPECT_TRUE(Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())));
    AMProductModel::sharedInstance()->updateTimer().start();
  }

  // The shared manager's thread sweeps the cache once the catalogue has loaded, and knows
  // nothing of the records of a manager a test makes itself: a test that gives the cache to
  // one stops that thread first (the next SetUp's initialize starts it again).
  static void StopSharedManager() { Mgr()->shutdown(); }

  static VelmTest::MockCloudServer* Mock() { return AMCloudTest::Mock(); }
  static AMInstallMgr* Mgr() { return AMInstallMgr::sharedInstance(); }
  static AMInstalledModel* Installed() { return AMInstalledModel::sharedInstance(); }

  // Serves the catalogue file and loads what the mock answers into a cleared catalogue
  // model (the install states of earlier products are forgotten first).
  static bool LoadCatalogue(const std::string& file) {
    return Mock()->SetCatalogue(VelmTest::ReadFile(file)) && FetchCatalogue(true);
  }
  static bool FetchCatalogue(bool clear) {
    VelmAppMgrAPI api;
    api.setBaseURL(AMCloudTest::MockURL());
    VelmAppMgrAPI::t_ProductsResponse response;
    if (api.products({QString(), QStringLiteral("mock-auth-token"), QStringLiteral("en")}, nullptr, response) != 0) {
      return false;
    }
    if (clear) AMProductModel::sharedInstance()->clear();
    AMProductModel::sharedInstance()->loadProducts(response.products);
    return true;
  }
  static std::string MainCatalogue() {
    const std::string script = VelmTest::MockCloudServer::ScriptPath();
    return script.substr(0, script.rfind('/')) + "/catalogue.json";
  }

  // The catalogue entry of that name (year 2024 unless given), held until the test ends.
  AMProduct* Product(const char* name, int year = 2024) {
    return Held(AMProductModel::sharedInstance()->productCopy(QString::fromUtf8(name), year));
  }
  AMProduct* Manager() { return Held(AMProductModel::sharedInstance()->appMgrProductCopy()); }
  AMProduct* Held(CoreRef<AMProduct> product) {
    AMProduct* entry = product.get();
    if (entry) fProducts.push_back(std::move(product));
    return entry;
  }

  static State StateOf(AMProduct* product, int* error = nullptr) {
    State state = AMInstallMgr::kInstallNone;
    double percent = 0;
    int code = 0;
    Mgr()->getProgress(product, state, percent, code);
    if (error) *error = code;
    return state;
  }
  // Until the product's record reaches state (true), or another finished state or the
  // time limit (false).
  static bool WaitForState(AMProduct* product, State state, int timeoutMs = AMCloudTest::kWaitMs) {
    WaitUntil(
        [&] {
          const State now = StateOf(product);
          return now == state || now == AMInstallMgr::kInstallCancelled || now == AMInstallMgr::kInstallFailed ||
                 now == AMInstallMgr::kInstallDone;
        },
        timeoutMs);
    return StateOf(product) == state;
  }
  // The install thread reports a finished state just after the record takes it: until the
  // last step reported is the record's state (or the time limit).
  void WaitForLastStep(AMProduct* product) {
    WaitUntil([&] {
      const std::vector<Step> steps = Steps(product);
      return !steps.empty() && steps.back().state == StateOf(product);
    });
  }
  // Starts an installation and waits until the record has finished.
  State Install(AMProduct* product, int quitTimeout = 10000, int* error = nullptr) {
    AMInstallMgr::t_InstallParams params;
    params.quitTimeout = quitTimeout;
    if (Mgr()->startInstall(product, params) != 0) return AMInstallMgr::kInstallNone;
    WaitForState(product, AMInstallMgr::kInstallDone);
    WaitForLastStep(product);
    return StateOf(product, error);
  }
  State Uninstall(AMProduct* product, int* error = nullptr) {
    if (Mgr()->uninstall(product) != 0) return AMInstallMgr::kInstallNone;
    WaitForState(product, AMInstallMgr::kInstallDone);
    WaitForLastStep(product);
    return StateOf(product, error);
  }

  // Every step reported for the product, and its states without repeats.
  std::vector<Step> Steps(AMProduct* product) { return fSteps->Of(product); }
  std::vector<int> States(AMProduct* product) {
    std::vector<int> states;
    for (const Step& step : Steps(product)) {
      if (states.empty() || states.back() != step.state) states.push_back(step.state);
    }
    return states;
  }
  void ClearSteps() { fSteps->Clear(); }

  // The registry's record of a catalogue entry.
  static AMProductDB::t_Product Registered(AMProduct* product, int year) {
    AMProductDB::t_Product record;
    Installed()->findVelmRegistryCopy(product->productRecord().name, year, record);
    return record;
  }
  static QString LaunchPath(AMProduct* product, int year) {
    return Registered(product, year).launchPath.platformSpecificPath();
  }
  // Starts the installed product and waits until its server data names it; its pid.
  qint64 Launch(AMProduct* product, int year) {
    AMProductDB::t_Product record = Registered(product, year);
    auto url = CFRef<CFURLRef>::Adopt(record.launchPath.createCFUrl());
    pid_t pid = 0;
    if (!url || VelmProcessLaunchApplication2(url.get(), nullptr, kVelmLaunchAsync | kVelmLaunchNewInstance, &pid) != 0) {
      return 0;
    }
    fLaunched.push_back(pid);
    const bool serving = WaitUntil([&] {
      unsigned int recorded = 0;
      unsigned short port = 0;
      AMUtils::getICPPort(record, recorded, port);
      return recorded == static_cast<unsigned int>(pid) && port != 0;
    });
    return serving ? pid : 0;
  }
  static bool Ended(qint64 pid) {
    return WaitUntil([pid] { return !AMInstaller::isInstallerRunning(pid); });
  }

  // Requests the mock received for a path.
  static size_t RequestsFor(const std::string& path) {
    size_t count = 0;
    for (const auto& request : Mock()->Requests()) count += request.path == path ? 1 : 0;
    return count;
  }
  static std::string PathOf(const QString& url) { return QUrl(url).path().toStdString(); }
  static std::string InstallerPathOf(AMProduct* product) {
    return PathOf(product->productRecord().downloads.macUrl);
  }
  static QString CacheFile(AMProduct* product) {
    VelmQtPath path;
    AMCache::sharedInstance()->createPath(
        AMUtils::createHashForInstaller(product->productRecord(), true), path);
    return path.platformSpecificPath();
  }

  VelmQtPath fFolder;
  LogCapture fLog;

 private:
  // What getProgress told at each report, per product.
  class StepLog {
   public:
    void Record(AMProduct* product) {
      Step step{};
      Mgr()->getProgress(product, step.state, step.percent, step.error);
      QMutexLocker lock(&fMutex);
      fSteps.emplace_back(product, step);
    }
    std::vector<Step> Of(AMProduct* product) {
      QMutexLocker lock(&fMutex);
      std::vector<Step> steps;
      for (const auto& [reported, step] : fSteps) {
        if (reported == product) steps.push_back(step);
      }
      return steps;
    }
    void Clear() {
      QMutexLocker lock(&fMutex);
      fSteps.clear();
    }

   private:
    QMutex fMutex;
    std::vector<std::pair<AMProduct*, Step>> fSteps;
  };

  QMetaObject::Connection fConnection;
  std::vector<CoreRef<AMProduct>> fProducts;
  std::vector<qint64> fLaunched;
  std::shared_ptr<StepLog> fSteps = std::make_shared<StepLog>();
};

}  // namespace AMInstallTest
