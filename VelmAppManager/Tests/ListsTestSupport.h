#pragma once
// Shared by the section and list-row tests: the offscreen application with the default
// theme, a list model that counts what is asked of it, the shared catalogue and installed
// models filled by hand, fake product bundles with an icon and an executable, and widgets
// rendered alone for pixel checks (the widget tests' painter helpers).
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AMCache.h"
#include "AMCloudAPI.h"
#include "AMCloudTestSupport.h"
#include "AMContentsListModel.h"
#include "AMContentsListWidget.h"
#include "AMDownloadMgr.h"
#include "AMIconCache.h"
#include "AMInstallMgr.h"
#include "AMInstalledModel.h"
#include "AMProductDB.h"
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
  return AMProductModel::sharedInstance()->productCopy(name, year);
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

// The registry record of an installed product, over a new fake bundle.
inline AMProductDB::t_Product InstalledRecord(const QString& name, int year, int build = 1,
                                              const QColor& iconColor = Qt::red) {
  AMProductDB::t_Product record;
  record.displayName = name;
  record.version = year;
  record.versionBCD = year * 100;
  record.productId = 7;
  const std::string bundle = MakeBundle(name.toStdString(), build, iconColor);
  record.bundlePath.setPath(QString::fromStdString(bundle), true);
  record.launchPath.setPath(QString::fromStdString(bundle), true);
  return record;
}

// Records the product as installed in the shared installed-product model.
inline void Install(const QString& name, int year, int build = 1, const QColor& iconColor = Qt::red) {
  bool changed = false;
  EXPECT_EQ(AMInstalledModel::sharedInstance()->addProduct(InstalledRecord(name, year, build, iconColor), changed), 0);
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

// The install engine over the shared models against the mock: signed in, the catalogue
// fetched, the registry view loaded, the cache, the download thread (another test may have
// stopped it) and the install thread started. True when all of it stands.
inline bool StartEngine() {
  if (!SignInShared(AMCloudTest::kEmail, AMCloudTest::kPassword) || !FetchCatalogue()) return false;
  if (AMDownloadMgr::intialize() != 0) return false;
  const std::string support = VelmTest::TestRoot() + "/support";
  if (!VelmTest::MakeDirs(support)) return false;
  const VelmQtPath folder(QString::fromStdString(support), true);
  AMProductDB::sharedInstance()->loadFromVelmCore();
  if (AMCache::sharedInstance()->initialize(folder) != 0) return false;
  if (AMIconCache::sharedInstance()->initialize(folder) != 0) return false;
  AMInstallMgr::sharedInstance()->setRetryUnitMs(1);
  return AMInstallMgr::sharedInstance()->initialize(folder) == 0;
}

// Stops the install thread and forgets every install state; the mock's faults go. A transfer
// a test cancelled has ended before the next test begins (the download thread is stopped,
// which waits for it, and started again), so none stands before that test's first download.
inline void StopEngine() {
  AMInstallMgr* installs = AMInstallMgr::sharedInstance();
  installs->shutdown();
  if (AMDownloadMgr* downloads = AMDownloadMgr::sharedInstance()) {
    downloads->shutdown();
    downloads->intializeInternal();
  }
  for (const CoreRef<AMProduct>& entry : AMProductModel::sharedInstance()->productsCopy())
    installs->clearState(entry.get());
  if (AMCloudTest::Mock()) AMCloudTest::Mock()->ClearFaults();
}

// The install manager's state of a catalogue entry (0 without a record).
inline int InstallState(AMProduct* entry) {
  AMInstallMgr::InstallState state{};
  double progress = 0;
  int error = 0;
  AMInstallMgr::sharedInstance()->getProgress(entry, state, progress, error);
  return state;
}

// Waits until the entry's install state is one of the given ones and the progress reports
// sent so far have reached the GUI thread.
inline bool WaitForState(AMProduct* entry, std::initializer_list<int> states) {
  const auto reached = [&] {
    const int now = InstallState(entry);
    return std::find(states.begin(), states.end(), now) != states.end();
  };
  if (!QTest::qWaitFor(reached, AMCloudTest::kWaitMs)) return false;
  QTest::qWait(50);  // the queued progress reports
  return true;
}

// Waits until the label or button reads the text; the failure tells what it reads.
template <class Widget>
::testing::AssertionResult WaitForText(const Widget* widget, const QString& text) {
  if (QTest::qWaitFor([&] { return widget->text() == text; }, AMCloudTest::kWaitMs))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << widget->objectName().toStdString() << " reads \""
                                       << widget->text().toStdString() << "\", not \"" << text.toStdString() << "\"";
}

// The texts a button shows after each progress report of the install manager, each change
// once (" (disabled)" marks a button that cannot be pressed). Connect it after the rows:
// queued reports reach the rows first. A report from the install thread or a pool thread
// waits until it has been noted, so every state the engine announces is seen.
class ButtonTrail : public QObject {
 public:
  explicit ButtonTrail(QAbstractButton* button) : fButton(button) {
    connect(
        AMInstallMgr::sharedInstance(), &AMInstallMgr::progress, this,
        [this] {
          const bool here = QThread::currentThread() == thread();
          QMetaObject::invokeMethod(this, [this] { note(); },
                                    here ? Qt::QueuedConnection : Qt::BlockingQueuedConnection);
        },
        Qt::DirectConnection);
  }
  void note() {
    if (!fButton) return;
    const QString text = fButton->text() + (fButton->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    if (texts.isEmpty() || texts.last() != text) texts << text;
  }
  QString joined() const { return texts.join(QLatin1Char('|')); }
  QStringList texts;

 private:
  QPointer<QAbstractButton> fButton;
};

// Answers the next message box that opens with the button, noting its text (without the
// bold markup the toolkit's boxes put around it).
class BoxAnswer : public QObject {
 public:
  explicit BoxAnswer(QMessageBox::StandardButton answer) : fAnswer(answer) {
    fPoll.setInterval(10);
    connect(&fPoll, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      texts << QString(box->text()).remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
      fPoll.stop();
      if (QAbstractButton* button = box->button(fAnswer)) {
        button->click();
      } else {
        box->reject();
      }
    });
    fPoll.start();
  }
  QStringList texts;

 private:
  QMessageBox::StandardButton fAnswer;
  QTimer fPoll;
};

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

// A test of one section list over the shared models: empty models before, the list (and
// whatever the subclass holds on it) and its rows gone and the models emptied after.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThemedApp();
    AMInstalledModel::sharedInstance()->clear();
    LoadCatalogue({});
  }
  void TearDown() override {
    DropList();
    fList.reset();
    FlushDeletes();
    AMInstalledModel::sharedInstance()->clear();
    ResetCatalogue();
  }
  // Lets go of what lives on the list, before the list goes.
  virtual void DropList() {}
  // A new list of the given size.
  AMContentsListWidget* NewList(int width, int height) {
    fList = std::make_unique<AMContentsListWidget>(nullptr);
    fList->resize(width, height);
    return fList.get();
  }

  std::unique_ptr<AMContentsListWidget> fList;
};

using VelmWidgetsTest::AreaHasRgb;
using VelmWidgetsTest::RenderWidget;
using VelmWidgetsTest::ShowsColor;

}  // namespace ListsTest
