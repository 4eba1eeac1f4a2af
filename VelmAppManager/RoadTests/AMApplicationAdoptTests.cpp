// A first installation whose manager was killed, with the real application: the next start,
// with no service to list the product, shows the installer it takes over as a row of the
// Installed section, and that row becomes the installed product when the installer ends.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

constexpr char kProduct[] = "Velm Jastrone 2024";

// Waits until the Installed section shows the product in one row, its button reading button
// (a failure is added past the wait); the last row of the product read.
QJsonObject WaitForTheRow(App& app, const char* button) {
  QJsonObject row;
  int count = 0;
  EXPECT_TRUE(WaitFor([&] {
    const QJsonObject shown = app.Run({{"cmd", "rows"}});
    count = 0;
    for (const QJsonValue& value : shown.value("rows").toArray()) {
      if (value.toObject().value("name").toString() != QLatin1String(kProduct)) continue;
      row = value.toObject();
      ++count;
    }
    return shown.value("section").toInt() == 1 && count == 1 && row.value("button").toString() == QLatin1String(button);
  })) << count << " rows, the last: " << QJsonDocument(row).toJson().toStdString();
  return row;
}

class AMApplicationAdopt : public ::testing::Test {
 protected:
  void TearDown() override { Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())); }
};

TEST_F(AMApplicationAdopt, AFirstInstallLeftRunningIsAnInstalledRowAtTheNextStartWithoutTheService) {
  Root root("adopted-first-install");
  root.UseMock(true);
  ASSERT_TRUE(Mock()->ClearFaults());
  ASSERT_TRUE(ServeBuild(kProduct, 1, "hold"));
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
  app.SignIn(false);
  app.Must({{"cmd", "available"}});
  Hold(root, "install-before");
  ASSERT_TRUE(app.Send({{"cmd", "install"}, {"name", kProduct}}));
  ASSERT_TRUE(WaitFor([&] { return Reached(root, "install-before") > 0; })) << "the installer never started";
  const pid_t installer = Reached(root, "install-before");
  app.Kill();
  ASSERT_TRUE(Running(installer)) << "the installer ended with the manager";

  // The next start reaches no service (nothing listens on port 9): no catalogue lists the product.
  root.Set("ServiceURL", "https://127.0.0.1:9/api");
  App next;
  ASSERT_TRUE(next.Start(root));
  next.Must({{"cmd", "section"}, {"section", 1}, {"select", true}});
  QJsonObject row = WaitForTheRow(next, "Installing...");
  EXPECT_FALSE(row.value("enabled").toBool());
  EXPECT_EQ(row.value("message").toString(), QString());

  // The installer ends: the row is the installed product's.
  Release(root, "install-before");
  row = WaitForTheRow(next, "Open");
  EXPECT_TRUE(row.value("enabled").toBool());
  EXPECT_EQ(row.value("message").toString(), QString());
  EXPECT_EQ(next.Must({{"cmd", "engine"}, {"name", kProduct}}).value("installed").toInt(), 1);
  ASSERT_TRUE(next.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  EXPECT_EQ(next.WaitExit(), 0);
}

}  // namespace
