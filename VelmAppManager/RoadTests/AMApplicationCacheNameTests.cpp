// Names the service gives that become the names of files in the cache: an installer whose
// file name is 240 bytes installs through the application. Each run in its own process
// against the mock cloud service.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

constexpr char kProduct[] = "Velm Jastrone 2024";

class AMApplicationCacheName : public MockReset<::testing::Test> {};

// Its file name is near a folder entry's 255 bytes: the cache names it by a digest, and the
// download, the unpack and the installation go through as for any installer.
TEST_F(AMApplicationCacheName, AnInstallerWithA240ByteFileNameInstalls) {
  const QString file = QString(236, u'j') + QStringLiteral(".zip");
  QJsonObject catalogue =
      QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue()))).object();
  QJsonArray products = catalogue["products"].toArray();
  for (QJsonValueRef value : products) {
    QJsonObject entry = value.toObject();
    if (entry["name"].toString() != QLatin1String(kProduct)) continue;
    entry["mac_file"] = QStringLiteral("installers/") + file;
    for (const char* served : {"mac_url", "mac_md5", "mac_size"}) entry.remove(QLatin1String(served));
    value = entry;
  }
  catalogue["products"] = products;
  ASSERT_TRUE(Mock()->SetCatalogue(QJsonDocument(catalogue).toJson().toStdString()));
  ASSERT_TRUE(Mock()->ClearRequests());

  Root root("cache-name");
  root.UseMock(true);
  App app;
  ASSERT_TRUE(app.Start(root));
  app.SignIn(false);
  const QJsonObject installed = app.Run({{"cmd", "install"}, {"name", kProduct}});
  ASSERT_GT(installed.value("build").toInt(), 0) << QJsonDocument(installed).toJson().toStdString() << root.ReadLog();
  EXPECT_TRUE(WaitFor([&] { return InstalledEntries(root.InstalledDb()).count(kProduct) == 1; }));
  EXPECT_EQ(RequestCount("/files/installers/" + file.toStdString()), 1u);
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  // Asked while the cleanup runs; nothing to answer once it is over.
  const QJsonObject question = app.Run({{"cmd", "texts"}, {"wait", "modal"}, {"limit_ms", 2000}});
  if (question.value("ok").toBool()) {
    ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
  }
  EXPECT_EQ(app.WaitExit(), 0) << root.ReadLog();
}

}  // namespace
