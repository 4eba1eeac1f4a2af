// The real application killed with SIGKILL at random moments of the road and started again,
// twenty times in one root: Installed.db always parses (or a damaged one was set aside),
// every setting synced before the kill is there, and no half-installed product is recorded.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QScopeGuard>

#include <random>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

constexpr char kProduct[] = "Velm Jastrone 2024";
constexpr int kRounds = 20;

TEST(AMApplicationKill, SettingsAndInstalledDbSurviveKillsAtRandomMoments) {
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  ASSERT_TRUE(Mock()->SetRate(131072));  // downloads last long enough to be cut
  Root root("kill");
  root.UseMock(false, 1);
  std::mt19937 random(20261212);  // fixed: a failing round can be replayed
  std::uniform_int_distribution<int> delayMs(0, 4000);
  bool signedIn = false;
  int uninstallRounds = 0;  // rounds that found the product installed by an earlier one

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto recordedBefore = InstalledEntries(root.InstalledDb());
    App app;
    ASSERT_TRUE(app.Start(root));
    if (!signedIn) {
      app.SignIn(true);
      signedIn = true;
    }
    // Install when the application finds it not installed, uninstall when it finds it
    // installed (on disk or recorded), and kill somewhere on the way.
    app.Must({{"cmd", "section"}, {"section", 1}, {"select", true}});
    const bool installed = app.Must({{"cmd", "state"}}).value("installed").toInt() > 0;
    uninstallRounds += installed;
    ASSERT_TRUE(app.Send({{"cmd", installed ? "uninstall" : "install"}, {"name", kProduct}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    app.Kill();

    // Installed.db parses, or was never written, or a damaged one was set aside.
    bool parsed = false;
    const auto entries = InstalledEntries(root.InstalledDb(), &parsed);
    const bool exists = QFileInfo::exists(QString::fromStdString(root.InstalledDb()));
    EXPECT_TRUE(parsed || !exists) << VelmTest::ReadFile(root.InstalledDb());
    // No half-installed product: a record that an installation added has its application
    // on disk. (A cut uninstallation may leave a record, older or written by this start's
    // scan of the disk, that the next start's scan drops.)
    for (const auto& [name, entry] : entries) {
      if (recordedBefore.count(name) || installed) continue;
      const QString path = entry.value(QStringLiteral("install_path")).toString();
      EXPECT_TRUE(QFileInfo(path).isDir()) << name << " recorded at " << path.toStdString();
    }
    // The choices synced before the kill are there.
    EXPECT_TRUE(root.Get("AcceptedEULA").toBool());
    EXPECT_EQ(root.Get("AnalyticsPrivacyState").toInt(), 1);
    EXPECT_EQ(root.Get("DisplayName").toString(), QStringLiteral("Mock Developer"));
    EXPECT_FALSE(root.Get("Session").toString().isEmpty());
    if (HasFailure()) break;
  }
  EXPECT_GT(uninstallRounds, 0) << "no installation ever finished before a kill";
  // Whatever the kills left, the next start loads it and the road goes on.
  App last;
  ASSERT_TRUE(last.Start(root));
  const QJsonObject state = last.Must({{"cmd", "state"}});
  EXPECT_TRUE(state.value("window").toBool());
  EXPECT_FALSE(state.value("signInDialog").toBool());
  ASSERT_TRUE(Mock()->SetRate(0));
}

// A marker that cannot be written (here its folder's name is taken by a file) keeps the
// installer from starting: the row fails with 304 and says why in the user's language. A
// kill then leaves no installer the next start cannot see: it offers Install, and the one
// installer it starts is the first to run.
TEST(AMApplicationKill, AnInstallerWhoseMarkerCannotBeWrittenNeverRunsSoAKillLeavesNoSecond) {
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  // The product's installer stops at its first step while told to (the fake product's hold).
  ASSERT_TRUE(ServeBuild(kProduct, 1, "hold"));
  const auto restore = qScopeGuard([] { Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())); });
  Root root("unmarked");
  root.UseMock(true);
  root.Set(QStringLiteral("Language"), QStringLiteral("German"));
  const std::string markers = root.AppData() + "/Running Installs";
  ASSERT_TRUE(VelmTest::WriteFile(markers, ""));
  Hold(root, "install-before");  // an installer that ran would wait here
  {
    App app;
    ASSERT_TRUE(app.Start(root));
    app.SignIn(false);
    const QJsonObject answer = app.Run({{"cmd", "install"}, {"name", kProduct}, {"limit_ms", 3600000}});
    ASSERT_FALSE(answer.isEmpty()) << "no answer: the install went on without its marker";
    EXPECT_EQ(answer.value("code").toInt(), 304) << QJsonDocument(answer).toJson().toStdString();
    EXPECT_TRUE(answer.value("reason").toString().contains(
        QStringLiteral("das Installationsprogramm wurde nicht gestartet: sein Eintrag in %1 konnte nicht geschrieben "
                       "werden: der Ordner existiert nicht")
            .arg(QString::fromStdString(markers))))
        << QJsonDocument(answer).toJson().toStdString();
    EXPECT_EQ(Reached(root, "install-before"), 0) << "an installer ran";
    app.Kill();
  }
  ASSERT_EQ(::unlink(markers.c_str()), 0);
  App next;
  ASSERT_TRUE(next.Start(root));
  EXPECT_FALSE(next.Run({{"cmd", "engine"}, {"name", kProduct}}).value("underWay").toBool());
  next.Must({{"cmd", "available"}});
  next.Run({{"cmd", "install"}, {"name", kProduct}, {"limit_ms", 500}});  // pressed; held at its first step
  ASSERT_TRUE(WaitFor([&] { return Reached(root, "install-before") > 0; })) << "the installer never started";
  const pid_t first = Reached(root, "install-before");
  EXPECT_EQ(QDir(QString::fromStdString(markers)).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1)
      << "its marker is in place";
  Release(root, "install-before");
  EXPECT_TRUE(WaitFor([&] { return InstalledEntries(root.InstalledDb()).count(kProduct) == 1; }, kSavedSeconds));
  EXPECT_EQ(Reached(root, "install-before"), first) << "one installer reached its first step";
}

}  // namespace
