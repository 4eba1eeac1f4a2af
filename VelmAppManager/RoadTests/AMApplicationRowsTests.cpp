// The rows of the real window as a person reads them while installations run: three
// installations queued at once, a download cut off by a stopped service, and the icons of
// the Available section. Each run in its own process against the mock cloud service.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <set>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

constexpr int kSlowRate = 24 * 1024;  // bytes per second: each small installer takes seconds
// Only catches a hang: the sanitised application at a load of 20 on 2 cores is slow.
constexpr auto kLimit = std::chrono::seconds(300);

QJsonObject Cmd(const char* name) { return QJsonObject{{"cmd", name}}; }

QString Show(const QJsonArray& rows) { return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)); }

// The rows with a button, by name.
std::map<QString, QJsonObject> ButtonRows(const QJsonArray& rows) {
  std::map<QString, QJsonObject> named;
  for (const QJsonValue& value : rows) {
    const QJsonObject row = value.toObject();
    if (row.contains(QStringLiteral("button"))) named[row.value(QStringLiteral("name")).toString()] = row;
  }
  return named;
}

// A returning user's application in the root, signed in, on Available.
void OpenAvailable(App& app, const Root& root, std::map<std::string, std::string> env = {}) {
  ASSERT_TRUE(app.Start(root, std::move(env)));
  app.SignIn(false);
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
}

struct RateBack {
  ~RateBack() { Mock()->SetRate(0); }
};

// Install pressed on three rows within a second: until its own installation is done, each
// of the three rows shows that installation, before and after every other row leaves the
// list (those whose request waits for the download slot read "Waiting..." and say why); the
// rows of the other products read "Install" throughout.
TEST(AMApplicationRows, ThreeQueuedInstallsKeepEveryRowsStateThroughTheirWholeLife) {
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  Root root("three-queued");
  root.UseMock(true);
  App app;
  ASSERT_NO_FATAL_FAILURE(OpenAvailable(app, root));
  app.Must(Cmd("available"));

  ASSERT_TRUE(Mock()->SetRate(kSlowRate));
  RateBack rateBack;
  const QStringList pressed = {"Velm Sovenn 2024", "Velm Pravoni 2024", "Velm Brastic 2024"};
  for (const QString& name : pressed) app.Must({{"cmd", "press"}, {"name", name}});

  const QRegularExpression running(
      QStringLiteral("^(Preparing\\.\\.\\.|Waiting\\.\\.\\.|Downloading\\.\\.\\.|Downloading \\d+%|Verifying\\.\\.\\.|Installing\\.\\.\\.)$"));
  std::map<QString, QJsonObject> before;
  std::set<QString> gone;
  int snapshots = 0;
  int afterRemovals = 0;
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (gone.size() < static_cast<size_t>(pressed.size()) && std::chrono::steady_clock::now() < deadline) {
    const QJsonObject answer = app.Must(Cmd("rows"));
    const QJsonArray rows = answer.value("rows").toArray();
    ASSERT_EQ(answer.value("section").toInt(), 2) << "the window left Available";
    const std::map<QString, QJsonObject> now = ButtonRows(rows);
    ++snapshots;
    // Only the pressed products leave, once each.
    for (const auto& [name, row] : before) {
      if (now.count(name)) continue;
      ASSERT_TRUE(pressed.contains(name)) << name.toStdString() << " left: " << Show(rows).toStdString();
      gone.insert(name);
    }
    if (!before.empty() && now.size() < before.size()) ++afterRemovals;
    for (const auto& [name, row] : now) {
      const QString text = row.value("button").toString();
      if (pressed.contains(name)) {
        ASSERT_TRUE(running.match(text).hasMatch())
            << name.toStdString() << " reads \"" << text.toStdString() << "\" with " << gone.size()
            << " rows gone: " << Show(rows).toStdString();
        const QString why = text == QStringLiteral("Waiting...") ? QStringLiteral("Waiting for another download.") : QString();
        ASSERT_EQ(row.value("message").toString(), why) << Show(rows).toStdString();
      } else {
        ASSERT_EQ(text, QStringLiteral("Install")) << name.toStdString() << ": " << Show(rows).toStdString();
        ASSERT_TRUE(row.value("enabled").toBool()) << name.toStdString();
      }
    }
    before = now;
  }
  ASSERT_EQ(gone.size(), 3u) << "after " << snapshots << " looks";
  EXPECT_GE(afterRemovals, 1);

  // All three are installed (Installed.db is saved as each completes) and open from Installed.
  auto allSaved = [&] {
    const auto entries = InstalledEntries(root.InstalledDb());
    for (const QString& name : pressed) {
      if (!entries.count(name.toStdString())) return false;
    }
    return true;
  };
  const auto saving = std::chrono::steady_clock::now();
  while (!allSaved() && std::chrono::steady_clock::now() - saving < kLimit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(allSaved()) << root.ReadLog();
  app.Must({{"cmd", "section"}, {"section", 1}, {"select", true}});
  const std::map<QString, QJsonObject> installed = ButtonRows(app.Must(Cmd("rows")).value("rows").toArray());
  for (const QString& name : pressed) {
    ASSERT_EQ(installed.count(name), 1u) << name.toStdString();
    EXPECT_EQ(installed.at(name).value("button").toString(), QStringLiteral("Open"));
    EXPECT_TRUE(installed.at(name).value("enabled").toBool());
  }
}

// "Confirm Cancel" asked during a download names the product and stays open while the
// installation ends and its row leaves Available; answered afterwards, it cancels nothing and
// says so: the application runs on, the product is installed, and the window is still on the
// user's section.
TEST(AMApplicationRows, RowRemovedWhileItsQuestionIsOpen) {
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  Root root("question-outlives-row");
  root.UseMock(true);
  App app;
  ASSERT_NO_FATAL_FAILURE(OpenAvailable(app, root));
  app.Must(Cmd("available"));

  const QString product = QStringLiteral("Velm Sovenn 2024");
  ASSERT_TRUE(Mock()->SetRate(kSlowRate));
  RateBack rateBack;
  auto rowOf = [&] {
    const auto named = ButtonRows(app.Must(Cmd("rows")).value("rows").toArray());
    return named.count(product) ? named.at(product) : QJsonObject();
  };
  app.Must({{"cmd", "press"}, {"name", product}});
  const auto started = std::chrono::steady_clock::now();
  while (!QRegularExpression(QStringLiteral("^Downloading \\d+%$")).match(rowOf().value("button").toString()).hasMatch()) {
    ASSERT_LT(std::chrono::steady_clock::now() - started, kLimit) << "no progress shown";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The press asks; the question stays while the download runs on (the press command ends
  // at the next percent).
  app.Must({{"cmd", "press"}, {"name", product}});
  QJsonObject state;
  auto asking = [&] {
    state = app.Must(Cmd("state"));
    return state.value("modalText").toString().contains(
        QStringLiteral("Are you sure you want to cancel the download of Velm Sovenn 2024?"));
  };
  while (!asking()) {
    ASSERT_LT(std::chrono::steady_clock::now() - started, kLimit) << "no question";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(state.value("modal").toString().endsWith(QStringLiteral("Confirm Cancel"))) << state.value("modal").toString().toStdString();

  // The download ends, the product installs and its row goes, the question still open.
  ASSERT_TRUE(Mock()->SetRate(0));
  const auto finishing = std::chrono::steady_clock::now();
  while (InstalledEntries(root.InstalledDb()).count(product.toStdString()) == 0 || !rowOf().isEmpty()) {
    ASSERT_TRUE(app.Run(Cmd("state")).value("ok").toBool()) << "the application ended";
    ASSERT_LT(std::chrono::steady_clock::now() - finishing, kLimit) << root.ReadLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(asking()) << "the question went with its row";

  // The answer comes after the row has gone: it is told that there was nothing to cancel.
  app.Must({{"cmd", "messageBox"}, {"button", "OK"}});
  state = TextsHolding(app, "had already finished");
  EXPECT_NE(QJsonDocument(state).toJson().toStdString().find(
                "The download of Velm Sovenn 2024 had already finished, so it was not cancelled: "
                "the installation has ended."),
            std::string::npos)
      << QJsonDocument(state).toJson().toStdString();
  app.Must({{"cmd", "messageBox"}, {"button", "OK"}});
  state = app.Must(Cmd("state"));
  EXPECT_TRUE(state.value("window").toBool());
  EXPECT_EQ(state.value("modal").toString(), QString());
  EXPECT_EQ(state.value("section").toInt(), 2);
  EXPECT_TRUE(rowOf().isEmpty()) << "the installed product is offered again";
  app.Must({{"cmd", "section"}, {"section", 1}, {"select", true}});
  const std::map<QString, QJsonObject> installed = ButtonRows(app.Must(Cmd("rows")).value("rows").toArray());
  ASSERT_EQ(installed.count(product), 1u);
  EXPECT_EQ(installed.at(product).value("button").toString(), QStringLiteral("Open"));
  EXPECT_TRUE(installed.at(product).value("enabled").toBool());
  EXPECT_EQ(InstalledEntries(root.InstalledDb()).count(product.toStdString()), 1u);

  app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  EXPECT_EQ(app.WaitExit(), 0);
}

// The service stops while an installer downloads: the row says that it tries again, then
// shows "Retry" with the failure's message, which the list leaves room to read.
TEST(AMApplicationRows, AStoppedServiceMidDownloadEndsInAReadableFailure) {
  VelmTest::MockCloudServer mock;
  ASSERT_TRUE(mock.Start(VelmTest::TestRoot() + "/mock-stopped"));
  Root root("stopped-service");
  root.UseMock(true);
  root.Set(QStringLiteral("ServiceURL"), QString::fromStdString(mock.BaseUrl()));
  App app;
  ASSERT_NO_FATAL_FAILURE(OpenAvailable(app, root, {{"CURL_CA_BUNDLE", mock.CaFile()}}));
  app.Must(Cmd("available"));

  const QString product = QStringLiteral("Velm Jastrone 2024");
  ASSERT_TRUE(mock.SetRate(8 * 1024));
  app.Must({{"cmd", "press"}, {"name", product}});
  auto rowOf = [&](QJsonArray* all = nullptr) {
    const QJsonArray rows = app.Must(Cmd("rows")).value("rows").toArray();
    if (all) *all = rows;
    const auto named = ButtonRows(rows);
    return named.count(product) ? named.at(product) : QJsonObject();
  };
  const auto started = std::chrono::steady_clock::now();
  while (!QRegularExpression(QStringLiteral("^Downloading [1-9]\\d*%$")).match(rowOf().value("button").toString()).hasMatch()) {
    ASSERT_LT(std::chrono::steady_clock::now() - started, kLimit) << "no progress shown";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  mock.Stop();

  bool sawRetrying = false;
  QJsonObject row;
  QJsonArray rows;
  const auto stopped = std::chrono::steady_clock::now();
  while (true) {
    row = rowOf(&rows);
    ASSERT_FALSE(row.isEmpty()) << Show(rows).toStdString();
    if (row.value("button").toString() == QStringLiteral("Retry") && row.value("messageReadable").toBool()) break;
    if (row.value("message").toString() == QStringLiteral("Download failed. Retrying...")) {
      sawRetrying = true;
      EXPECT_EQ(row.value("button").toString(), QStringLiteral("Downloading...")) << "the last percent stays";
    }
    ASSERT_LT(std::chrono::steady_clock::now() - stopped, kLimit) << Show(rows).toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(sawRetrying) << "the wait before the next try said nothing";
  EXPECT_TRUE(row.value("enabled").toBool());
  EXPECT_EQ(row.value("message").toString(), QStringLiteral("Installation Failed. Error: 314")) << Show(rows).toStdString();
  // The tooltip says why: the service is gone, not a status that never came.
  EXPECT_TRUE(row.value("reason").toString().contains(
      QStringLiteral("the download failed 5 times: the service refused the connection")))
      << Show(rows).toStdString();
}

// Every row of Available shows its product's icon once it has arrived, the mobile row's
// too, and never a form's placeholder text.
TEST(AMApplicationRows, EveryAvailableRowShowsItsIconAndNoPlaceholder) {
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  Root root("icons");
  root.UseMock(true);
  App app;
  ASSERT_NO_FATAL_FAILURE(OpenAvailable(app, root));
  app.Must({{"cmd", "overlay"}, {"text", ""}});
  QJsonArray rows;
  auto allIcons = [&] {
    rows = app.Must(Cmd("rows")).value("rows").toArray();
    if (rows.isEmpty()) return false;
    for (const QJsonValue& value : rows) {
      if (!value.toObject().value("icon").toBool()) return false;
    }
    return true;
  };
  const auto started = std::chrono::steady_clock::now();
  while (!allIcons() && std::chrono::steady_clock::now() - started < kLimit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  bool mobile = false;
  for (const QJsonValue& value : rows) {
    const QJsonObject row = value.toObject();
    EXPECT_TRUE(row.value("icon").toBool()) << Show(rows).toStdString();
    EXPECT_EQ(row.value("iconText").toString(), QString()) << Show(rows).toStdString();
    mobile = mobile || row.value("name").toString() == QStringLiteral("Velm Quorvane Mobile");
  }
  EXPECT_TRUE(mobile) << Show(rows).toStdString();
}

}  // namespace
