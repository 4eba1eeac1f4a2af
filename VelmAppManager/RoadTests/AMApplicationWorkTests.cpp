// What the user and the service do while an update or an uninstall runs, with the real
// application: the demo installer and uninstaller are held at a step (before or after the old
// bundle is moved away, before or after the product is removed) while a Refresh, a tray
// restore, a second start, a sign-in after a 401 and Exit land on it. None of them ends the
// work or hides it; its own end decides the row, and the next start sees the result. An
// installer left running however the manager ends finishes on its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <functional>
#include <map>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

constexpr char kProduct[] = "Velm Jastrone 2024";
constexpr int kInstallState = 9;
constexpr int kWaitUninstallState = 5;
constexpr int kDoneState = 11;
constexpr int kFailedState = 2;

// The main catalogue with the product at build, its installer made with the "hold" switch.
bool ServeHeldBuild(int build) { return AMRoad::ServeBuild(kProduct, build, "hold"); }

std::string Bundle(const Root& root) {
  return root.Path() + "/home/Applications/" + kProduct + "/" + kProduct + ".app";
}
// The hidden folders an installer keeps beside the bundle while it works.
QStringList HiddenFolders(const Root& root) {
  return QDir(QString::fromStdString(root.Path() + "/home/Applications/" + kProduct))
      .entryList({QStringLiteral(".*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

int InstalledDbBuild(const Root& root) {
  const auto entries = InstalledEntries(root.InstalledDb());
  const auto entry = entries.find(kProduct);
  return entry == entries.end() ? -1 : entry->second.value(QStringLiteral("build")).toInt();
}

struct Phase {
  const char* name;
  const char* step;   // the demo program's hold step
  bool uninstall;
  bool bundleGone;    // the bundle is not where the registry says while held
};

void PrintTo(const Phase& phase, std::ostream* os) { *os << phase.name; }

const Phase kPhases[] = {
    {"InstallerBeforeItMovesTheOldBundle", "install-before", false, false},
    {"InstallerAfterItMovedTheOldBundle", "install-after", false, true},
    {"UninstallerBeforeItRemovesTheProduct", "uninstall-before", true, false},
    {"UninstallerAfterItRemovedTheProduct", "uninstall-after", true, true},
};

class AMApplicationWork : public MockReset<::testing::TestWithParam<Phase>> {
 protected:
  // Signed in with the product installed at build 1; for an update, build 2 is offered.
  void Prepare(Root& root, App& app) {
    root.UseMock(true);
    ASSERT_TRUE(ServeHeldBuild(1));
    ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
    app.SignIn(false);
    ASSERT_EQ(app.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt(), 1);
    // Installed lists build 1 before its installer is seen to end: the rows offer the next
    // step only once the record has ended, and so do the presses below.
    ASSERT_TRUE(WaitFor([&] {
      return !app.Must({{"cmd", "engine"}, {"name", kProduct}}).value("underWay").toBool();
    })) << "the installation of build 1 never ended";
    ASSERT_TRUE(WaitFor([&] { return InstalledDbBuild(root) == 1; }, kSavedSeconds))
        << VelmTest::ReadFile(root.InstalledDb());
    if (!GetParam().uninstall) {
      ASSERT_TRUE(ServeHeldBuild(2));
      app.Must({{"cmd", "refresh"}});
    }
  }

  // Starts the update or the uninstall and waits until its program is held at the step.
  pid_t StartHeld(Root& root, App& app) {
    const Phase& phase = GetParam();
    Hold(root, phase.step);
    app.Must({{"cmd", phase.uninstall ? "uninstall" : "update"}, {"name", kProduct}, {"at_once", true}});
    EXPECT_TRUE(WaitFor([&] { return Reached(root, phase.step) > 0; })) << "the work never got to " << phase.step;
    EXPECT_EQ(QFileInfo::exists(QString::fromStdString(Bundle(root))), !phase.bundleGone);
    return Reached(root, phase.step);
  }

  // The work goes on as it was: its program runs, its record is under way, and the
  // product's installed record stays (in the window and in Installed.db).
  void ExpectUnderWay(const Root& root, App& app, pid_t worker, const char* after) {
    SCOPED_TRACE(after);
    const Phase& phase = GetParam();
    EXPECT_TRUE(Running(worker)) << "its program was ended";
    const QJsonObject engine = app.Must({{"cmd", "engine"}, {"name", kProduct}});
    EXPECT_EQ(engine.value("state").toInt(), phase.uninstall ? kWaitUninstallState : kInstallState)
        << QJsonDocument(engine).toJson().toStdString();
    EXPECT_TRUE(engine.value("underWay").toBool());
    EXPECT_EQ(engine.value("installed").toInt(), 1) << "the window dropped the product";
    EXPECT_EQ(InstalledDbBuild(root), 1) << VelmTest::ReadFile(root.InstalledDb());
  }

  // Once released, the work's own end decides: build 2 installed, or the product gone.
  void ExpectTheWorksEnd(const Root& root, App& app) {
    const Phase& phase = GetParam();
    Release(root, phase.step);
    QJsonObject engine;
    ASSERT_TRUE(WaitFor([&] {
      engine = app.Run({{"cmd", "engine"}, {"name", kProduct}});
      const int state = engine.value("state").toInt();
      return state == kDoneState || state == kFailedState || state == 0;  // 0: the record was dropped
    }));
    EXPECT_EQ(engine.value("state").toInt(), kDoneState) << QJsonDocument(engine).toJson().toStdString();
    EXPECT_EQ(engine.value("installed").toInt(), phase.uninstall ? -1 : 2);
    EXPECT_EQ(QFileInfo::exists(QString::fromStdString(Bundle(root))), !phase.uninstall);
    EXPECT_TRUE(HiddenFolders(root).isEmpty()) << HiddenFolders(root).join(u' ').toStdString();
  }

  // Exit with nothing under way asks nothing; the next start finds the result.
  void ExpectTheNextStartSeesIt(const Root& root, App& app) {
    const Phase& phase = GetParam();
    ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
    ASSERT_EQ(app.WaitExit(), 0);
    EXPECT_EQ(InstalledDbBuild(root), phase.uninstall ? -1 : 2) << VelmTest::ReadFile(root.InstalledDb());
    App next;
    ASSERT_TRUE(next.Start(root));
    next.Must({{"cmd", "section"}, {"section", phase.uninstall ? 2 : 1}});
    const QJsonObject engine = next.Must({{"cmd", "engine"}, {"name", kProduct}});
    EXPECT_EQ(engine.value("installed").toInt(), phase.uninstall ? -1 : 2);
    EXPECT_FALSE(engine.value("underWay").toBool());
    EXPECT_EQ(InstalledDbBuild(root), phase.uninstall ? -1 : 2);
    ASSERT_TRUE(next.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
    EXPECT_EQ(next.WaitExit(), 0);
  }
};

// Each action runs the scan of installed products; none may end or hide the held work.
TEST_P(AMApplicationWork, NoScanEndsOrHidesTheWork) {
  const Phase& phase = GetParam();
  Root root(std::string("work-scans-") + phase.step);
  App app;
  Prepare(root, app);
  if (HasFatalFailure()) return;
  const pid_t worker = StartHeld(root, app);
  ASSERT_GT(worker, 0);
  ExpectUnderWay(root, app, worker, "held");

  const auto scans = [&] { return app.Must({{"cmd", "engine"}, {"name", kProduct}}).value("scans").toInt(); };
  const struct {
    const char* name;
    std::function<void()> run;
  } actions[] = {
      {"Refresh", [&] { app.Must({{"cmd", "refresh"}}); }},
      {"TrayRestore", [&] { app.Must({{"cmd", "tray"}}); }},
      {"SecondStart", [&] { EXPECT_EQ(RunProgram(root, {}, kExitSeconds), 0); }},
      {"SignInAfterA401",
       [&] {
         ASSERT_TRUE(SignInAfterA401(app)) << "no sign-in dialog";
         app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
       }},
  };
  for (const auto& action : actions) {
    const int before = scans();
    action.run();
    ASSERT_TRUE(WaitFor([&] { return scans() > before; })) << action.name << " ran no scan";
    ExpectUnderWay(root, app, worker, action.name);
    if (HasFailure()) return;
  }
  ExpectTheWorksEnd(root, app);
  ExpectTheNextStartSeesIt(root, app);
}

// Exit while the work runs asks first and names it; quitting leaves the program to finish
// alone (not signalled); the next start waits for it (its record under way, nothing started
// beside it) and its end decides.
TEST_P(AMApplicationWork, ExitLeavesTheWorkToFinishAndTheNextStartWaitsForIt) {
  const Phase& phase = GetParam();
  Root root(std::string("work-exit-") + phase.step);
  App app;
  Prepare(root, app);
  if (HasFatalFailure()) return;
  const pid_t worker = StartHeld(root, app);
  ASSERT_GT(worker, 0);

  app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  const QJsonObject question = app.Must({{"cmd", "texts"}, {"wait", "modal"}});
  const std::string what = std::string(phase.uninstall ? "Uninstalling " : "Updating ") + kProduct;
  EXPECT_NE(QJsonDocument(question).toJson().toStdString().find(what), std::string::npos)
      << QJsonDocument(question).toJson().toStdString();
  ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
  ASSERT_EQ(app.WaitExit(), 0);
  ASSERT_TRUE(Running(worker)) << "the program was ended at Exit";
  EXPECT_NE(root.ReadLog().find(std::string(phase.uninstall ? "Left the uninstaller of " : "Left the installer of ") +
                                kProduct + " to finish on its own at exit."),
            std::string::npos);
  EXPECT_EQ(InstalledDbBuild(root), 1) << VelmTest::ReadFile(root.InstalledDb());

  App next;
  ASSERT_TRUE(next.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
  QJsonObject engine;
  ASSERT_TRUE(WaitFor([&] {
    engine = next.Run({{"cmd", "engine"}, {"name", kProduct}});
    return engine.value("state").toInt() == (phase.uninstall ? kWaitUninstallState : kInstallState);
  })) << "the next start did not take the running program as the product's work: "
      << QJsonDocument(engine).toJson().toStdString();
  ExpectUnderWay(root, next, worker, "after the restart");
  next.Must({{"cmd", "refresh"}});
  ExpectUnderWay(root, next, worker, "a refresh after the restart");
  ExpectTheWorksEnd(root, next);
  ExpectTheNextStartSeesIt(root, next);
}

INSTANTIATE_TEST_SUITE_P(Phases, AMApplicationWork, ::testing::ValuesIn(kPhases),
                         [](const ::testing::TestParamInfo<Phase>& info) { return std::string(info.param.name); });

// An installer left running when the manager ends, whatever way it ends, keeps writing to its
// error output and finishes: the product is whole and recorded at the next start.
struct Ending {
  const char* name;
  std::function<void(App&)> end;
};

void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

const Ending kEndings[] = {
    {"Exit",
     [](App& app) {
       app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
       app.Must({{"cmd", "texts"}, {"wait", "modal"}});
       ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
       ASSERT_EQ(app.WaitExit(), 0);
     }},
    {"SIGTERM",
     [](App& app) {
       app.Signal(SIGTERM);
       ASSERT_NE(app.WaitExit(), -1);
     }},
    {"SIGKILL", [](App& app) { app.Kill(); }},
};

bool ServeBuild(int build, const char* fault) { return AMRoad::ServeBuild(kProduct, build, fault); }

// The resident memory of a process in KiB (VmRSS of /proc/<pid>/status), -1 when unread.
qint64 ResidentKiB(pid_t pid) {
  const std::string status = VelmTest::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("\nVmRSS:");
  return at == std::string::npos ? -1 : std::atoll(status.c_str() + at + 7);
}
constexpr qint64 kRelayResidentKiB = 8 * 1024;

class AMApplicationLeftInstaller : public ::testing::TestWithParam<Ending> {
 protected:
  void TearDown() override { Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())); }
};

TEST_P(AMApplicationLeftInstaller, WritesOnAndFinishesAfterTheManagerEnds) {
  Root root(std::string("left-installer-") + GetParam().name);
  root.UseMock(true);
  ASSERT_TRUE(Mock()->ClearFaults());
  ASSERT_TRUE(ServeBuild(1, "shell-ticks"));
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
  app.SignIn(false);
  ASSERT_EQ(app.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt(), 1);
  ASSERT_TRUE(ServeBuild(2, "shell-ticks"));
  app.Must({{"cmd", "refresh"}});
  Hold(root, "install-ticking");
  app.Must({{"cmd", "update"}, {"name", kProduct}, {"at_once", true}});
  ASSERT_TRUE(WaitFor([&] { return Reached(root, "install-ticking") > 0; })) << "the installer never started";
  const pid_t worker = Reached(root, "install-ticking");

  // Nothing of the manager's but its three standard streams: the error output a pipe to the
  // relay (its parent), the others /dev/null; the relay holds that pipe, the error file beside
  // the markers and /dev/null alone.
  const std::map<int, std::string> open = OpenDescriptors(worker);
  const std::string listing = Listing(open);
  ASSERT_EQ(open.size(), 3u) << listing;
  EXPECT_EQ(open.count(0) ? open.at(0) : "", "/dev/null") << listing;
  EXPECT_EQ(open.count(1) ? open.at(1) : "", "/dev/null") << listing;
  const std::string pipe = open.count(2) ? open.at(2) : "";
  EXPECT_EQ(pipe.rfind("pipe:", 0), 0u) << listing;
  const std::string stat = VelmTest::ReadFile("/proc/" + std::to_string(worker) + "/stat");
  ASSERT_NE(stat.rfind(')'), std::string::npos) << "the installer's stat";
  const pid_t relay = std::atoi(stat.substr(stat.rfind(')') + 4).c_str());  // "...) S ppid ..."
  const std::map<int, std::string> relayOpen = OpenDescriptors(relay);
  const std::string relayListing = Listing(relayOpen);
  ASSERT_EQ(relayOpen.size(), 3u) << relayListing;
  EXPECT_EQ(relayOpen.count(0) ? relayOpen.at(0) : "", pipe) << relayListing;
  const std::string errors = relayOpen.count(1) ? relayOpen.at(1) : "";
  EXPECT_NE(errors.find(root.AppData() + "/Running Installs/"), std::string::npos) << relayListing;
  struct stat errorsInfo {};
  EXPECT_EQ(::stat(errors.c_str(), &errorsInfo), 0) << errors;
  EXPECT_EQ(errorsInfo.st_mode & 0777, 0600u) << "the error file is the user's alone, as its folder is";
  EXPECT_EQ(relayOpen.count(2) ? relayOpen.at(2) : "", "/dev/null") << relayListing;

  GetParam().end(app);
  if (HasFatalFailure()) return;
  const auto ticks = [&] { return std::atoi(VelmTest::ReadFile(HoldFolder(root) + "/ticks").c_str()); };
  const int ended = ticks();
  ASSERT_TRUE(WaitFor([&] { return ticks() >= ended + 2 || !Running(worker); }, 120));
  ASSERT_TRUE(Running(worker)) << "the installer ended after " << ticks() << " lines";
  // What the installer leaves of the manager's while it runs on: the relay, a small program
  // of its own beside the application, not a copy of the manager.
  char relayProgram[4096] = {};
  ASSERT_GT(::readlink(("/proc/" + std::to_string(relay) + "/exe").c_str(), relayProgram, sizeof relayProgram - 1), 0);
  EXPECT_EQ(QFileInfo(QString::fromUtf8(relayProgram)).fileName(), QStringLiteral("VelmInstallerRelay"));
  const qint64 resident = ResidentKiB(relay);
  EXPECT_GT(resident, 0);
  EXPECT_LT(resident, kRelayResidentKiB) << "the relay's memory";
  Release(root, "install-ticking");
  ASSERT_TRUE(WaitFor([&] { return !Running(worker); })) << "the installer did not finish";

  App next;
  ASSERT_TRUE(next.Start(root));
  QJsonObject engine;
  ASSERT_TRUE(WaitFor([&] {
    engine = next.Run({{"cmd", "engine"}, {"name", kProduct}});
    return engine.value("installed").toInt() == 2 && !engine.value("underWay").toBool();
  })) << QJsonDocument(engine).toJson().toStdString();
  EXPECT_TRUE(WaitFor([&] { return InstalledDbBuild(root) == 2; }, kSavedSeconds))
      << VelmTest::ReadFile(root.InstalledDb());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Bundle(root))));
  EXPECT_TRUE(HiddenFolders(root).isEmpty()) << HiddenFolders(root).join(u' ').toStdString();
  EXPECT_TRUE(QDir(QString::fromStdString(root.AppData() + "/Running Installs"))
                  .entryList(QDir::Files | QDir::Hidden)
                  .isEmpty())
      << "a marker or error file stayed";
  ASSERT_TRUE(next.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  EXPECT_EQ(next.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, AMApplicationLeftInstaller, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
