// The flat self-update interface: strings kept with their own reference, null handles,
// and the sample dialogs of the test UI.
#include "AutoUpdate/VelmAutoUpdate.h"

#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include "KestoMainWindow.h"
#include "ToolboxTestApp.h"
#include "AutoUpdate/UpdateController.h"
#include "UpdateDialogDriver.h"
#include "VelmQtStringUtils.h"

namespace {

CFRef<CFStringRef> CF(const char* text) {
  return CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(QString::fromLatin1(text)));
}

TEST(VelmAutoUpdate, SettersKeepTheirStringsApart) {
  VelmToolboxTest::App();
  QWidget parent;
  __VelmAutoUpdate* update = VelmAutoUpdateCreate(&parent, false);
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->parentWidget(), &parent);
  EXPECT_FALSE(update->installNow());

  using Setter = void (*)(__VelmAutoUpdate*, CFStringRef);
  using Getter = CFStringRef (*)(__VelmAutoUpdate*);
  struct Field {
    const char* name;
    Setter set;
    Getter get;
  } fields[] = {
      {"download version", VelmAutoUpdateSetDownloadVersion, VelmAutoUpdateGetDownloadVersion},
      {"last modified", VelmAutoUpdateSetLastModifiedDateTime, VelmAutoUpdateGetLastModifiedDateTime},
      {"publication date", VelmAutoUpdateSetLastPubDate, VelmAutoUpdateGetLastPubDate},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(f.get(update), nullptr) << f.name;
    CFRef<CFStringRef> value = CF(f.name);
    const CFIndex before = CFGetRetainCount(value.get());
    f.set(update, value.get());
    EXPECT_EQ(f.get(update), value.get()) << f.name;  // the same string, borrowed
    EXPECT_EQ(CFGetRetainCount(value.get()), before + 1) << f.name;
    for (const Field& other : fields) {
      if (&other == &f) continue;
      EXPECT_NE(other.get(update), value.get()) << f.name << " vs " << other.name;
    }
    f.set(update, nullptr);
    EXPECT_EQ(f.get(update), nullptr) << f.name;
    EXPECT_EQ(CFGetRetainCount(value.get()), before) << f.name;
    f.set(update, value.get());  // released with the controller
  }
  CFRef<CFStringRef> language = CF("de");
  VelmAutoUpdateSetLanguage(update, language.get());
  EXPECT_EQ(update->language(), language.get());
  VelmAutoUpdateSetServer(update, 99);
  EXPECT_EQ(update->server(), 99);
  const QString base = update->checker().baseURL();
  VelmAutoUpdateSetFeedServer(update, CF("https://elsewhere.invalid/feed").get());
  EXPECT_EQ(update->checker().baseURL(), base);

  VelmAutoUpdateStartup(update, CF("Velm Lumatrix").get(), CF("Standard").get(), CF("2024.1").get());
  EXPECT_EQ(update->checker().productName(), QStringLiteral("Velm Lumatrix"));
  EXPECT_EQ(update->checker().installedVersion(), QStringLiteral("2024.1"));
  VelmAutoUpdateShutdown(update);  // nothing downloaded: nothing to do
  VelmAutoUpdateRelease(update);
}

TEST(VelmAutoUpdate, NullHandlesAreIgnored) {
  VelmAutoUpdateRelease(nullptr);
  VelmAutoUpdateStartup(nullptr, CF("a").get(), nullptr, nullptr);
  VelmAutoUpdateRun(nullptr, true);
  VelmAutoUpdateShutdown(nullptr);
  VelmAutoUpdateSetServer(nullptr, 99);
  VelmAutoUpdateSetDownloadVersion(nullptr, CF("1").get());
  EXPECT_EQ(VelmAutoUpdateGetDownloadVersion(nullptr), nullptr);
  EXPECT_EQ(VelmAutoUpdateGetLastModifiedDateTime(nullptr), nullptr);
  EXPECT_EQ(VelmAutoUpdateGetLastPubDate(nullptr), nullptr);
}

TEST(VelmAutoUpdate, TestUIShowsTheNamedSampleDialogs) {
  VelmToolboxTest::App();
  KestoMainWindow window;
  KestoMainWindow::setActiveWindow(&window);
  struct Case {
    const char* name;
    QStringList classes;
  } cases[] = {
      {"all",
       {"UpdateDialog", "UpdateDialog", "UpgradeDialog", "UpdateStatusDialog", "DownloadProgressDialog"}},
      {"UPGRADEDIALOG", {"UpgradeDialog"}},
      {"UpdateStatusDialog", {"UpdateStatusDialog"}},
      {"DownloadProgressDialog", {"DownloadProgressDialog"}},
      {"NoSuchDialog", {}},
  };
  for (const Case& c : cases) {
    VelmToolboxTest::DialogDriver driver;
    VelmAutoUpdateTestUI(CF(c.name).get());
    EXPECT_EQ(driver.classes(), c.classes) << c.name;
    if (QString::fromLatin1(c.name) == QLatin1String("all")) {
      ASSERT_EQ(driver.seen().size(), 5u);
      EXPECT_EQ(driver.seen()[0].texts["mInstallButton"], QStringLiteral("Install Now"));
      EXPECT_EQ(driver.seen()[1].texts["mInstallButton"], QStringLiteral("Install on Exit"));
      EXPECT_EQ(driver.seen()[3].texts["mMessasge"], QStringLiteral("<status message>"));
      EXPECT_EQ(driver.seen()[4].texts["mProgressMessage"], QStringLiteral("Downloading Sample.dmg"));
    }
  }
  KestoMainWindow::setActiveWindow(nullptr);
}

}  // namespace
