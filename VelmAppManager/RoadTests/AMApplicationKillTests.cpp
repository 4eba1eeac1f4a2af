// The real application killed with SIGKILL at random moments of the road and started again,
// twenty times in one root: Installed.db always parses (or a damaged one was set aside),
// every setting synced before the kill is there, and no half-installed product is recorded.
#include <gtest/gtest.h>

#include <signal.h>

#include <QFileInfo>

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

}  // namespace
