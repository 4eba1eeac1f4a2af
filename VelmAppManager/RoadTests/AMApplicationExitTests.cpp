// Every way out of the real application while work runs: the sign-in dialog's Quit (after
// Sign Out, after a 401) asks as Exit does; a sign-out the service never answers and the
// cleanup of a large product's unpacked installer hold no Exit back; an update taken over by
// the next start is judged by the build it installs.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <cstdlib>
#include <functional>

#include "AMRoadSupport.h"
#include "XvfbServer.h"

namespace {

using namespace AMRoad;

constexpr char kProduct[] = "Velm Jastrone 2024";

// The main catalogue with the product at build, its installer made and served as installer
// says (the mock's "installer" settings), under a file name of its own (tag).
bool ServeBuild(int build, const QJsonObject& installer, const QString& tag) {
  const std::string base = VelmTest::MockCloudServer::CatalogueWithBuild(VelmTest::ReadFile(MainCatalogue()),
                                                                         QString::fromUtf8(kProduct), build, nullptr);
  QJsonObject catalogue = QJsonDocument::fromJson(QByteArray::fromStdString(base)).object();
  QJsonArray products = catalogue[QStringLiteral("products")].toArray();
  for (QJsonValueRef value : products) {
    QJsonObject entry = value.toObject();
    if (entry[QStringLiteral("name")].toString() != QString::fromUtf8(kProduct)) continue;
    entry[QStringLiteral("mac_file")] = QStringLiteral("installers/build-%1-%2.zip").arg(build).arg(tag);
    entry[QStringLiteral("installer")] = installer;
    value = entry;
  }
  catalogue[QStringLiteral("products")] = products;
  return !base.empty() && Mock()->SetCatalogue(QJsonDocument(catalogue).toJson().toStdString());
}


// The paths in the application's cache, three levels deep (not into unpack folders).
QStringList CacheEntries(const Root& root) {
  QStringList found;
  QStringList level{QString::fromStdString(root.AppData() + "/Cache")};
  for (int depth = 0; depth < 3; ++depth) {
    QStringList next;
    for (const QString& folder : level) {
      for (const QString& name :
           QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        found << folder + u'/' + name;
        if (!name.endsWith(QStringLiteral(".temp"))) next << folder + u'/' + name;
      }
    }
    level = next;
  }
  return found;
}

bool UnderWay(App& app) { return app.Run({{"cmd", "engine"}, {"name", kProduct}}).value("underWay").toBool(); }

class AMApplicationExit : public MockReset<::testing::Test> {};

// The sign-in dialog's Quit while an update downloads or its installer runs: the question of
// Exit, which says what quitting does to it; Cancel shows the sign-in again with the work going
// on, OK quits and leaves the installer to finish.
struct SignInCase {
  const char* name;
  bool installer;  // else the download
  bool after401;   // else after Sign Out
};

void PrintTo(const SignInCase& c, std::ostream* os) { *os << c.name; }

class AMApplicationSignInQuit : public AMApplicationExit, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(AMApplicationSignInQuit, AsksAsExitDoesWhileWorkRuns) {
  const SignInCase& c = GetParam();
  Root root(std::string("signin-quit-") + c.name);
  root.UseMock(true);
  ASSERT_TRUE(ServeBuild(1, QJsonObject{{"faults", QJsonArray{"hold"}}}, QStringLiteral("quit")));
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
  app.SignIn(false);
  ASSERT_EQ(app.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt(), 1);
  // The update's download lasts (a large installer at a slow rate), or its installer is held.
  const QJsonObject update = c.installer ? QJsonObject{{"faults", QJsonArray{"hold"}}}
                                         : QJsonObject{{"padding", 4 << 20}, {"rate", 4096}};
  ASSERT_TRUE(ServeBuild(2, update, QStringLiteral("quit-") + QString::fromLatin1(c.name)));
  app.Must({{"cmd", "refresh"}});
  if (c.installer) {
    Hold(root, "install-before");
  }
  app.Must({{"cmd", "update"}, {"name", kProduct}, {"at_once", true}});
  pid_t worker = 0;
  if (c.installer) {
    ASSERT_TRUE(WaitFor([&] { return (worker = Reached(root, "install-before")) > 0; }));
  } else {
    ASSERT_TRUE(WaitFor([&] {
      return app.Run({{"cmd", "engine"}, {"name", kProduct}}).value("state").toInt() == 6;
    }));
  }

  if (c.after401) {
    ASSERT_TRUE(SignInAfterA401(app)) << "no sign-in dialog";
  } else {
    app.Must({{"cmd", "signout"}});
  }
  ASSERT_TRUE(WaitFor([&] { return SignInShows(app); })) << "no sign-in dialog";
  ASSERT_TRUE(UnderWay(app));

  for (const char* answer : {"Cancel", "OK"}) {
    SCOPED_TRACE(answer);
    app.Must({{"cmd", "link"}, {"dialog", "AMSignInDlg"}, {"name", "quitButton"}});
    const QJsonObject question = TextsHolding(app, "Quit anyway?", 60);
    const std::string texts = QJsonDocument(question).toJson().toStdString();
    ASSERT_NE(texts.find("Quit anyway?"), std::string::npos) << "Quit did not ask: " << texts;
    ASSERT_NE(texts.find(std::string("Updating ") + kProduct), std::string::npos) << texts;
    // What quitting does to it, and nothing it does not: a download is stopped, not finished.
    const char* fates[] = {": finishes on its own after you quit", ": stops when you quit, and starts over when you ask again"};
    EXPECT_NE(texts.find(std::string("Updating ") + kProduct + fates[c.installer ? 0 : 1]), std::string::npos) << texts;
    EXPECT_EQ(texts.find(fates[c.installer ? 1 : 0]), std::string::npos) << texts;
    if (std::string(answer) == "Cancel") {
      app.Must({{"cmd", "messageBox"}, {"button", "Cancel"}});
      ASSERT_TRUE(WaitFor([&] { return SignInShows(app); })) << "the sign-in did not come back";
      EXPECT_TRUE(UnderWay(app)) << "the work was ended";
      if (c.installer) {
        EXPECT_TRUE(Running(worker));
      }
    } else {
      ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
      ASSERT_EQ(app.WaitExit(), 0);
    }
  }
  if (c.installer) {
    EXPECT_TRUE(Running(worker)) << "the installer was ended at Quit";
    ::unlink((HoldFolder(root) + "/install-before").c_str());
    EXPECT_TRUE(WaitFor([&] { return !Running(worker); }));
  }
}

const SignInCase kSignInCases[] = {
    {"DownloadAfterSignOut", false, false},
    {"InstallerAfterSignOut", true, false},
    {"DownloadAfterA401", false, true},
    {"InstallerAfterA401", true, true},
};

INSTANTIATE_TEST_SUITE_P(Work, AMApplicationSignInQuit, ::testing::ValuesIn(kSignInCases),
                         [](const ::testing::TestParamInfo<SignInCase>& info) { return std::string(info.param.name); });

// Installed.db of count records whose executables are not on disk ("Velm Scanned <i>").
bool WriteRecordsNotOnDisk(const Root& root, int count) {
  QJsonArray records;
  for (int i = 0; i < count; ++i) {
    records.append(QJsonObject{{"name", QStringLiteral("Velm Scanned %1").arg(i)},
                               {"year", 2024},
                               {"build", 1},
                               {"executable_path", QString::fromStdString(root.Path() + "/gone/" + std::to_string(i))}});
  }
  VelmTest::MakeDirs(root.AppData());
  const QJsonObject db{{"version", 1}, {"installed", records}};
  return VelmTest::WriteFile(root.InstalledDb(), QJsonDocument(db).toJson().toStdString());
}

// Whether the start's installed scans (at the launch, and when the window first comes to the
// front) have come and gone: a section is shown after the first, the second's timer has run
// and no progress runs. (No dialog shows yet right after the sign-in.)
bool LaunchScanEnded(App& app) {
  const QJsonObject state = app.Run({{"cmd", "state"}});
  return state.value("section").toInt() != 0 && !state.value("bringToFrontTimer").toBool() &&
         !state.value("progressRunning").toBool(true) && state.value("modal").toString().isEmpty();
}

// Starts the application in root, signs in and, once the start's own progress dialog (the
// installed scan) has gone, signs out against a service that never answers the sign-out:
// true once the request has reached the service. (A sign-out sent while the scan's dialog
// runs nests in it, without a dialog of its own; a termination and its bound end it either
// way, as the unit tests show.)
bool SignOutIntoAStall(App& app, Root& root, const std::map<std::string, std::string>& environment = {}) {
  root.UseMock(true);
  if (!app.Start(root, environment)) return false;
  app.SignIn(false);
  if (!Mock()->SetFault("logout", R"({"kind":"stall"})")) return false;
  if (!WaitFor([&] { return LaunchScanEnded(app); })) return false;
  const size_t asked = RequestCount("/api/logout");
  app.Must({{"cmd", "signout"}});
  return WaitFor([&] { return RequestCount("/api/logout") > asked; });
}

// A sign-out the service never answers holds nothing back: the request is given up after a
// short bound (not the exchange's 20 s), the sign-in comes, and a termination ends the
// application.
TEST_F(AMApplicationExit, ASignOutTheServiceNeverAnswersIsGivenUpSoon) {
  Root root("signout-stall");
  App app;
  ASSERT_TRUE(SignOutIntoAStall(app, root));
  ASSERT_TRUE(WaitFor([&] { return SignInShows(app); })) << "no sign-in after the sign-out";
  const std::string log = root.ReadLog();
  EXPECT_NE(log.find("The service did not answer the sign-out within 2 s: stopped waiting."), std::string::npos)
      << log;
  EXPECT_EQ(log.find("/api/logout exchange failed"), std::string::npos) << "waited for the exchange's bound";
  app.Signal(SIGTERM);
  EXPECT_EQ(app.WaitExit(), 0);
}

// A log-out's SIGTERM while "Logging Out..." waits for a service that never answers ends the
// application at once, as it does with no dialog: the progress dialog, which refuses to
// close, does not swallow it.
TEST_F(AMApplicationExit, ATerminationDuringTheSignOutEndsTheApplication) {
  Root root("signout-sigterm");
  App app;
  // The sign-out's bound is made longer than a loaded machine takes to deliver the signal, so
  // that the termination, not the bound, ends the wait.
  ASSERT_TRUE(SignOutIntoAStall(app, root, {{"VELM_DRIVER_SIGNOUT_BOUND_MS", "60000"}}))
      << "the sign-out never reached the service";
  app.Signal(SIGTERM);
  EXPECT_EQ(app.WaitExit(30), 0) << "still running after the termination";  // 3 s unloaded
  const std::string log = root.ReadLog();
  // Ended by the termination, not by the sign-out's own bound.
  EXPECT_NE(log.find("Stopped waiting for the service to sign the session out."), std::string::npos) << log;
}

// Exit or the tray's Quit while "Logging Out..." waits for a service that never answers
// ends the application at once, as a termination does: the quit is taken while the
// sign-out's progress runs.
TEST_F(AMApplicationExit, ExitOrTheTrayQuitDuringTheSignOutEndsTheApplication) {
  for (const char* action : {"mExitAction", "mTrayQuitAction"}) {
    SCOPED_TRACE(action);
    Root root(std::string("signout-") + action);
    App app;
    ASSERT_TRUE(SignOutIntoAStall(app, root, {{"VELM_DRIVER_SIGNOUT_BOUND_MS", "60000"}, {"VELM_DRIVER_TRAY", "1"}}))
        << "the sign-out never reached the service";
    ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", action}}));
    EXPECT_EQ(app.WaitExit(30), 0) << "still running after the quit";  // 3 s unloaded
    const std::string log = root.ReadLog();
    EXPECT_NE(log.find("Stopped waiting for the service to sign the session out."), std::string::npos) << log;
  }
}

// The user's own quit while a progress dialog holds the window's input: Ctrl+Q as the
// window system delivers it, and Quit clicked in the tray's menu.
struct UserQuit {
  const char* name;
  QJsonObject input;  // the driver's command
};

void PrintTo(const UserQuit& c, std::ostream* os) { *os << c.name; }

const UserQuit kUserQuits[] = {
    {"CtrlQ", QJsonObject{{"cmd", "key"}, {"key", "Ctrl+Q"}}},
    {"TrayQuit", QJsonObject{{"cmd", "trayMenu"}, {"item", "Quit"}}},
};

class AMApplicationUserQuit : public AMApplicationExit, public ::testing::WithParamInterface<UserQuit> {};

// While "Logging Out..." waits for a service that never answers (longer than the test's
// bound), the quit is taken at once and stops the wait.
TEST_P(AMApplicationUserQuit, DuringTheSignOutEndsTheApplication) {
  const UserQuit& c = GetParam();
  Root root(std::string("user-quit-signout-") + c.name);
  App app;
  ASSERT_TRUE(SignOutIntoAStall(app, root, {{"VELM_DRIVER_SIGNOUT_BOUND_MS", "600000"}, {"VELM_DRIVER_TRAY", "1"}}))
      << "the sign-out never reached the service";
  const QJsonObject sent = app.Must(c.input);
  EXPECT_EQ(app.WaitExit(30), 0) << "still running after the quit: " << QJsonDocument(sent).toJson().toStdString();
  const std::string log = root.ReadLog();
  EXPECT_NE(log.find("Stopped waiting for the service to sign the session out."), std::string::npos) << log;
}

// While "Checking Installed" looks at products slowly (each held 5 s, some minutes in all), the
// quit is taken at once and the scan ends at its next product: the records it has not looked
// at (executables that are not on disk, which a whole scan drops) stay in Installed.db.
TEST_P(AMApplicationUserQuit, DuringTheInstalledScanEndsTheApplication) {
  const UserQuit& c = GetParam();
  Root root(std::string("user-quit-scan-") + c.name);
  root.UseMock(true);
  constexpr int kRecords = 40;
  ASSERT_TRUE(WriteRecordsNotOnDisk(root, kRecords));
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_SCAN_HOLD_MS", "5000"}, {"VELM_DRIVER_TRAY", "1"}}));
  app.SignIn(false);
  const QJsonObject shown = app.Run({{"cmd", "texts"}, {"wait", "modal"}, {"limit_ms", 120000}});
  ASSERT_NE(QJsonDocument(shown).toJson().toStdString().find("Checking Installed"), std::string::npos)
      << QJsonDocument(shown).toJson().toStdString();
  const QJsonObject sent = app.Must(c.input);
  EXPECT_EQ(app.WaitExit(30), 0) << "still running after the quit: " << QJsonDocument(sent).toJson().toStdString();
  const std::string log = root.ReadLog();
  EXPECT_NE(log.find("The scan of installed products stopped at the quit"), std::string::npos) << log;
  bool parsed = false;
  const std::map<std::string, QJsonObject> kept = InstalledEntries(root.InstalledDb(), &parsed);
  EXPECT_TRUE(parsed);
  EXPECT_EQ(kept.size(), static_cast<size_t>(kRecords)) << VelmTest::ReadFile(root.InstalledDb());
}

INSTANTIATE_TEST_SUITE_P(Input, AMApplicationUserQuit, ::testing::ValuesIn(kUserQuits),
                         [](const ::testing::TestParamInfo<UserQuit>& info) { return std::string(info.param.name); });

// Where there is no tray, the window manager's close of the main window at any moment of a
// sign-out that waits for a service that never answers ends the application at once, on a
// real X server: nested in the installed scan's dialog (the sign-out then has none of its own
// and waits in a loop of its own), before "Logging Out..." shows (its first 2 s) and after.
// Qt drops a close for a window a modal dialog blocks, so the window takes it from the X
// connection; the wait outside a modal loop holds no close back.
enum class CloseMoment { kNestedInTheScan, kBeforeTheDialogShows, kAfterTheDialogShows };

TEST_F(AMApplicationExit, TheWindowManagersCloseAtAnyMomentOfTheSignOutEndsTheApplication) {
  const struct {
    const char* name;
    CloseMoment moment;
  } cases[] = {
      {"nested in the scan", CloseMoment::kNestedInTheScan},
      {"before the dialog shows", CloseMoment::kBeforeTheDialogShows},
      {"after the dialog shows", CloseMoment::kAfterTheDialogShows},
  };
  VelmTest::XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
  // The X keyboard library hands strndup a length past the end of a terminated string, which
  // the sanitizer's strict string checks report; the application runs without them here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Root root(std::string("signout-wm-close-") + std::to_string(static_cast<int>(c.moment)));
    root.UseMock(true);
    const bool nested = c.moment == CloseMoment::kNestedInTheScan;
    if (nested) {
      ASSERT_TRUE(WriteRecordsNotOnDisk(root, 20));  // a scan of some products, each held 5 s
    }
    std::map<std::string, std::string> environment{
        {"VELM_DRIVER_SIGNOUT_BOUND_MS", "600000"},
        {"QT_QPA_PLATFORM", "xcb"},
        {"DISPLAY", server.display()},
        {"QT_ACCESSIBILITY", "0"},
        {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
        {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":strict_string_checks=0"}};
    if (nested) environment["VELM_DRIVER_SCAN_HOLD_MS"] = "5000";
    App app;
    ASSERT_TRUE(app.Start(root, environment));
    app.SignIn(false);
    ASSERT_TRUE(Mock()->SetFault("logout", R"({"kind":"stall"})"));
    if (nested) {
      const QJsonObject shown = app.Run({{"cmd", "texts"}, {"wait", "modal"}, {"limit_ms", 120000}});
      ASSERT_NE(QJsonDocument(shown).toJson().toStdString().find("Checking Installed"), std::string::npos)
          << QJsonDocument(shown).toJson().toStdString();
    } else {
      ASSERT_TRUE(WaitFor([&] { return LaunchScanEnded(app); }));
    }
    const size_t asked = RequestCount("/api/logout");
    app.Must({{"cmd", "signout"}});
    ASSERT_TRUE(WaitFor([&] { return RequestCount("/api/logout") > asked; }))
        << "the sign-out never reached the service";
    // Before: at once, within the dialog's first 2 s (the request is sent from its first turn).
    if (c.moment == CloseMoment::kAfterTheDialogShows) {
      ASSERT_TRUE(WaitFor([&] { return app.Run({{"cmd", "state"}}).value("modalOpacity").toDouble() == 1.0; }, 60))
          << "\"Logging Out...\" never showed";
    }
    app.Must({{"cmd", "wmClose"}});
    EXPECT_EQ(app.WaitExit(30), 0) << "still running after the close";
    const std::string log = root.ReadLog();
    EXPECT_NE(log.find("The window was closed while a progress dialog showed"), std::string::npos) << log;
    EXPECT_NE(log.find("Stopped waiting for the service to sign the session out."), std::string::npos) << log;
  }
}

// A quit decided while the Exit question shows (a termination, the tray's Quit asked and
// confirmed over it) ends the application, and the log says it quits, not that it does not.
TEST_F(AMApplicationExit, AQuitDecidedUnderTheExitQuestionIsLoggedAsTheQuitItIs) {
  for (const bool termination : {true, false}) {
    SCOPED_TRACE(termination ? "a termination" : "the tray's Quit confirmed");
    Root root(std::string("quit-under-question-") + (termination ? "term" : "tray"));
    root.UseMock(true);
    ASSERT_TRUE(ServeBuild(1, QJsonObject{{"faults", QJsonArray{"hold"}}}, QStringLiteral("under")));
    App app;
    ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
    app.SignIn(false);
    const pid_t worker = PressWithTheInstallerHeld(app, root, kProduct);
    ASSERT_GT(worker, 0) << "the installer never started";
    app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
    ASSERT_NE(ExitQuestion(app).find("finishes on its own after you quit"), std::string::npos);
    if (termination) {
      app.Signal(SIGTERM);
    } else {
      // The tray's Quit asks again over the first question; its OK quits.
      app.Must({{"cmd", "action"}, {"name", "mTrayQuitAction"}});
      ASSERT_TRUE(WaitFor([&] { return app.Run({{"cmd", "state"}}).value("messageBoxes").toInt() == 2; }))
          << "the tray's Quit did not ask";
      ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
    }
    EXPECT_EQ(app.WaitExit(30), 0) << "still running after the quit";
    Release(root, "install-before");
    EXPECT_TRUE(WaitFor([&] { return !Running(worker); }));
    const std::string log = root.ReadLog();
    EXPECT_EQ(log.find("Not quitting"), std::string::npos) << log;
    EXPECT_NE(log.find("Quitting while 1 installations are under way."), std::string::npos) << log;
  }
}

// The Exit question says what quitting does to the work as it is while the question is
// open: a download whose installer starts meanwhile finishes on its own, and once the work
// has ended there is nothing to ask: the quit goes on.
TEST_F(AMApplicationExit, TheExitQuestionFollowsTheWorkWhileItIsOpen) {
  Root root("question-follows");
  root.UseMock(true);
  // A download of some seconds, then an installer held at its start.
  ASSERT_TRUE(ServeBuild(1, QJsonObject{{"faults", QJsonArray{"hold"}}, {"padding", 2 << 20}, {"rate", 131072}},
                         QStringLiteral("follows")));
  App app;
  ASSERT_TRUE(app.Start(root));
  app.SignIn(false);
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
  Hold(root, "install-before");
  app.Must({{"cmd", "press"}, {"name", kProduct}});
  ASSERT_TRUE(WaitFor([&] { return app.Run({{"cmd", "engine"}, {"name", kProduct}}).value("state").toInt() == 6; }));
  app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  const auto asked = [&] { return ExitQuestion(app); };
  const std::string installing = std::string("Installing ") + kProduct;
  const std::string downloading = installing + ": stops when you quit, and starts over when you ask again";
  const std::string installer = installing + ": finishes on its own after you quit";
  ASSERT_NE(asked().find(downloading), std::string::npos) << asked();

  ASSERT_TRUE(WaitFor([&] { return Reached(root, "install-before") > 0; })) << "the installer never started";
  const pid_t worker = Reached(root, "install-before");
  EXPECT_TRUE(WaitFor([&] { return asked().find(installer) != std::string::npos; })) << asked();
  EXPECT_EQ(asked().find(downloading), std::string::npos) << asked();

  Release(root, "install-before");
  EXPECT_EQ(app.WaitExit(), 0) << "the question stayed after the work had ended";
  EXPECT_TRUE(WaitFor([&] { return !Running(worker); }));
  EXPECT_NE(root.ReadLog().find("Quitting while 0 installations are under way."), std::string::npos);
}

// The marker folder of the root's application, and the markers in it.
QDir MarkerFolder(const Root& root) { return QDir(QString::fromStdString(root.AppData() + "/Running Installs")); }
QStringList Markers(const Root& root) { return MarkerFolder(root).entryList({QStringLiteral("*.json")}, QDir::Files); }

// The fake product's first step of the work, which says when it was reached (had it run).
std::string FirstStep(bool uninstall) { return uninstall ? "uninstall-before" : "install-before"; }

// Starts app in root (with the product installed by a run before it for an uninstall) and
// the install or uninstall of the product, whose start the driver holds at its go with its
// marker in place (as behind a slow disk's marker write) as environment says; the held
// child's pid, 0 when the start never got there.
pid_t StartWithTheStartHeldAtItsGo(App& app, Root& root, bool uninstall,
                                   const std::map<std::string, std::string>& environment) {
  root.UseMock(true);
  // Had it run, the installer (uninstaller) would say it reached its first step.
  if (!ServeBuild(1, QJsonObject{{"faults", QJsonArray{"hold"}}}, QStringLiteral("held-go"))) return 0;
  if (uninstall) {
    App first;
    if (!first.Start(root)) return 0;
    first.SignIn(false);
    if (first.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt() != 1) return 0;
    if (!first.Send({{"cmd", "action"}, {"name", "mExitAction"}}) || first.WaitExit() != 0) return 0;
  }
  if (!app.Start(root, environment)) return 0;
  if (uninstall) {
    app.Must({{"cmd", "uninstall"}, {"name", kProduct}, {"at_once", true}});
  } else {
    app.SignIn(false);
    app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
    app.Must({{"cmd", "press"}, {"name", kProduct}});
  }
  QStringList found;
  if (!WaitFor([&] { return !(found = Markers(root)).isEmpty(); })) return 0;
  return static_cast<pid_t>(found.front().section(u'-', 0, 0).toInt());  // "<pid>-<start>.json"
}

// What became of a start held at its go once the application has ended: it ran to its end
// (ran), or it ended unstarted as the application quit; either way its marker is gone, the
// product is as the work left it and nothing of it runs.
void ExpectTheHeldStartsEnd(const Root& root, bool uninstall, bool ran, pid_t held) {
  const std::string log = root.ReadLog();
  const std::string unstarted = std::string("Did not start the ") + (uninstall ? "uninstaller" : "installer") + " of " +
                                kProduct + ": the application quits.";
  EXPECT_EQ(log.find(unstarted) != std::string::npos, !ran) << log;
  EXPECT_EQ(Reached(root, FirstStep(uninstall)) > 0, ran) << (ran ? "it never ran" : "it ran");
  EXPECT_TRUE(Markers(root).isEmpty()) << "its marker stays: " << Markers(root).join(u' ').toStdString();
  const bool installed = uninstall != ran;
  EXPECT_EQ(InstalledEntries(root.InstalledDb()).count(kProduct), installed ? 1u : 0u)
      << VelmTest::ReadFile(root.InstalledDb());
  EXPECT_TRUE(WaitFor([&] { return !Running(held); }, 30)) << "the held child " << held << " runs";
}

// Exit confirmed while an install's or an uninstall's start waits at its go: the question
// says the work stops, and it does: the held installer ends unstarted, its marker goes, and
// the product stays as it was.
TEST_F(AMApplicationExit, ExitWhileAStartWaitsAtItsGoStopsItAsTheQuestionSays) {
  for (const bool uninstall : {false, true}) {
    SCOPED_TRACE(uninstall ? "uninstall" : "install");
    Root root(uninstall ? "question-held-uninstall" : "question-held-install");
    App app;
    const pid_t held = StartWithTheStartHeldAtItsGo(app, root, uninstall, {{"VELM_DRIVER_GO_HOLD_MS", "120000"}});
    ASSERT_GT(held, 0) << "the start never reached its go";
    app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
    const std::string said = std::string(uninstall ? "Uninstalling " : "Installing ") + kProduct +
                             ": stops when you quit, and starts over when you ask again";
    EXPECT_NE(ExitQuestion(app).find(said), std::string::npos) << ExitQuestion(app);
    ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
    EXPECT_EQ(app.WaitExit(), 0);
    ExpectTheHeldStartsEnd(root, uninstall, false, held);
  }
}

// Every other path that ends the application or interrupts the user while a start waits at
// its go. A quit (a termination, asked or not; the sign-in dialog's Quit after a sign-out or
// a 401, which asks as Exit does) ends it unstarted, and so does a termination whose quit
// a running "Checking Installed" holds back while the go comes: the start is not let run
// once the quit is decided. A sign-out, a 401 and a second start of the program leave it
// waiting, and once its go comes it runs to its end.
enum class HeldPath {
  kTermination,
  kTerminationUnderTheQuestion,
  kTerminationWhileTheScanHoldsTheQuit,
  kSignOut,
  kA401,
  kSecondStart,
};

struct HeldStartCase {
  const char* name;
  HeldPath path;
  bool uninstall;
  bool goes;  // its go comes on that path (else the application quits)
};

void PrintTo(const HeldStartCase& c, std::ostream* os) { *os << c.name; }

class AMApplicationExitHeldStart : public AMApplicationExit, public ::testing::WithParamInterface<HeldStartCase> {};

TEST_P(AMApplicationExitHeldStart, EndsAsThePathSays) {
  const HeldStartCase& c = GetParam();
  Root root(std::string("held-go-") + c.name);
  const std::string goHold = root.Path() + "/go-hold";
  const std::string scanHold = root.Path() + "/scan-hold";
  ASSERT_TRUE(VelmTest::WriteFile(goHold, ""));
  const auto letGo = [&] { ::unlink(goHold.c_str()); };
  App app;
  const pid_t held = StartWithTheStartHeldAtItsGo(app, root, c.uninstall,
                                                  {{"VELM_DRIVER_GO_HOLD_MS", "600000"},
                                                   {"VELM_DRIVER_GO_HOLD_FILE", goHold},
                                                   {"VELM_DRIVER_SCAN_HOLD_MS", "600000"},
                                                   {"VELM_DRIVER_SCAN_HOLD_FILE", scanHold},
                                                   {"VELM_DRIVER_TRAY", "1"}});
  ASSERT_GT(held, 0) << "the start never reached its go";
  const std::string work = std::string(c.uninstall ? "Uninstalling " : "Installing ") + kProduct;
  const std::string unstarted = "Did not start the ";
  // Still waiting at its go: nothing ran, nothing was ended.
  const auto stillWaits = [&] {
    EXPECT_TRUE(UnderWay(app));
    EXPECT_EQ(Markers(root).size(), 1) << Markers(root).join(u' ').toStdString();
    EXPECT_EQ(Reached(root, FirstStep(c.uninstall)), 0) << "it ran";
    EXPECT_TRUE(Running(held));
    EXPECT_EQ(root.ReadLog().find(unstarted), std::string::npos);
  };
  const auto workEnds = [&] {
    return WaitFor([&] { return !UnderWay(app) && Markers(root).isEmpty(); });
  };

  switch (c.path) {
    case HeldPath::kTermination:
      app.Signal(SIGTERM);
      break;
    case HeldPath::kTerminationUnderTheQuestion:
      app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
      ASSERT_NE(ExitQuestion(app).find(work + ": stops when you quit"), std::string::npos) << ExitQuestion(app);
      app.Signal(SIGTERM);
      break;
    case HeldPath::kTerminationWhileTheScanHoldsTheQuit: {
      // Refresh's "Checking Installed" holds at the installed product; a termination then
      // waits for it, and the go comes meanwhile.
      ASSERT_TRUE(VelmTest::WriteFile(scanHold, ""));
      ASSERT_TRUE(app.Send({{"cmd", "refresh"}, {"at_once", true}}));
      ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(QString::fromStdString(scanHold + ".reached")); }))
          << "the scan never held";
      app.Signal(SIGTERM);
      ASSERT_TRUE(WaitFor([&] { return root.ReadLog().find("Log-out or termination requested.") != std::string::npos; }))
          << "the termination was never taken";
      letGo();
      EXPECT_TRUE(WaitFor([&] {
        return root.ReadLog().find(unstarted) != std::string::npos || Reached(root, FirstStep(c.uninstall)) > 0;
      })) << "the held start neither ran nor ended";
      ::unlink(scanHold.c_str());
      break;
    }
    case HeldPath::kSignOut:
    case HeldPath::kA401:
      if (c.path == HeldPath::kA401) {
        ASSERT_TRUE(SignInAfterA401(app)) << "no sign-in dialog";
      } else {
        app.Must({{"cmd", "signout"}});
      }
      ASSERT_TRUE(WaitFor([&] { return SignInShows(app); })) << "no sign-in dialog";
      stillWaits();
      if (c.goes) {
        letGo();
        EXPECT_TRUE(workEnds()) << "the work never ended";
      }
      // The sign-in dialog's Quit asks as Exit does while the start waits, and quits (at once
      // once the work has ended).
      if (c.goes) {
        ASSERT_TRUE(app.Send({{"cmd", "link"}, {"dialog", "AMSignInDlg"}, {"name", "quitButton"}}));
      } else {
        app.Must({{"cmd", "link"}, {"dialog", "AMSignInDlg"}, {"name", "quitButton"}});
        EXPECT_NE(ExitQuestion(app).find(work + ": stops when you quit"), std::string::npos) << ExitQuestion(app);
        ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
      }
      break;
    case HeldPath::kSecondStart:
      app.Must({{"cmd", "quitEvent"}});  // into the tray
      EXPECT_EQ(RunProgram(root, {}, kExitSeconds), 0);
      EXPECT_TRUE(WaitFor([&] { return app.Run({{"cmd", "state"}}).value("visible").toBool(); }))
          << "the running one was not asked to show its window";
      stillWaits();
      letGo();
      EXPECT_TRUE(workEnds()) << "the work never ended";
      ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));  // nothing is left to ask about
      break;
  }
  EXPECT_EQ(app.WaitExit(), 0);
  letGo();
  ExpectTheHeldStartsEnd(root, c.uninstall, c.goes, held);
}

const HeldStartCase kHeldStartCases[] = {
    {"TerminationOfAnInstall", HeldPath::kTermination, false, false},
    {"TerminationOfAnUninstall", HeldPath::kTermination, true, false},
    {"TerminationUnderTheExitQuestion", HeldPath::kTerminationUnderTheQuestion, false, false},
    {"TerminationWhileTheScanHoldsTheQuit", HeldPath::kTerminationWhileTheScanHoldsTheQuit, true, false},
    {"SignOutThenQuit", HeldPath::kSignOut, false, false},
    {"SignOutThenTheGo", HeldPath::kSignOut, true, true},
    {"A401ThenQuit", HeldPath::kA401, true, false},
    {"A401ThenTheGo", HeldPath::kA401, false, true},
    {"SecondStartThenTheGoOfAnInstall", HeldPath::kSecondStart, false, true},
    {"SecondStartThenTheGoOfAnUninstall", HeldPath::kSecondStart, true, true},
};

INSTANTIATE_TEST_SUITE_P(Paths, AMApplicationExitHeldStart, ::testing::ValuesIn(kHeldStartCases),
                         [](const ::testing::TestParamInfo<HeldStartCase>& info) { return std::string(info.param.name); });

// The Exit question names an earlier run's installer by the name its marker gives, as a
// sentence shows a name: what pads it, hides in it or breaks its line goes, and a long one
// is cut.
TEST_F(AMApplicationExit, TheExitQuestionShowsANameOfAMarkerAsOneLineOfItsOwnWords) {
  Root root("question-marker-name");
  root.UseMock(true);
  ASSERT_TRUE(ServeBuild(1, QJsonObject{{"faults", QJsonArray{"hold"}}}, QStringLiteral("marker-name")));
  const QDir markers(QString::fromStdString(root.AppData() + "/Running Installs"));
  pid_t worker = 0;
  {
    App first;
    ASSERT_TRUE(first.Start(root));
    first.SignIn(false);
    first.Must({{"cmd", "available"}});
    Hold(root, "install-before");
    ASSERT_TRUE(first.Send({{"cmd", "install"}, {"name", kProduct}}));
    ASSERT_TRUE(WaitFor([&] { return (worker = Reached(root, "install-before")) > 0; })) << "no installer";
    first.Kill();
  }
  ASSERT_TRUE(Running(worker));
  const QStringList found = markers.entryList({QStringLiteral("*.json")}, QDir::Files);
  ASSERT_EQ(found.size(), 1);
  QFile file(markers.filePath(found.front()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QJsonObject marker = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  const QString padding = QString::fromUtf16(u"\u3000\u200B\u3000\u2060\u3000\uFEFF\u00AD");
  marker["name"] = "Velm Padded" + padding.repeated(30) + "\n\u202ENothing will be lost." + QString(200, u'x');
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QJsonDocument(marker).toJson());
  file.close();

  App next;
  ASSERT_TRUE(next.Start(root));
  // Once the engine has taken the installer over: its row says so.
  next.Must({{"cmd", "section"}, {"section", 1}, {"select", true}});
  ASSERT_TRUE(WaitFor([&] {
    for (const QJsonValue& row : next.Run({{"cmd", "rows"}}).value("rows").toArray())
      if (row.toObject().value("button").toString() == QLatin1String("Installing...")) return true;
    return false;
  })) << "the earlier run's installer was not taken over";
  next.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  const QString question = QString::fromStdString(ExitQuestion(next));
  const QString shown = "Velm Padded Nothing will be lost." + QString(200, u'x');
  constexpr int kShownCharacters = 128;  // of a name inside a sentence
  EXPECT_TRUE(question.contains("Installing " + shown.first(kShownCharacters) + QChar(0x2026) +
                                ": finishes on its own after you quit"))
      << question.toStdString();
  for (const QChar hidden : QString::fromUtf16(u"\u3000\u200B\u2060\uFEFF\u00AD\u202E"))
    EXPECT_FALSE(question.contains(hidden)) << std::hex << static_cast<unsigned>(hidden.unicode());
  ASSERT_TRUE(next.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
  EXPECT_EQ(next.WaitExit(), 0);
  Release(root, "install-before");
  EXPECT_TRUE(WaitFor([&] { return !Running(worker); }));
}

// Exit right after a product of many folders is installed: the install is recorded, the
// removal of its unpacked installer stops at once and the next start's sweep finishes it
// (the folder moved aside at once, removed off the install thread).
TEST_F(AMApplicationExit, ExitRightAfterALargeProductIsInstalledLeavesItsCleanupToTheNextStart) {
  Root root("large-cleanup");
  root.UseMock(true);
  // 4,000 folders (8,000 entries), whose removal is held until Exit, as a removal that takes
  // longer than the user does.
  ASSERT_TRUE(ServeBuild(1, QJsonObject{{"folders", 4000}}, QStringLiteral("large")));
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_HOLD_CLEANUP", "1"}}));
  app.SignIn(false);
  ASSERT_EQ(app.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt(), 1);
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  // Asked while the cleanup runs; nothing to answer once it is over.
  const QJsonObject question = app.Run({{"cmd", "texts"}, {"wait", "modal"}, {"limit_ms", 2000}});
  if (question.value("ok").toBool()) {
    ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
  }
  ASSERT_EQ(app.WaitExit(), 0);
  const std::string log = root.ReadLog();
  ASSERT_NE(log.find(std::string("Left the unpacked installer of ") + kProduct +
                     " to the next start's cache sweep at exit."),
            std::string::npos)
      << "Exit waited for the removal";
  const auto unpacked = [&] {
    return CacheEntries(root).filter(QRegularExpression(QStringLiteral("\\.temp$|/\\.removing-[^/]*$")));
  };
  ASSERT_FALSE(unpacked().isEmpty()) << "nothing was left";

  // A start whose Exit comes at once stops the sweep too; the start after it finishes it.
  App next;
  ASSERT_TRUE(next.Start(root));
  ASSERT_TRUE(next.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  ASSERT_EQ(next.WaitExit(), 0);
  App last;
  ASSERT_TRUE(last.Start(root));
  EXPECT_TRUE(WaitFor([&] { return unpacked().isEmpty(); })) << unpacked().join(u' ').toStdString();
  EXPECT_EQ(last.Must({{"cmd", "engine"}, {"name", kProduct}}).value("installed").toInt(), 1);
  ASSERT_TRUE(last.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  EXPECT_EQ(last.WaitExit(), 0);
}

// An update left running at Exit and taken over by the next start while the service has moved
// on to a newer build: its end is judged by the build it installs, which is recorded, and its
// own installer leaves the cache.
TEST_F(AMApplicationExit, ATakeOverIsJudgedByTheBuildItInstallsWhileTheCatalogueMovedOn) {
  Root root("takeover-moved-on");
  root.UseMock(true);
  const QJsonObject held{{"faults", QJsonArray{"hold"}}};
  ASSERT_TRUE(ServeBuild(1, held, QStringLiteral("moved")));
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
  app.SignIn(false);
  ASSERT_EQ(app.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt(), 1);
  ASSERT_TRUE(ServeBuild(2, held, QStringLiteral("moved")));
  app.Must({{"cmd", "refresh"}});
  Hold(root, "install-before");
  app.Must({{"cmd", "update"}, {"name", kProduct}, {"at_once", true}});
  pid_t worker = 0;
  ASSERT_TRUE(WaitFor([&] { return (worker = Reached(root, "install-before")) > 0; }));
  app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  app.Must({{"cmd", "texts"}, {"wait", "modal"}});
  ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
  ASSERT_EQ(app.WaitExit(), 0);

  ASSERT_TRUE(ServeBuild(3, held, QStringLiteral("moved")));  // the service moved on
  App next;
  ASSERT_TRUE(next.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
  ASSERT_TRUE(WaitFor([&] { return next.Run({{"cmd", "engine"}, {"name", kProduct}}).value("state").toInt() == 9; }))
      << "not taken over";
  ::unlink((HoldFolder(root) + "/install-before").c_str());
  QJsonObject engine;
  ASSERT_TRUE(WaitFor([&] {
    engine = next.Run({{"cmd", "engine"}, {"name", kProduct}});
    return !engine.value("underWay").toBool() && engine.value("state").toInt() != 9;
  }));
  EXPECT_EQ(engine.value("state").toInt(), 11) << QJsonDocument(engine).toJson().toStdString();
  EXPECT_EQ(engine.value("installed").toInt(), 2);
  const auto recorded = [&] {
    const auto entries = InstalledEntries(root.InstalledDb());
    const auto entry = entries.find(kProduct);
    return entry == entries.end() ? -1 : entry->second.value(QStringLiteral("build")).toInt();
  };
  EXPECT_TRUE(WaitFor([&] { return recorded() == 2; })) << VelmTest::ReadFile(root.InstalledDb());
  const QStringList left = CacheEntries(root).filter(QStringLiteral("build-2-moved"));
  EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
  EXPECT_FALSE(Running(worker));
  ASSERT_TRUE(next.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  EXPECT_EQ(next.WaitExit(), 0);
  EXPECT_EQ(recorded(), 2) << VelmTest::ReadFile(root.InstalledDb());
}

// An installer taken over by the next start that ends without installing: the row's reason
// carries the last line it wrote to its error output, read from its file.
TEST_F(AMApplicationExit, ATakenOverInstallerThatFailsGivesTheRowItsLastErrorLine) {
  Root root("takeover-fails");
  root.UseMock(true);
  ASSERT_TRUE(ServeBuild(1, QJsonObject{}, QStringLiteral("fails")));
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
  app.SignIn(false);
  ASSERT_EQ(app.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt(), 1);
  ASSERT_TRUE(ServeBuild(2, QJsonObject{{"faults", QJsonArray{"shell-fails"}}}, QStringLiteral("fails")));
  app.Must({{"cmd", "refresh"}});
  Hold(root, "install-ticking");
  app.Must({{"cmd", "update"}, {"name", kProduct}, {"at_once", true}});
  pid_t worker = 0;
  ASSERT_TRUE(WaitFor([&] { return (worker = Reached(root, "install-ticking")) > 0; }));
  app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  app.Must({{"cmd", "texts"}, {"wait", "modal"}});
  ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
  ASSERT_EQ(app.WaitExit(), 0);

  App next;
  ASSERT_TRUE(next.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
  ASSERT_TRUE(WaitFor([&] { return next.Run({{"cmd", "engine"}, {"name", kProduct}}).value("state").toInt() == 9; }))
      << "not taken over";
  ::unlink((HoldFolder(root) + "/install-ticking").c_str());
  QJsonObject engine;
  ASSERT_TRUE(WaitFor([&] {
    engine = next.Run({{"cmd", "engine"}, {"name", kProduct}});
    return !engine.value("underWay").toBool() && engine.value("state").toInt() != 9;
  }));
  EXPECT_EQ(engine.value("state").toInt(), 2);
  EXPECT_EQ(engine.value("installed").toInt(), 1);
  EXPECT_NE(engine.value("reason").toString().toStdString().find("cannot install: the disk is full"),
            std::string::npos)
      << QJsonDocument(engine).toJson().toStdString();
  EXPECT_FALSE(Running(worker));
  ASSERT_TRUE(next.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  EXPECT_EQ(next.WaitExit(), 0);
}

}  // namespace
