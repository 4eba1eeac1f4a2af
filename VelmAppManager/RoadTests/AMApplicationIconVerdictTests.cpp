// Which replies the real application keeps as an icon's verdict: a page served in place of the
// picture (a captive portal's, a busy service's) refuses its address for a day only, and a
// picture whose reply ended where its connection closed, cut half-way, is no verdict at all.
// Run in its own process against the mock cloud service, its icon clock set by the test.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>

#include <algorithm>
#include <map>
#include <string>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

constexpr char kPortalName[] = "Velm Quorvane 2024";
constexpr char kPortalPath[] = "/files/icons/quorvane.png";
constexpr char kCutName[] = "Velm Lumatrix 2024";
constexpr char kCutPath[] = "/files/icons/lumatrix.png";
// Past the day an address stays refused.
constexpr char kDayAndMore[] = "87000";

class AMApplicationIconVerdict : public MockReset<::testing::Test> {};

// Whether the row of name on Available shows an icon.
bool RowIcon(App& app, const char* name) {
  for (const QJsonValue& row : app.Must({{"cmd", "rows"}}).value("rows").toArray())
    if (row[QStringLiteral("name")].toString() == QLatin1String(name)) return row[QStringLiteral("icon")].toBool();
  return false;
}

// Starts the application in root with env, on Available: true once the rows show.
bool StartOnAvailable(App& app, const Root& root, std::map<std::string, std::string> env = {}) {
  if (!app.Start(root, std::move(env))) return false;
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
  return WaitFor([&] { return !app.Must({{"cmd", "rows"}}).value("rows").toArray().isEmpty(); });
}

void Exit(App& app, const Root& root) {
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
}

// One reply "200 text/html" ("Service busy") in place of a good PNG: its row has no icon, and
// the next start does not fetch that address again; a start a day later (by the icon clock)
// fetches it and shows the picture. One close-delimited reply cut half-way through a good
// PNG is no verdict: the next start fetches it and shows it.
TEST_F(AMApplicationIconVerdict, OneBadReplyThenTheGoodPictureShowsAfterTheBound) {
  // The two icons served, pictures of the test's own (the mock makes only those missing).
  const std::string served = VelmTest::TestRoot() + "/mock-cloud";
  ASSERT_TRUE(VelmTest::MakeDirs(served + "/files/icons"));
  QImage picture(48, 48, QImage::Format_ARGB32);
  picture.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
  for (const char* path : {kPortalPath, kCutPath}) ASSERT_TRUE(VelmTest::WriteFile(served + path, png.toStdString()));
  const QByteArray cut = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n" + png.left(png.size() / 2);
  const QJsonObject portal{{"kind", "reply"},        {"status", 200}, {"content_type", "text/html"},
                           {"body", "<html><body>Service busy</body></html>"}, {"times", 1},
                           {"path", kPortalPath}};
  const QJsonObject cutOff{{"kind", "raw"}, {"raw_base64", QString::fromLatin1(cut.toBase64())}, {"times", 1},
                           {"path", kCutPath}};
  ASSERT_TRUE(Mock()->SetFault("files", QJsonDocument(portal).toJson(QJsonDocument::Compact).toStdString()));
  ASSERT_TRUE(Mock()->SetFault("files", QJsonDocument(cutOff).toJson(QJsonDocument::Compact).toStdString()));
  ASSERT_TRUE(Mock()->ClearRequests());

  Root root("icon-verdicts");
  root.UseMock(true);
  {
    App app;
    ASSERT_TRUE(app.Start(root));
    app.SignIn(false);
    app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
    // Both bad replies were taken, the portal's page refused, and every other row shows its
    // icon: the two were decoded before those listed after them.
    EXPECT_TRUE(WaitFor([&] { return RequestCount(kPortalPath) == 1 && RequestCount(kCutPath) == 1; }));
    const std::string list = root.AppData() + "/Icons/Refused.list";
    EXPECT_TRUE(WaitFor([&] { return !VelmTest::ReadFile(list).empty(); })) << root.ReadLog();
    QJsonArray rows;
    EXPECT_TRUE(WaitFor([&] {
      rows = app.Must({{"cmd", "rows"}}).value("rows").toArray();
      for (const QJsonValue& row : rows) {
        const QString name = row[QStringLiteral("name")].toString();
        if (name != QLatin1String(kPortalName) && name != QLatin1String(kCutName) && !row[QStringLiteral("icon")].toBool())
          return false;
      }
      return !rows.isEmpty();
    })) << QJsonDocument(rows).toJson().toStdString();
    EXPECT_FALSE(RowIcon(app, kPortalName));
    EXPECT_FALSE(RowIcon(app, kCutName));
    Exit(app, root);
  }
  const std::string refused = VelmTest::ReadFile(root.AppData() + "/Icons/Refused.list");
  EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1) << refused;

  // The next start: the cut picture is fetched and shown, the refused address is not fetched.
  ASSERT_TRUE(Mock()->ClearRequests());
  {
    App app;
    ASSERT_TRUE(StartOnAvailable(app, root));
    EXPECT_TRUE(WaitFor([&] { return RowIcon(app, kCutName); })) << root.ReadLog();
    EXPECT_GE(RequestCount(kCutPath), 1u);
    EXPECT_EQ(RequestCount(kPortalPath), 0u) << "refused within its day";
    EXPECT_FALSE(RowIcon(app, kPortalName));
    Exit(app, root);
  }

  // A day later: the address is fetched again and its good picture shows, once.
  ASSERT_TRUE(Mock()->ClearRequests());
  {
    App app;
    ASSERT_TRUE(StartOnAvailable(app, root, {{"VELM_DRIVER_ICON_CLOCK_AHEAD_S", kDayAndMore}}));
    EXPECT_TRUE(WaitFor([&] { return RowIcon(app, kPortalName); })) << root.ReadLog();
    EXPECT_EQ(RequestCount(kPortalPath), 1u);
    EXPECT_EQ(RequestCount(kCutPath), 0u) << "kept in the cache";
    Exit(app, root);
  }
}

}  // namespace
