// The update checker: how it picks the offer from a catalogue, the request language,
// and whole checks against the mock cloud service (offer, error status).
#include "AutoUpdate/UpdateChecker.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "ToolboxTestApp.h"
#include "UpdateMockCloudTestSupport.h"
#include "VelmQtDateUtils.h"

namespace {

using Product = VelmAppMgrAPI::t_Product;

// Default release date is in the past so the product counts as released; the URLs and notes are
// built from name and version so each offer field can be traced back.
Product MakeProduct(const char* name, const char* version, QDate released = QDate(2024, 1, 10)) {
  Product p;
  p.name = QString::fromLatin1(name);
  p.version = QString::fromLatin1(version);
  p.visible = true;
  p.releaseDate = released;
  p.productUrl = QStringLiteral("https://example.invalid/") + p.name;
  p.updateText = QStringLiteral("notes of ") + p.version;
  p.downloads.macUrl = QStringLiteral("https://example.invalid/") + p.version + QStringLiteral(".dmg");
  p.downloads.macMd5 = QStringLiteral("0123456789ABCDEF0123456789abcdef");
  p.downloads.macSize = 1234;
  return p;
}

struct PickCase {
  const char* label;
  const char* installed;
  std::vector<Product> products;
  UpdateChecker::UpdateState state;
  // An empty string means the checker stores no offer.
  const char* offered;  // "" when the stored offer stays empty
};

TEST(UpdateChecker, PicksTheFirstAcceptableProduct) {
  VelmToolboxTest::App();
  // Worked out from today, so this case stays unreleased whenever the suite runs.
  const QDate tomorrow = QDate::currentDate().addDays(1);
  Product ignored = MakeProduct("Velm Lumatrix", "2024.5");
  ignored.visible = false;
  Product developer = MakeProduct("Velm Lumatrix", "2024.6");
  developer.developer = true;
  // Versions are compared as text: "2024.10" is newer than "2024.1", but "10.0" is not newer than
  // "9.0". Names match without regard to case and may carry more words, as "VELM LUMATRIX Vantor"
  // shows.
  const PickCase cases[] = {
      {"text order finds 2024.10 newer", "2024.1", {MakeProduct("Velm Lumatrix", "2024.10")},
       UpdateChecker::kUpdateAvailable, "2024.10"},
      {"9.0 sorts after 10.0", "9.0", {MakeProduct("Velm Lumatrix", "10.0")}, UpdateChecker::kUpdateNotAvaliable, ""},
      {"upgrade to a higher major", "2023.4", {MakeProduct("Velm Lumatrix", "2024.1")},
       UpdateChecker::kUpgradeAvailable, "2024.1"},
      {"released tomorrow is skipped", "2024.1", {MakeProduct("Velm Lumatrix", "2024.2", tomorrow)},
       UpdateChecker::kUpdateNotAvaliable, ""},
      {"ignored and developer entries are skipped", "2024.1",
       {ignored, developer, MakeProduct("VELM LUMATRIX Vantor", "2024.3")}, UpdateChecker::kUpdateAvailable, "2024.3"},
      {"other products are skipped", "2024.1", {MakeProduct("Velm Sovenn", "2024.9")},
       UpdateChecker::kUpdateNotAvaliable, ""},
      {"a lower major is stored but not offered", "10.0", {MakeProduct("Velm Lumatrix", "9.0")},
       UpdateChecker::kUpdateNotAvaliable, "9.0"},
  };
  for (const PickCase& c : cases) {
    // A fresh checker per case, since a stored offer survives later checks, as 648 shows.
    UpdateChecker checker;
    checker.setProductName(QStringLiteral("Velm Lumatrix"));
    checker.setInstalledVersion(QString::fromLatin1(c.installed));
    VelmAppMgrAPI::t_ProductsResponse response;
    response.products = c.products;
    EXPECT_EQ(checker.checkProductUpdate(response), c.state) << c.label;
    EXPECT_EQ(checker.version(), QString::fromLatin1(c.offered)) << c.label;
  }
}

TEST(UpdateChecker, StoresTheOfferDetails) {
  VelmToolboxTest::App();
  UpdateChecker checker;
  // The lowercase name still picks "Velm Fennrick", and "2023" against "2024.2" counts as an
  // upgrade.
  checker.setProductName(QStringLiteral("velm"));
  checker.setInstalledVersion(QStringLiteral("2023"));
  VelmAppMgrAPI::t_ProductsResponse response;
  response.products = {MakeProduct("Velm Fennrick", "2024.2", QDate(2024, 2, 29))};
  ASSERT_EQ(checker.checkProductUpdate(response), UpdateChecker::kUpgradeAvailable);
  EXPECT_EQ(checker.title(), QStringLiteral("Velm Fennrick"));
  EXPECT_EQ(checker.description(), QStringLiteral("notes of 2024.2"));
  EXPECT_EQ(checker.learnMoreLink(), QStringLiteral("https://example.invalid/Velm Fennrick"));
  // The release date is given as weekday, day, month and year; the leap day yields "Thu, 29 Feb
  // 2024".
  EXPECT_EQ(checker.pubDate(), QStringLiteral("Thu, 29 Feb 2024"));
  EXPECT_EQ(checker.downloadURL(), QStringLiteral("https://example.invalid/2024.2.dmg"));
  EXPECT_EQ(checker.downloadMd5(), QStringLiteral("0123456789ABCDEF0123456789abcdef"));
  EXPECT_EQ(checker.downloadSize(), 1234);
  // The response carries no modification time, so it stays invalid.
  EXPECT_FALSE(checker.lastModifiedDateTime().isValid());

  // A later check without an offer keeps it.
  response.products.clear();
  EXPECT_EQ(checker.checkProductUpdate(response), UpdateChecker::kUpdateNotAvaliable);
  EXPECT_EQ(checker.version(), QStringLiteral("2024.2"));
}

TEST(UpdateChecker, RequestLanguageAndServer) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"ZH_TW", "zh-CN"}, {"zh", "zh-CN"}, {"", "en"}, {"de", "de"}, {"en-GB", "en-GB"}};
  for (const Case& c : cases) {
    EXPECT_EQ(UpdateCheckerThread::requestLanguage(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
  }
  VelmToolboxTest::App();
  UpdateChecker checker;
  EXPECT_EQ(checker.baseURL(), QLatin1String(UpdateChecker::kProductionBaseURL));
  // Only the value 99 of these two switches to the staging address; 42 keeps production.
  checker.setServer(42);
  EXPECT_EQ(checker.baseURL(), QLatin1String(UpdateChecker::kProductionBaseURL));
  checker.setServer(99);
  EXPECT_EQ(checker.baseURL(), QLatin1String(UpdateChecker::kStagingBaseURL));
  EXPECT_TRUE(checker.baseURL().endsWith(QLatin1String("/app-manager")));
  EXPECT_TRUE(UpdateChecker::isUpdate("2024.1", "2024.9"));
  EXPECT_TRUE(UpdateChecker::isUpgrade("2023.9", "2024.0"));
  // 2024.9 to 2024.10 keeps the same major part, so it is not an upgrade.
  EXPECT_FALSE(UpdateChecker::isUpgrade("2024.9", "2024.10"));
}

class UpdateCheckerMockTest : public VelmToolboxTest::UpdateMockCloudTest {
 protected:
  // The self-update checker reads year-first versions ("2024.1.1"), so the suite serves a
  // catalogue of its own in that form.
  static void SetUpTestSuite() {
    // The mock starts once for the whole suite and is shared through sMock.
    StartMock("/mock-cloud");
    ASSERT_TRUE(sMock->SetCatalogue(R"({"products":[
        {"name":"Velm Quorvane","sku":"VELM-QUORVANE-2024","version":"2024.1.0","release_date":"2024-01-10",
         "mac_file":"installers/quorvane-2024.zip","icon":"icons/quorvane.png"},
        {"name":"Velm Lumatrix","sku":"VELM-LUMATRIX-2024","version":"2024.1.1","release_date":"2024-02-11",
         "mac_file":"installers/lumatrix-2024.zip","icon":"icons/lumatrix.png"}]})"));
  }

  // Runs one check; the state it reported, or -1 when none came in time.
  int RunCheck(UpdateChecker& checker) {
    // The spy exists before run so a signal sent at once is not missed; -1 reports that none
    // arrived.
    QSignalSpy spy(&checker, &UpdateChecker::updateCheckComplete);
    checker.run();
    if (!VelmToolboxTest::WaitFor([&] { return spy.count() > 0; })) return -1;
    return spy.takeFirst().at(0).value<UpdateChecker::UpdateState>();
  }
};

TEST_F(UpdateCheckerMockTest, FindsAnUpdateInTheServedCatalogue) {
  UpdateChecker checker;
  checker.setBaseURL(QString::fromStdString(sMock->BaseUrl()));
  // The underscore form is sent as zh-CN, as checked at 713.
  checker.language = QStringLiteral("zh_TW");
  checker.setProductName(QStringLiteral("Velm Lumatrix"));
  // Installed 2024.0 is older than the served 2024.1.1 of the same major part, hence an update,
  // not an upgrade.
  checker.setInstalledVersion(QStringLiteral("2024.0"));
  ASSERT_EQ(RunCheck(checker), UpdateChecker::kUpdateAvailable);
  EXPECT_EQ(checker.httpStatus(), 200);
  EXPECT_EQ(checker.version(), QStringLiteral("2024.1.1"));
  EXPECT_EQ(checker.title(), QStringLiteral("Velm Lumatrix"));
  EXPECT_TRUE(checker.downloadURL().startsWith(QString::fromStdString(sMock->Origin()) + "/files/"));
  EXPECT_EQ(checker.downloadMd5().size(), 32);
  EXPECT_GT(checker.downloadSize(), 0);

  // One GET to /api/products/ carrying a JSON body with language, an empty session and the
  // anonymous auth value.
  const auto requests = sMock->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/api/products/");
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
  EXPECT_EQ(body["language"].toString(), QStringLiteral("zh-CN"));
  EXPECT_EQ(body["session"].toString(), QString());
  EXPECT_EQ(body["auth"].toString(), QLatin1String(UpdateCheckerThread::kAnonymousAuth));
}

TEST_F(UpdateCheckerMockTest, ErrorStatusesGiveTheErrorState) {
  struct Case {
    const char* fault;
    int status;
  } cases[] = {{R"({"kind":"status","status":500})", 500}, {R"({"kind":"close"})", 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(sMock->SetFault("products", c.fault));
    // A fresh checker per fault, so no earlier offer can be left behind.
    UpdateChecker checker;
    checker.setBaseURL(QString::fromStdString(sMock->BaseUrl()));
    checker.setProductName(QStringLiteral("Velm"));
    EXPECT_EQ(RunCheck(checker), UpdateChecker::kUpdateError) << c.fault;
    EXPECT_EQ(checker.httpStatus(), c.status);
    EXPECT_EQ(checker.errorMessage(),
              QStringLiteral("Update Server did not return a valid message. (HTTP %1)").arg(c.status));
    EXPECT_TRUE(checker.version().isEmpty());
  }
}

}  // namespace
