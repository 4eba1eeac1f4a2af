// The window tells the truth about work that ends while the lists change under it (an update
// taken over after a kill whose installer ends while the Updates list is replaced, work on a
// product no catalogue lists) and about downloads that trickle or wait for their slot. Each
// run in its own process against the mock cloud service.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

constexpr char kProduct[] = "Velm Jastrone 2024";
constexpr int kInstallState = 9;
constexpr int kDoneState = 11;
constexpr int kFailedState = 2;
constexpr int kTakeOverRuns = 10;

// The main catalogue with the product at build, its installer made with the fault switch.
bool ServeBuild(int build, const char* fault) { return AMRoad::ServeBuild(kProduct, build, fault); }

// Starts the application in the root, signs in and installs build 101.
void StartAndInstall(const Root& root, App& app) {
  ASSERT_TRUE(ServeBuild(101, "hold"));
  ASSERT_TRUE(app.Start(root));
  app.SignIn(false);
  ASSERT_EQ(app.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt(), 101);
}

// Presses Update to 150 in the running application, whose installer is held once it has
// moved the old bundle away.
void UpdateHeldAfterTheMove(const Root& root, App& app) {
  ASSERT_TRUE(ServeBuild(150, "hold"));
  app.Must({{"cmd", "refresh"}});
  Hold(root, "install-after");
  app.Must({{"cmd", "update"}, {"name", kProduct}, {"at_once", true}});
  ASSERT_TRUE(WaitFor([&] { return Reached(root, "install-after") > 0; }));
}

void StartAnUpdateHeldAfterTheMove(const Root& root, App& app) {
  ASSERT_NO_FATAL_FAILURE(StartAndInstall(root, app));
  ASSERT_NO_FATAL_FAILURE(UpdateHeldAfterTheMove(root, app));
}

// Copies the folder from into to, with its folders, files and links as they are (over what
// to holds); whether all of it was copied.
bool CopyFolder(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing,
           error);
  return !error;
}

class AMApplicationTruth : public MockReset<::testing::Test> {};

// An update 101 -> 150 held after its installer moved the old bundle away, the manager
// killed, the service now listing 160: the next start takes the installer over, and the
// Updates list is replaced after the report of its end is queued and before it is delivered.
// The rows of the replaced list take no report of that end; the application lives on and
// exits cleanly.
TEST_F(AMApplicationTruth, ATakenOverUpdateEndsWhileTheUpdatesListIsReplaced) {
  // Build 101 installed once by a start that then exits; each run starts from a copy of that
  // root, made in the same place (its records name their paths), and updates from there.
  const std::string installed = VelmTest::TestRoot() + "/truth-takeover-installed";
  {
    Root root("truth-takeover");
    root.UseMock(true);
    App app;
    ASSERT_NO_FATAL_FAILURE(StartAndInstall(root, app));
    ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
    // Asked while the unpacked installer is removed; nothing to answer once it is gone.
    if (app.Run({{"cmd", "texts"}, {"wait", "modal"}, {"limit_ms", 2000}}).value("ok").toBool()) {
      ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
    }
    ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
    ASSERT_TRUE(CopyFolder(root.Path(), installed));
  }
  for (int run = 0; run < kTakeOverRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Root root("truth-takeover");
    ASSERT_TRUE(CopyFolder(installed, root.Path()));
    {
      App app;
      ASSERT_TRUE(app.Start(root));
      ASSERT_NO_FATAL_FAILURE(UpdateHeldAfterTheMove(root, app));
      app.Kill();
    }
    ASSERT_TRUE(ServeBuild(160, "hold"));
    App next;
    ASSERT_TRUE(next.Start(root));
    next.Must({{"cmd", "section"}, {"section", 3}, {"select", true}});
    ASSERT_TRUE(WaitFor([&] {
      return next.Run({{"cmd", "engine"}, {"name", kProduct}}).value("state").toInt() == kInstallState;
    })) << "the installer was not taken over";
    next.Must({{"cmd", "refresh"}, {"at_once", true}});
    // Every other run the installer is killed: a failure, which its row would say.
    const bool killed = run % 2 == 0;
    if (killed) {
      ASSERT_EQ(::kill(Reached(root, "install-after"), SIGKILL), 0);
    } else {
      Release(root, "install-after");
    }
    // The window's loop held until the end is reported, the list replaced before the report
    // is delivered.
    const QJsonObject engine = next.Must({{"cmd", "hold"}, {"name", kProduct}, {"rebuild", true}});
    EXPECT_EQ(engine.value("state").toInt(), killed ? kFailedState : kDoneState)
        << QJsonDocument(engine).toJson().toStdString();
    next.Must({{"cmd", "refresh"}, {"at_once", true}});
    const QJsonObject rows = next.Must({{"cmd", "rows"}});
    EXPECT_EQ(rows.value("section").toInt(), 3);
    ASSERT_TRUE(next.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
    ASSERT_EQ(next.WaitExit(), 0) << root.ReadLog();
  }
}

// The named row of the section shown, as a person reads it; empty without one.
QJsonObject RowOf(App& app, const QString& name) {
  for (const QJsonValue& value : app.Must({{"cmd", "rows"}}).value("rows").toArray()) {
    if (value.toObject().value("name").toString() == name) return value.toObject();
  }
  return QJsonObject();
}

// An update 101 -> 150 whose installer is ended after it moved the old bundle away: the
// product's folder holds only the installer's hidden leftovers. As soon as the work has
// failed, the Installed row offers Retry instead of Open and says that the product is no
// longer installed and why, and Installed.db no longer names it, Exit included; the manager
// deletes none of the leftovers.
TEST_F(AMApplicationTruth, AnUpdateThatFailsAfterMovingTheOldBundleSaysTheProductIsGone) {
  Root root("truth-moved-away");
  root.UseMock(true);
  const std::string folder = root.Path() + "/home/Applications/" + kProduct;
  App app;
  ASSERT_NO_FATAL_FAILURE(StartAnUpdateHeldAfterTheMove(root, app));
  const pid_t installer = Reached(root, "install-after");
  ASSERT_EQ(::kill(installer, SIGKILL), 0);  // no chance to put the old bundle back
  Release(root, "install-after");
  QJsonObject engine;
  ASSERT_TRUE(WaitFor([&] {
    engine = app.Run({{"cmd", "engine"}, {"name", kProduct}});
    return engine.value("state").toInt() == kFailedState;
  })) << QJsonDocument(engine).toJson().toStdString();
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/" + kProduct + ".app")));
  const QString reason = engine.value("reason").toString();
  ASSERT_FALSE(reason.isEmpty());

  app.Must({{"cmd", "section"}, {"section", 1}, {"select", true}});
  QJsonObject row;
  EXPECT_TRUE(WaitFor([&] {
    row = RowOf(app, QString::fromUtf8(kProduct));
    return row.value("button").toString() == QStringLiteral("Retry");
  })) << QJsonDocument(row).toJson().toStdString();
  EXPECT_TRUE(row.value("enabled").toBool());
  EXPECT_EQ(row.value("message").toString(), QStringLiteral("No longer installed: ") + reason);
  EXPECT_TRUE(row.value("messageReadable").toBool()) << QJsonDocument(row).toJson().toStdString();
  // The installed model is told of the end after the install manager's state says Failed.
  EXPECT_TRUE(WaitFor([&] {
    engine = app.Run({{"cmd", "engine"}, {"name", kProduct}});
    return engine.value("installed").toInt() == -1;
  })) << QJsonDocument(engine).toJson().toStdString();
  EXPECT_TRUE(WaitFor([&] { return InstalledEntries(root.InstalledDb()).count(kProduct) == 0; }, kSavedSeconds))
      << VelmTest::ReadFile(root.InstalledDb());
  // What the installer left stays for the user.
  const QStringList left = QDir(QString::fromStdString(folder))
                               .entryList({QStringLiteral(".*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_EQ(left.size(), 2) << left.join(u' ').toStdString();
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
  EXPECT_EQ(InstalledEntries(root.InstalledDb()).count(kProduct), 0u) << VelmTest::ReadFile(root.InstalledDb());
}

// An icon that trickles a byte every 10 s holds up no install; an installer that trickles
// under the least rate is stopped, its cause said, and tried again; a product pressed while
// another's installer holds the download slot says "Waiting..." and why until its own download
// begins.
TEST_F(AMApplicationTruth, TricklesEndAndNoIconStandsInAnInstallsWay) {
  Root root("truth-trickles");
  root.UseMock(true);
  // The first icon asked for, and the first try of one installer.
  ASSERT_TRUE(Mock()->SetFault("files", R"({"kind":"drip","interval":10,"path":"/files/icons/quorvane.png"})"));
  ASSERT_TRUE(Mock()->SetFault(
      "files", R"({"kind":"drip","interval":0.2,"times":1,"path":"/files/installers/sovenn-2024.zip"})"));
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_SLOW_FLOOR", "1024,6000"}}));
  app.SignIn(false);
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
  // Both in one turn of the window's loop: however loaded the machine, Pravoni's request
  // waits behind the other installer's first try, which holds the slot for the slow floor's
  // 6 s at least (under the share window); watched in the application itself, as a row waits
  // for those seconds only, and ended at once should Pravoni's download begin or finish unseen.
  app.Must({{"cmd", "press"}, {"names", QJsonArray{"Velm Sovenn 2024", "Velm Pravoni 2024"}}});
  const QJsonObject seen = app.Run({{"cmd", "row"}, {"name", "Velm Pravoni 2024"}, {"state", "waiting"}});
  EXPECT_TRUE(seen.value("ok").toBool()) << QJsonDocument(seen).toJson().toStdString();
  EXPECT_EQ(seen.value("button").toString(), QStringLiteral("Waiting...")) << "while the other installer holds the slot";
  EXPECT_EQ(seen.value("message").toString(), QStringLiteral("Waiting for another download."));

  for (const char* product : {"Velm Sovenn 2024", "Velm Pravoni 2024"})
    app.Must({{"cmd", "row"}, {"name", product}, {"state", "installed"}});
  const std::string log = root.ReadLog();
  EXPECT_NE(log.find("/files/installers/sovenn-2024.zip received "), std::string::npos) << log;
  EXPECT_NE(log.find(" under 1024 bytes/s; cancelled."), std::string::npos) << log;
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  EXPECT_EQ(app.WaitExit(), 0);
}

// The wait for a row that says it waits for another download ends as soon as it no longer
// can: here the product's installer is refused on every try, so its installation fails with
// its row never waiting, and the wait says so instead of running to its limit.
TEST_F(AMApplicationTruth, AWaitForAWaitingRowEndsWhenTheInstallFailsFirst) {
  Root root("truth-waiting-fails");
  root.UseMock(true);
  ASSERT_TRUE(Mock()->SetFault("files", R"({"kind":"status","status":404,"path":"/files/installers/pravoni-2024.zip"})"));
  App app;
  ASSERT_TRUE(app.Start(root));
  app.SignIn(false);
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
  app.Must({{"cmd", "press"}, {"name", "Velm Pravoni 2024"}});
  const QJsonObject seen =
      app.Run({{"cmd", "row"}, {"name", "Velm Pravoni 2024"}, {"state", "waiting"}, {"limit_ms", 60000}});
  EXPECT_FALSE(seen.value("ok").toBool());
  EXPECT_EQ(seen.value("error").toString(), QStringLiteral("its installation ended without waiting"))
      << QJsonDocument(seen).toJson().toStdString() << root.ReadLog();
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  EXPECT_EQ(app.WaitExit(), 0) << root.ReadLog();
}

// The service's catalogue with every product but the named one.
bool ServeWithout(const char* name) {
  QJsonObject catalogue =
      QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue()))).object();
  QJsonArray products;
  for (const QJsonValue& entry : catalogue[QStringLiteral("products")].toArray()) {
    if (entry.toObject()[QStringLiteral("name")].toString() != QString::fromUtf8(name)) products.append(entry);
  }
  catalogue[QStringLiteral("products")] = products;
  return Mock()->SetCatalogue(QJsonDocument(catalogue).toJson().toStdString());
}

// A first installation whose installer runs when another account signs in after a 401, whose
// catalogue does not list the product: the Installed section shows a row of it (the work Exit
// would name), Open disabled while it runs, and the product's row once it has ended.
TEST_F(AMApplicationTruth, AFirstInstallTheNextAccountsCatalogueDoesNotListHasARow) {
  Root root("truth-first-install-account");
  root.UseMock(true);
  ASSERT_TRUE(ServeBuild(101, "hold"));
  App app;
  ASSERT_TRUE(app.Start(root));
  app.SignIn(false);
  ASSERT_GT(PressWithTheInstallerHeld(app, root, kProduct), 0) << "the installer never started";
  ASSERT_TRUE(ServeWithout(kProduct));
  ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"status","status":401,"times":1})"));
  const size_t fetches = RequestCount("/api/products");
  app.Run({{"cmd", "refresh"}, {"limit_ms", 5000}});  // the 401 brings the sign-in
  app.Must({{"cmd", "signin"}, {"email", "beta@example.com"}, {"password", "velm-beta"}});
  ASSERT_TRUE(WaitFor([&] { return RequestCount("/api/products") >= fetches + 2; }));  // the 401, the new one
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
  app.Must({{"cmd", "overlay"}, {"text", ""}});  // the new catalogue has come
  EXPECT_TRUE(RowOf(app, QString::fromUtf8(kProduct)).isEmpty()) << "the new catalogue lists it";
  app.Must({{"cmd", "section"}, {"section", 1}, {"select", true}});
  QJsonObject row = RowOf(app, QString::fromUtf8(kProduct));
  EXPECT_FALSE(row.isEmpty()) << "no row shows the installation under way";
  EXPECT_FALSE(row.value("enabled").toBool()) << QJsonDocument(row).toJson().toStdString();
  EXPECT_EQ(row.value("button").toString(), QStringLiteral("Installing...")) << QJsonDocument(row).toJson().toStdString();
  Release(root, "install-before");
  ASSERT_TRUE(WaitFor([&] { return !app.Must({{"cmd", "engine"}, {"name", kProduct}}).value("underWay").toBool(); }));
  EXPECT_TRUE(WaitFor([&] {
    row = RowOf(app, QString::fromUtf8(kProduct));
    return row.value("button").toString() == QStringLiteral("Open") && row.value("enabled").toBool();
  })) << QJsonDocument(row).toJson().toStdString();
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
}

// An update 101 -> 150, or an uninstall, held by the product's installer or uninstaller when
// the service stops listing the product: the manager killed and started again, or another
// account signing in after a 401. The work goes on watched: while it runs, the Installed row
// (built after the new catalogue has come) shows it with Open disabled; once it is released,
// its end is recorded in Installed.db and the row follows.
TEST_F(AMApplicationTruth, WorkOnAProductNoCatalogueListsIsShownAndWatched) {
  const struct {
    const char* name;
    const char* step;
    bool uninstall;
    bool restart;  // else another account signs in after a 401
  } cases[] = {{"update-restart", "install-before", false, true},
               {"uninstall-restart", "uninstall-before", true, true},
               {"update-account", "install-before", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Root root(std::string("truth-unlisted-") + c.name);
    root.UseMock(true);
    ASSERT_TRUE(ServeBuild(101, "hold"));
    const QDir markers(QString::fromStdString(root.AppData() + "/Running Installs"));
    auto app = std::make_unique<App>();
    ASSERT_TRUE(app->Start(root));
    app->SignIn(false);
    ASSERT_EQ(app->Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt(), 101);
    // The rows offer the next step once the installation's record has ended.
    ASSERT_TRUE(WaitFor([&] {
      return !app->Must({{"cmd", "engine"}, {"name", kProduct}}).value("underWay").toBool();
    }));
    Hold(root, c.step);
    if (c.uninstall) {
      app->Must({{"cmd", "uninstall"}, {"name", kProduct}, {"at_once", true}});
    } else {
      ASSERT_TRUE(ServeBuild(150, "hold"));
      app->Must({{"cmd", "refresh"}});
      app->Must({{"cmd", "update"}, {"name", kProduct}, {"at_once", true}});
    }
    ASSERT_TRUE(WaitFor([&] { return Reached(root, c.step) > 0; }));
    ASSERT_TRUE(WaitFor([&] { return !markers.entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty(); }));
    ASSERT_TRUE(ServeWithout(kProduct));
    if (c.restart) {
      app->Kill();
      app = std::make_unique<App>();
      ASSERT_TRUE(app->Start(root));
    } else {
      ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"status","status":401,"times":1})"));
      const size_t fetches = RequestCount("/api/products");
      app->Run({{"cmd", "refresh"}, {"limit_ms", 5000}});  // the 401 brings the sign-in
      app->Must({{"cmd", "signin"}, {"email", "beta@example.com"}, {"password", "velm-beta"}});
      ASSERT_TRUE(WaitFor([&] { return RequestCount("/api/products") >= fetches + 2; }));  // the 401, the new one
    }
    app->Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
    app->Must({{"cmd", "overlay"}, {"text", ""}});  // the new catalogue has come
    // Built anew now that the catalogue lacks the product.
    app->Must({{"cmd", "section"}, {"section", 1}, {"select", true}});
    QJsonObject row = RowOf(*app, QString::fromUtf8(kProduct));
    EXPECT_FALSE(row.isEmpty());
    EXPECT_FALSE(row.value("enabled").toBool()) << QJsonDocument(row).toJson().toStdString();
    if (!c.uninstall) {
      EXPECT_EQ(row.value("button").toString(), QStringLiteral("Installing..."));
    }
    Release(root, c.step);
    if (!WaitFor([&] { return !app->Must({{"cmd", "engine"}, {"name", kProduct}}).value("underWay").toBool(); })) {
      ADD_FAILURE() << "its end was not seen";
      continue;
    }
    EXPECT_TRUE(WaitFor([&] {
      const auto entries = InstalledEntries(root.InstalledDb());
      const auto at = entries.find(kProduct);
      if (c.uninstall) return at == entries.end();
      return at != entries.end() && at->second.value("build").toInt() == 150;
    })) << "its end is recorded: " << VelmTest::ReadFile(root.InstalledDb());
    EXPECT_TRUE(WaitFor([&] {
      row = RowOf(*app, QString::fromUtf8(kProduct));
      if (c.uninstall) return row.isEmpty();
      return row.value("button").toString() == QStringLiteral("Open") && row.value("enabled").toBool();
    })) << QJsonDocument(row).toJson().toStdString();
    ASSERT_TRUE(app->Send({{"cmd", "action"}, {"name", "mExitAction"}}));
    ASSERT_EQ(app->WaitExit(), 0) << root.ReadLog();
  }
}

}  // namespace
