#pragma once
// Shared by the section and list-row tests: the offscreen application with the default
// theme, a list model that counts what is asked of it, the shared catalogue and installed
// models filled by hand, fake product bundles with an icon and an executable, and widgets
// rendered alone for pixel checks (the widget tests' painter helpers).
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDesktopServices>
#include <QImage>
#include <QListWidget>
#include <QUrl>

#include <string>
#include <vector>

#include "AMCloudAPI.h"
#include "AMCloudTestSupport.h"
#include "AMContentsListModel.h"
#include "AMInstalledModel.h"
#include "AMProductModel.h"
#include "KestoStyleTheme.h"
#include "StylePainterTestSupport.h"
#include "TestRoot.h"

namespace ListsTest {

// The application with the default theme, once.
inline void ThemedApp() {
  static const bool ready = [] {
    AMCloudTest::App();
    KestoStyleTheme::loadConfig(QStringLiteral("base"), QStringLiteral("blue"));
    return true;
  }();
  (void)ready;
}

// A list model that counts the calls made on it.
class CountingModel : public AMContentsListModel {
 public:
  using AMContentsListModel::AMContentsListModel;
  void clear() override { ++clears; }
  void buildList() override { ++builds; }
  int clears = 0;
  int builds = 0;
};

using Product = VelmAppMgrAPI::t_Product;

// A desktop catalogue record with an installer address.
inline Product MakeProduct(const QString& name, const QString& version) {
  Product product;
  product.name = name;
  product.version = version;
  product.visible = true;
  product.sku = name.toUpper().replace(QLatin1Char(' '), QLatin1Char('-'));
  product.downloads.macUrl = QStringLiteral("https://127.0.0.1:9/files/") + product.sku + QStringLiteral(".zip");
  return product;
}

// The shared catalogue holds exactly these records (its timer stopped).
inline void LoadCatalogue(const std::vector<Product>& products) {
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  catalogue->updateTimer().stop();
  catalogue->clear();
  catalogue->loadProducts(products);
}

// Empties the shared catalogue and gives it its timer back.
inline void ResetCatalogue() {
  LoadCatalogue({});
  AMProductModel::sharedInstance()->updateTimer().start();
}

// The catalogue entry of that name and year, with one reference held.
inline CoreRef<AMProduct> CatalogueEntry(const QString& name, int year) {
  return CoreRef<AMProduct>::Adopt(AMProductModel::sharedInstance()->productCopy(name, year));
}

inline QImage SolidImage(int size, const QColor& color) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// An application bundle below the test root with a build number, an icon of the colour and
// an executable that writes "<test root>/launched-<executable>"; its path.
inline std::string MakeBundle(const std::string& name, int build, const QColor& iconColor) {
  const std::string bundle = VelmTest::TestRoot() + "/Applications/" + name + ".app";
  std::string executable = name;
  for (char& c : executable)
    if (c == ' ') c = '-';
  const std::string plist = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleVersion</key><string>)") +
                            std::to_string(build) + "</string><key>CFBundleExecutable</key><string>" + executable +
                            "</string><key>CFBundleIconFile</key><string>AppIcon</string></dict></plist>\n";
  EXPECT_TRUE(VelmTest::WriteFile(bundle + "/Contents/Info.plist", plist));
  const std::string exe = bundle + "/Contents/MacOS/" + executable;
  EXPECT_TRUE(VelmTest::WriteFile(exe, "#!/bin/sh\necho \"$@\" > \"" + VelmTest::TestRoot() + "/launched-" +
                                           executable + "\"\n"));
  QFile::setPermissions(QString::fromStdString(exe), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_TRUE(VelmTest::MakeDirs(bundle + "/Contents/Resources"));
  EXPECT_TRUE(SolidImage(64, iconColor).save(QString::fromStdString(bundle + "/Contents/Resources/AppIcon.png")));
  return bundle;
}

// Records the product as installed in the shared installed-product model.
inline void Install(const QString& name, int year, int build = 1, const QColor& iconColor = Qt::red) {
  AMProductDB::t_Product record;
  record.displayName = name;
  record.version = year;
  record.versionBCD = year * 100;
  record.productId = 7;
  const std::string bundle = MakeBundle(name.toStdString(), build, iconColor);
  record.bundlePath.setPath(QString::fromStdString(bundle), true);
  record.launchPath.setPath(QString::fromStdString(bundle), true);
  bool changed = false;
  EXPECT_EQ(AMInstalledModel::sharedInstance()->addProduct(record, changed), 0);
}

// The shared cloud client pointed at the mock again and signed in with the account; the
// account's channel goes to the settings as the sign-in dialog stores it. True on success.
inline bool SignInShared(const char* email, const char* password) {
  using namespace AMCloudTest;
  if (!Mock() || !Settings()) return false;
  TrustMock();
  AMCloudAPI* api = AMCloudAPI::sharedInstance();
  api->initialize(0, QStringLiteral("en"));
  api->setServiceURL(MockURL(), false);
  Result<int> login;
  const int started = api->loginAsync(QString::fromLatin1(email), QString::fromLatin1(password),
                                      [&login](int status, const VelmAppMgrAPI::t_LoginResponse& reply) {
                                        Settings()->setChannel(reply.channel);
                                        login.Set(status);
                                      });
  return started == 0 && login.Wait() == std::optional<int>(0) && api->authenticated();
}

// Fetches the shared catalogue from the mock and waits until it is merged.
inline bool FetchCatalogue() {
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  catalogue->updateTimer().stop();
  catalogue->clear();
  if (catalogue->buildAsync() != 0) return false;
  return QTest::qWaitFor([catalogue] { return !catalogue->loading(); }, AMCloudTest::kWaitMs) &&
         catalogue->loaded();
}

// Deletes the rows that cleared lists left for later.
inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The row widgets of a list, top to bottom.
template <typename Row>
std::vector<Row*> Rows(QListWidget& list) {
  std::vector<Row*> rows;
  for (int i = 0; i < list.count(); ++i) rows.push_back(qobject_cast<Row*>(list.itemWidget(list.item(i))));
  return rows;
}

// Catches the addresses handed to the desktop, in place of a browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  UrlCatcher() {
    for (const char* scheme : {"http", "https", "file", "ftp"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
  }
  ~UrlCatcher() override {
    for (const char* scheme : {"http", "https", "file", "ftp"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  QList<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls.append(url); }
};

using VelmWidgetsTest::AreaHasRgb;
using VelmWidgetsTest::RenderWidget;
using VelmWidgetsTest::ShowsColor;

}  // namespace ListsTest
