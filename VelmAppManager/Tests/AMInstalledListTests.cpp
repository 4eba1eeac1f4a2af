// The Installed section: the order of its rows, what a row shows and how it is laid out,
// the Open button's re-check against the catalogue, launching, and the settings menu.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QTextDocumentFragment>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AMContentsListWidget.h"
#include "AMInstallEngineTestSupport.h"
#include "AMInstallAppEntry.h"
#include "AMInstalledListModel.h"
#include "AMUpdateMgr.h"
#include "HighDpiChildTestSupport.h"
#include "KestoButton.h"
#include "KestoFont.h"
#include "KestoLabel.h"
#include "KestoToolButton.h"
#include "LeftInstallersTestSupport.h"
#include "ListsTestSupport.h"
#include "LogCapture.h"
#include "VelmQtStringUtils.h"

using namespace ListsTest;

namespace {

AMInstalled* Record(const char* name, int year) {
  auto* record = new AMInstalled();
  record->name = QString::fromUtf8(name);
  record->year = year;
  return record;
}

TEST(AMInstalledListOrder, AppSortPutsNewerYearsThenTheFlagshipThenNames) {
  struct Case {
    const char* name;
    int year;
  } shuffled[] = {{"Velm Sovenn", 2023},   {"Velm Lumatrix", 2023}, {"Velm ambrel", 2024},
                  {"Velm Sovenn", 2024},   {"velm lumatrix", 2024}, {"Velm Ambrel", 2024},
                  {"Velm Quorvane", 2022}, {"Velm Lumatrix Vantor 2024", 2024}};
  const char* expected[] = {"Velm Lumatrix Vantor 2024 2024", "velm lumatrix 2024", "Velm Ambrel 2024",
                            "Velm Sovenn 2024",               "Velm ambrel 2024",   "Velm Lumatrix 2023",
                            "Velm Sovenn 2023",               "Velm Quorvane 2022"};
  std::vector<CoreRef<AMInstalled>> records;
  for (const Case& c : shuffled) records.push_back(CoreRef<AMInstalled>::Adopt(Record(c.name, c.year)));
  std::sort(records.begin(), records.end(),
            [](const CoreRef<AMInstalled>& a, const CoreRef<AMInstalled>& b) { return AppSort(a.get(), b.get()); });
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]->name + QLatin1Char(' ') + QString::number(records[i]->year), QString::fromUtf8(expected[i]))
        << i;
    // Irreflexive: no record comes before itself.
    EXPECT_FALSE(AppSort(records[i].get(), records[i].get()));
  }
}

class AMInstalledListTest : public ListTest {
 protected:
  // The list over a built, active installed-list model.
  std::vector<AMInstallAppEntry*> Build() {
    NewList(500, 400);
    fModel = CoreRef<AMInstalledListModel>::Adopt(new AMInstalledListModel(fList.get()));
    fList->setContentsModel(fModel.get());
    return Rows<AMInstallAppEntry>(*fList);
  }

  CoreRef<AMInstalledListModel> fModel;
  LogCapture fLog;
};

TEST_F(AMInstalledListTest, RowsFollowTheOrderAndShowIconAndNameInTheirForm) {
  Install(QStringLiteral("Velm Sovenn"), 2023, 1, Qt::blue);
  Install(QStringLiteral("Velm Lumatrix"), 2024, 1, Qt::green);
  Install(QStringLiteral("Velm Sovenn"), 2024, 1, Qt::blue);
  const auto rows = Build();
  ASSERT_EQ(rows.size(), 3u);
  const char* names[] = {"Velm Lumatrix", "Velm Sovenn", "Velm Sovenn"};
  const int years[] = {2024, 2024, 2023};
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_NE(rows[i], nullptr);
    EXPECT_EQ(rows[i]->record()->name, QString::fromLatin1(names[i]));
    EXPECT_EQ(rows[i]->record()->year, years[i]);
    EXPECT_EQ(fList->item(static_cast<int>(i))->sizeHint().height(), rows[i]->height());
  }

  AMInstallAppEntry* row = rows[0];
  EXPECT_EQ(row->objectName(), QStringLiteral("AMInstallAppEntry"));
  EXPECT_EQ(row->height(), 60);
  EXPECT_EQ(row->minimumHeight(), 60);
  EXPECT_EQ(row->maximumHeight(), 60);
  EXPECT_EQ(row->layout()->contentsMargins(), QMargins(14, 14, 6, 14));
  auto* icon = row->findChild<KestoLabel*>(QStringLiteral("mIcon"));
  auto* name = row->findChild<KestoLabel*>(QStringLiteral("mNameLabel"));
  auto* open = row->findChild<KestoButton*>(QStringLiteral("mOpenBtn"));
  auto* settings = row->findChild<KestoToolButton*>(QStringLiteral("mSettingsBtn"));
  auto* body = row->findChild<QWidget*>(QStringLiteral("body"));
  ASSERT_TRUE(icon && name && open && settings && body);
  EXPECT_EQ(body->minimumHeight(), 32);
  EXPECT_EQ(body->maximumHeight(), 32);
  EXPECT_EQ(icon->minimumSize(), QSize(32, 32));
  EXPECT_EQ(icon->maximumSize(), QSize(32, 32));
  EXPECT_GE(open->minimumWidth(), 60);
  EXPECT_EQ(open->text(), QStringLiteral("Open"));
  EXPECT_EQ(name->text(), QStringLiteral("Velm Lumatrix"));
  EXPECT_EQ(name->textFormat(), Qt::PlainText);
  EXPECT_EQ(name->font().pointSize(), KestoFont::fontPlus().pointSize());
  EXPECT_FALSE(settings->isCheckable());
  EXPECT_EQ(settings->toolTip(), QStringLiteral("Open the Settings"));
  EXPECT_FALSE(settings->icon().isNull());

  // The icon: 32 x 32 device pixels at ratio 1, drawn in the bundle icon's colour.
  const QPixmap pixmap = icon->pixmap();
  EXPECT_EQ(pixmap.size(), QSize(32, 32) * icon->devicePixelRatioF());
  EXPECT_EQ(pixmap.devicePixelRatio(), icon->devicePixelRatioF());
  fList->show();
  const QImage image = RenderWidget(*row);
  const QRect iconArea(icon->mapTo(row, QPoint()), icon->size());
  EXPECT_EQ(iconArea.topLeft(), QPoint(14, 14));
  EXPECT_TRUE(ShowsColor(image, iconArea.center().x(), iconArea.center().y(), QColor(Qt::green)));
  EXPECT_FALSE(AreaHasRgb(image, QRect(0, 0, row->width(), 13), QColor(Qt::green)));
}

TEST_F(AMInstalledListTest, IconsHaveTwiceThePixelsAtRatioTwo) {
  if (!VelmWidgetsTest::InHighDpiChild("VELM_LISTS_HIDPI")) {
    EXPECT_TRUE(VelmWidgetsTest::RunHighDpiChild("VELM_LISTS_HIDPI", "lists-hidpi",
                                                 "AMInstalledListTest.IconsHaveTwiceThePixelsAtRatioTwo"));
    return;
  }
  Install(QStringLiteral("Velm Sovenn"), 2024, 1, Qt::blue);
  const auto rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  auto* icon = rows[0]->findChild<KestoLabel*>(QStringLiteral("mIcon"));
  ASSERT_EQ(icon->devicePixelRatioF(), 2.0);
  EXPECT_EQ(icon->pixmap().size(), QSize(64, 64));
  EXPECT_EQ(icon->pixmap().devicePixelRatio(), 2.0);
  EXPECT_EQ(icon->size(), QSize(32, 32));
}

TEST_F(AMInstalledListTest, ModelRebuildsOnInstalledChangesOnlyWhileActive) {
  Install(QStringLiteral("Velm Sovenn"), 2024);
  ASSERT_EQ(Build().size(), 1u);
  Install(QStringLiteral("Velm Ambrel"), 2024);
  emit AMInstalledModel::sharedInstance()->modelUpdated();
  QCoreApplication::processEvents();
  EXPECT_EQ(fList->count(), 2);

  fList->setContentsModel(nullptr);
  EXPECT_EQ(fList->count(), 0);
  emit AMInstalledModel::sharedInstance()->modelUpdated();
  QCoreApplication::processEvents();
  EXPECT_EQ(fList->count(), 0);
}

TEST_F(AMInstalledListTest, ModelHandedInDrivesTheRowsInsteadOfTheSharedOne) {
  Install(QStringLiteral("Velm Quorvane"), 2024);  // shared model only: never a row here
  const CoreRef<AMInstalledModel> installed = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel());
  bool changed = false;
  ASSERT_EQ(installed->addProduct(InstalledRecord(QStringLiteral("Velm Sovenn"), 2023), changed), 0);
  ASSERT_EQ(installed->addProduct(InstalledRecord(QStringLiteral("Velm Ambrel"), 2024), changed), 0);
  NewList(500, 400);
  fModel = CoreRef<AMInstalledListModel>::Adopt(new AMInstalledListModel(fList.get(), installed.get()));
  fList->setContentsModel(fModel.get());
  const auto names = [this] {
    QStringList shown;
    for (AMInstallAppEntry* row : Rows<AMInstallAppEntry>(*fList)) shown << (row ? row->record()->name : QString());
    return shown;
  };
  EXPECT_EQ(names(), (QStringList{QStringLiteral("Velm Ambrel"), QStringLiteral("Velm Sovenn")}));

  // The shared model's changes rebuild nothing; the model handed in rebuilds the rows.
  Install(QStringLiteral("Velm Lumatrix"), 2024);
  emit AMInstalledModel::sharedInstance()->modelUpdated();
  QCoreApplication::processEvents();
  EXPECT_EQ(names(), (QStringList{QStringLiteral("Velm Ambrel"), QStringLiteral("Velm Sovenn")}));
  ASSERT_TRUE(installed->remove(QStringLiteral("Velm Ambrel"), 2024));
  QCoreApplication::processEvents();
  EXPECT_EQ(names(), QStringList{QStringLiteral("Velm Sovenn")});
  // The list model holds the model it reads.
  EXPECT_EQ(installed->RefCount(), 2);
}

// The GUI thread rebuilds the Installed rows and the updatable list while scans rewrite every
// entry's build, presence and icon on other threads and merges replace the catalogue's
// records: what the GUI reads are copies made under each model's lock (the sanitizers
// report any shared read). Counted rounds, no clock.
TEST_F(AMInstalledListTest, ListsRebuildWhileScansAndMergesRunOnOtherThreads) {
  constexpr int kProducts = 4;
  constexpr int kScanRounds = 30;
  constexpr int kReadsPerRound = 50;
  constexpr int kMergeRounds = 200;
  constexpr int kMinGuiRounds = 25;
  // In the Installed list's order.
  const QString names[kProducts] = {QStringLiteral("Velm Lumatrix"), QStringLiteral("Velm Ambrel"),
                                    QStringLiteral("Velm Quorvane"), QStringLiteral("Velm Sovenn")};
  const auto registry = CoreRef<AMProductDB>::Adopt(new AMProductDB());
  const auto installed = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel(registry.get()));
  std::vector<AMProductDB::t_Product> records;
  std::vector<Product> offers;
  for (const QString& name : names) {
    records.push_back(InstalledRecord(name, 2024, 1, Qt::green));
    registry->addProduct(records.back());
    bool changed = false;
    ASSERT_EQ(installed->addProduct(records.back(), changed), 0);
    offers.push_back(MakeProduct(name, QStringLiteral("18.0.0.1000")));
  }
  LoadCatalogue(offers);
  NewList(500, 400);
  fModel = CoreRef<AMInstalledListModel>::Adopt(new AMInstalledListModel(fList.get(), installed.get()));
  fList->setContentsModel(fModel.get());

  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  // Two scanners: the registry and disk scans, and the refresh of a known product.
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kScanRounds; ++round) {
        installed->scan();
        bool changed = false;
        installed->addProduct(records[static_cast<size_t>(round + t) % records.size()], changed);
      }
      ++finished;
    });
  }
  // Catalogue merges, each offer newer than the last (four-digit builds compare as text).
  threads.emplace_back([&] {
    for (int round = 1; round <= kMergeRounds; ++round) {
      std::vector<Product> newer = offers;
      for (Product& offer : newer) offer.version = QStringLiteral("18.0.0.%1").arg(1000 + round);
      AMProductModel::sharedInstance()->loadProducts(newer);
    }
    ++finished;
  });

  // No assertion returns from this loop before the threads are joined.
  int guiRounds = 0;
  int badRounds = 0;
  for (; finished.load() < static_cast<int>(threads.size()) || guiRounds < kMinGuiRounds; ++guiRounds) {
    fModel->buildList();
    const auto rows = Rows<AMInstallAppEntry>(*fList);
    bool good = rows.size() == static_cast<size_t>(kProducts);
    for (size_t i = 0; good && i < rows.size(); ++i) {
      const AMInstalled* record = rows[i] ? rows[i]->record() : nullptr;
      good = record && record->name == names[i] && record->year == 2024 && record->build == 1 && record->present &&
             record->icon.size() == QSize(64, 64);
    }
    if (good) {
      const std::unique_ptr<QMenu> menu(rows[0]->createSettingsMenu());
      good = menu->actions().size() == 2;  // Open and Uninstall: no tutorial address
    }
    const std::vector<CoreRef<AMProduct>> updates =
        AMUpdateMgr::createUpdatableList(installed.get(), AMProductModel::sharedInstance(), 1);
    good = good && updates.size() == static_cast<size_t>(kProducts);
    for (size_t i = 0; good && i < updates.size(); ++i) good = updates[i]->year == 2024;
    // What the rows and the updatable list read, many times over: names, builds and icons.
    for (int read = 0; good && read < kReadsPerRound; ++read) {
      const std::vector<CoreRef<AMInstalled>> entries = installed->getAllCopy();
      good = entries.size() == static_cast<size_t>(kProducts);
      for (const CoreRef<AMInstalled>& entry : entries) {
        const QImage icon = entry->icon;
        good = good && entry->build == 1 && icon.size() == QSize(64, 64);
      }
    }
    if (!good) ++badRounds;
    QCoreApplication::processEvents();
    FlushDeletes();
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(badRounds, 0) << "of " << guiRounds << " rounds";
  EXPECT_GE(guiRounds, kMinGuiRounds);

  // Afterwards: the last merge's build is offered for every product, the entries unchanged.
  const std::vector<CoreRef<AMProduct>> updates =
      AMUpdateMgr::createUpdatableList(installed.get(), AMProductModel::sharedInstance(), 1);
  ASSERT_EQ(updates.size(), static_cast<size_t>(kProducts));
  for (const CoreRef<AMProduct>& update : updates) {
    EXPECT_EQ(AMProductModel::getBuildFromProduct(update->productRecord()),
              1000 + kMergeRounds);
  }
  EXPECT_EQ(installed->count(), kProducts);
  fList->setContentsModel(nullptr);
}

TEST_F(AMInstalledListTest, OpenButtonRechecksFasterOnlyWhileTheCatalogueLoads) {
  Install(QStringLiteral("Velm Sovenn"), 2024);
  auto rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  AMInstallAppEntry* row = rows[0];
  EXPECT_TRUE(row->buttonTimer().isActive());
  EXPECT_EQ(row->buttonTimer().interval(), AMInstallAppEntry::kButtonUpdateInterval);
  EXPECT_EQ(AMInstallAppEntry::kButtonUpdateInterval, 60000);
  EXPECT_NE(fLog.All().find("Could not find product for installed Velm Sovenn."), std::string::npos);

  // While a catalogue fetch runs (stalled at the mock), rows re-check every 500 ms.
  ASSERT_TRUE(SignInShared(AMCloudTest::kEmail, AMCloudTest::kPassword));
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("products", R"({"kind":"stall","times":1})"));
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  ASSERT_EQ(catalogue->buildAsync(), 0);
  ASSERT_TRUE(catalogue->loading());
  row->onButtonUpdateTimer();
  EXPECT_EQ(row->buttonTimer().interval(), AMInstallAppEntry::kButtonLoadingInterval);
  EXPECT_EQ(AMInstallAppEntry::kButtonLoadingInterval, 500);
  rows = Build();  // a new row starts at the loading pace too
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->buttonTimer().interval(), 500);
  // The fetch ends (cancelled); the next check goes back to the slow pace.
  AMCloudAPI::sharedInstance()->shutdown();
  ASSERT_TRUE(QTest::qWaitFor([catalogue] { return !catalogue->loading(); }, AMCloudTest::kWaitMs));
  rows[0]->onButtonUpdateTimer();
  EXPECT_EQ(rows[0]->buttonTimer().interval(), 60000);
  EXPECT_TRUE(rows[0]->buttonTimer().isActive());
  ASSERT_TRUE(AMCloudTest::Mock()->ClearFaults());
}

TEST_F(AMInstalledListTest, OpenLaunchesTheInstalledProduct) {
  Install(QStringLiteral("Velm Sovenn"), 2024);
  const auto rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  const QString marker = QString::fromStdString(VelmTest::TestRoot()) + QStringLiteral("/launched-Velm-Sovenn");
  QFile::remove(marker);
  rows[0]->findChild<KestoButton*>(QStringLiteral("mOpenBtn"))->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, AMCloudTest::kWaitMs));

  // A launch that fails says so under the name.
  QLabel* message = rows[0]->findChild<QLabel*>(QStringLiteral("mMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->isHidden());
  AMInstalled* missing = rows[0]->record();
  missing->executablePath.setPath(QString::fromStdString(VelmTest::TestRoot()) + QStringLiteral("/nowhere/Velm Sovenn.app"), true);
  rows[0]->findChild<KestoButton*>(QStringLiteral("mOpenBtn"))->click();
  EXPECT_FALSE(message->isHidden());
  EXPECT_TRUE(message->text().startsWith(QStringLiteral("Velm Sovenn could not be opened (error ")))
      << message->text().toStdString();

  // A record without an executable path is only logged.
  AMInstalled* record = rows[0]->record();
  record->executablePath = VelmQtPath();
  rows[0]->onLaunch();
  EXPECT_NE(fLog.All().find("No executable path for Velm Sovenn. Cannot Launch."), std::string::npos);
}

TEST_F(AMInstalledListTest, MenuHasTutorialsOnlyWithATutorialAddress) {
  Product withTutorial = MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.5"));
  withTutorial.tutorialUrl = QStringLiteral("https://127.0.0.1:9/tutorial");
  Product without = MakeProduct(QStringLiteral("Velm Ambrel"), QStringLiteral("18.0.0.5"));
  LoadCatalogue({withTutorial, without});
  Install(QStringLiteral("Velm Sovenn"), 2024);
  Install(QStringLiteral("Velm Ambrel"), 2024);
  Install(QStringLiteral("Velm Quorvane"), 2024);  // not in the catalogue
  const auto rows = Build();
  ASSERT_EQ(rows.size(), 3u);
  const struct {
    const char* name;
    QStringList items;
  } cases[] = {{"Velm Ambrel", {"Open", "Uninstall"}},
               {"Velm Quorvane", {"Open", "Uninstall"}},
               {"Velm Sovenn", {"Open", "Uninstall", "Tutorials"}}};
  UrlCatcher catcher;
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i]->record()->name, QString::fromLatin1(cases[i].name));
    std::unique_ptr<QMenu> menu(rows[i]->createSettingsMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_EQ(texts, cases[i].items) << cases[i].name;
    if (texts.size() == 3) {
      menu->actions()[2]->trigger();
      ASSERT_EQ(catcher.urls.size(), 1);
      EXPECT_EQ(catcher.urls[0], QUrl(withTutorial.tutorialUrl));
    }
  }
}

// -- real engine runs against the mock ----------------------------------------------

class AMInstalledUninstallTest : public AMInstalledListTest {
 protected:
  void SetUp() override {
    AMInstalledListTest::SetUp();
    ASSERT_TRUE(StartEngine());
  }
  void TearDown() override {
    StopEngine();
    AMInstalledListTest::TearDown();
  }
  static bool UninstallEnabled(AMInstallAppEntry* row) {
    std::unique_ptr<QMenu> menu(row->createSettingsMenu());
    for (QAction* action : menu->actions())
      if (action->text() == QStringLiteral("Uninstall")) return action->isEnabled();
    ADD_FAILURE() << "no Uninstall item";
    return false;
  }
  // A desktop product of the mock's catalogue, recorded as installed here without its
  // uninstaller, and its one row; null when either is missing (a failure is added).
  AMInstallAppEntry* InstalledRow(CoreRef<AMProduct>& entry) {
    for (const CoreRef<AMProduct>& candidate : AMProductModel::sharedInstance()->productsCopy()) {
      if (!entry && !candidate->productRecord().mobile && !candidate->isAppManager) entry = candidate;
    }
    if (!entry) {
      ADD_FAILURE() << "no desktop product in the catalogue";
      return nullptr;
    }
    Install(entry->productRecord().name, entry->year);
    const auto rows = Build();
    EXPECT_EQ(rows.size(), 1u);
    return rows.size() == 1 ? rows[0] : nullptr;
  }
  // Uninstalls through the row, which fails (no uninstaller: 1059) and says so in a box;
  // the failure's reason (empty when it did not fail: a failure is added).
  static QString FailUninstall(AMInstallAppEntry* row, AMProduct* entry) {
    BoxAnswer failure(QMessageBox::Ok);
    row->onUninstall();
    if (!WaitForState(entry, {AMInstallMgr::kInstallFailed}) ||
        !QTest::qWaitFor([&] { return !failure.texts.isEmpty(); }, AMCloudTest::kWaitMs)) {
      ADD_FAILURE() << "the uninstall did not fail in a box";
      return QString();
    }
    return AMInstallMgr::sharedInstance()->failureReason(entry).words(true);
  }
};

TEST_F(AMInstalledUninstallTest, UninstallIsDisabledWhileItRunsAndAFailureIsShown) {
  CoreRef<AMProduct> entry;
  AMInstallAppEntry* row = InstalledRow(entry);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(UninstallEnabled(row));

  BoxAnswer failure(QMessageBox::Ok);
  std::unique_ptr<QMenu> menu(row->createSettingsMenu());
  menu->actions()[1]->trigger();
  EXPECT_TRUE(row->uninstalling());
  EXPECT_FALSE(UninstallEnabled(row));
  menu->actions()[1]->trigger();  // the stale menu's item does nothing either
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallFailed}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !failure.texts.isEmpty(); }, AMCloudTest::kWaitMs));
  EXPECT_EQ(failure.texts, QStringList{QStringLiteral("Uninstall Failed. Error: 1059")});
  // Why, with the path of the missing uninstaller, stays on the row.
  const QString uninstaller = AMInstaller::uninstallerPath(entry->productRecord().name, entry->year);
  EXPECT_FALSE(uninstaller.isEmpty());
  // The tooltip shows the reason as plain text.
  const QString shown = QTextDocumentFragment::fromHtml(row->toolTip()).toPlainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("the uninstaller %1 is missing").arg(uninstaller)))
      << row->toolTip().toStdString();
  EXPECT_FALSE(row->uninstalling());
  EXPECT_TRUE(UninstallEnabled(row));
  EXPECT_EQ(fList->count(), 1);  // still installed
}

// The installed record and the catalogue spell the product in other letter case: the row
// still follows its uninstallation, shows its failure, and lets Uninstall be tried again.
TEST_F(AMInstalledUninstallTest, AFailedUninstallIsShownWhateverLetterCaseTheCatalogueUses) {
  CoreRef<AMProduct> entry;
  for (const CoreRef<AMProduct>& candidate : AMProductModel::sharedInstance()->productsCopy()) {
    if (!entry && !candidate->productRecord().mobile && !candidate->isAppManager) entry = candidate;
  }
  ASSERT_TRUE(entry);
  const QString name = entry->productRecord().name;
  for (const QString& spelling : {name.toUpper(), name.toLower()}) {
    SCOPED_TRACE(spelling.toStdString());
    AMInstalledModel::sharedInstance()->clear();
    Install(spelling, entry->year);
    const auto rows = Build();
    ASSERT_EQ(rows.size(), 1u);
    AMInstallAppEntry* row = rows[0];
    for (int attempt = 0; attempt < 2; ++attempt) {
      BoxAnswer failure(QMessageBox::Ok);
      std::unique_ptr<QMenu> menu(row->createSettingsMenu());
      ASSERT_EQ(menu->actions()[1]->text(), QStringLiteral("Uninstall"));
      menu->actions()[1]->trigger();
      EXPECT_TRUE(row->uninstalling());
      ASSERT_TRUE(QTest::qWaitFor([&] { return !failure.texts.isEmpty(); }, AMCloudTest::kWaitMs)) << attempt;
      EXPECT_EQ(failure.texts, QStringList{QStringLiteral("Uninstall Failed. Error: 1059")});
      EXPECT_FALSE(row->toolTip().isEmpty());
      EXPECT_FALSE(row->uninstalling());
      EXPECT_TRUE(UninstallEnabled(row));
    }
  }
  AMInstalledModel::sharedInstance()->clear();
}

// A failed uninstall is kept with the product, not with the row that started it: the row says
// it under the name, its reason the tooltip, and so does a row built later (the list rebuilt
// when the section is shown again, or after the installed scan a sign-in runs), until the
// product's next work starts.
TEST_F(AMInstalledUninstallTest, AFailedUninstallIsSaidOnEveryRowOfTheProductUntilItsNextWork) {
  CoreRef<AMProduct> entry;
  AMInstallAppEntry* row = InstalledRow(entry);
  ASSERT_NE(row, nullptr);
  const QString reason = FailUninstall(row, entry.get());
  ASSERT_FALSE(reason.isEmpty());
  const auto says = [&](const char* where, bool failed) {
    SCOPED_TRACE(where);
    const auto rows = Rows<AMInstallAppEntry>(*fList);
    ASSERT_EQ(rows.size(), 1u);
    auto* message = rows[0]->findChild<QLabel*>(QStringLiteral("mMessage"));
    ASSERT_NE(message, nullptr);
    if (!failed) {
      EXPECT_TRUE(message->isHidden()) << message->text().toStdString();
      return;
    }
    EXPECT_FALSE(message->isHidden());
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text(), QStringLiteral("Uninstall Failed. Error: 1059"));
    EXPECT_EQ(QTextDocumentFragment::fromHtml(message->toolTip()).toPlainText(), reason);
    EXPECT_GT(rows[0]->height(), 60) << "room for the message";
  };
  says("the row that started it", true);
  Build();
  says("a row built later", true);
  ASSERT_EQ(AMInstalledModel::sharedInstance()->scan(), 0);  // as a sign-in runs it
  Build();
  says("a row built after the installed scan", true);

  // An update starts: its work shows instead, and once it is cancelled the failure is not said.
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", R"({"kind":"stall"})"));
  ASSERT_EQ(AMInstallMgr::sharedInstance()->startInstall(entry.get(), {}), 0);
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallDownload}));
  says("while an update downloads", false);
  ASSERT_EQ(AMInstallMgr::sharedInstance()->cancelInstall(entry.get()), 0);
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallCancelled}));
  Build();
  says("a row built after the update was cancelled", false);
}

// The product's work failed and its bundle is gone (the model marks it when the work ends):
// the rebuilt row offers no Open but Retry, says that it is no longer installed and why, as
// plain text, and its button installs through the catalogue entry.
TEST_F(AMInstalledUninstallTest, AProductNoLongerInstalledOffersRetryAndSaysWhyInsteadOfOpen) {
  CoreRef<AMProduct> entry;
  AMInstallAppEntry* row = InstalledRow(entry);
  ASSERT_NE(row, nullptr);
  const QString name = entry->productRecord().name;
  // A failure with a reason: the uninstaller is missing (1059).
  const QString reason = FailUninstall(row, entry.get());
  ASSERT_FALSE(reason.isEmpty());
  ASSERT_TRUE(AMInstalledModel::sharedInstance()->getEntryCopy(name, entry->year).get());
  const QString bundle = AMInstalledModel::sharedInstance()->getEntryCopy(name, entry->year)->executablePath.platformSpecificPath();
  ASSERT_TRUE(QDir(bundle).removeRecursively());
  ASSERT_TRUE(AMInstalledModel::sharedInstance()->workEnded(name, entry->year));
  // The list rebuilds on the model's queued signal.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto rows = Rows<AMInstallAppEntry>(*fList);
    return rows.size() == 1 && rows[0]->record()->gone;
  }, AMCloudTest::kWaitMs));
  row = Rows<AMInstallAppEntry>(*fList)[0];
  auto* button = row->findChild<KestoButton*>(QStringLiteral("mOpenBtn"));
  auto* message = row->findChild<QLabel*>(QStringLiteral("mMessage"));
  ASSERT_TRUE(button && message);
  EXPECT_EQ(button->text(), QStringLiteral("Retry"));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(message->isHidden());
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
  EXPECT_EQ(message->text(), QStringLiteral("No longer installed: ") + reason);
  EXPECT_EQ(QTextDocumentFragment::fromHtml(message->toolTip()).toPlainText(), reason);
  EXPECT_GT(row->height(), 60) << "room for the message";
  EXPECT_EQ(fList->item(0)->sizeHint().height(), row->height());
  // Shown in a list that then widens: the message's first line sits right under the row's
  // body and it takes the lines the row's width needs, no more (Qt's hint for wrapped text
  // assumes a narrow width of its own and left one line floating in a tall row), at each width.
  const QWidget* body = row->findChild<QWidget*>(QStringLiteral("body"));
  ASSERT_TRUE(body);
  fList->show();
  const int textWidth = message->fontMetrics().horizontalAdvance(message->text()) + message->indent();
  ASSERT_GT(textWidth, message->width()) << "the message wraps at first";
  std::vector<int> heights;
  // Wider, then as narrow as at first again: the row follows the list's width both ways (a
  // scrollbar that comes narrows it too).
  const int first = fList->width();
  for (const int width : {first, first + textWidth, first}) {
    fList->resize(width, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return row->width() == fList->viewport()->width() && fList->item(0)->sizeHint().height() == row->height();
    }, AMCloudTest::kWaitMs)) << width;
    QApplication::processEvents();
    EXPECT_EQ(message->height(), message->heightForWidth(message->width())) << width;
    EXPECT_LE(message->y() - (body->y() + body->height()), row->layout()->spacing()) << width;
    EXPECT_EQ(row->height(), row->layout()->totalHeightForWidth(row->width())) << width;
    heights.push_back(message->height());
  }
  EXPECT_EQ(heights[1], message->fontMetrics().lineSpacing()) << "one line once it fits";
  EXPECT_GT(heights[0], heights[1]) << "wrapped while narrow";
  EXPECT_EQ(heights[2], heights[0]) << "wrapped again once narrow again";
  EXPECT_FALSE(UninstallEnabled(row));
  {
    std::unique_ptr<QMenu> menu(row->createSettingsMenu());
    ASSERT_EQ(menu->actions()[0]->text(), QStringLiteral("Open"));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
  }
  // A timer's re-check keeps it so.
  row->onButtonUpdateTimer();
  EXPECT_EQ(button->text(), QStringLiteral("Retry"));

  // Retry installs again; its download is held, then cancelled.
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", R"({"kind":"stall"})"));
  button->click();
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallDownload}));
  ASSERT_EQ(AMInstallMgr::sharedInstance()->cancelInstall(entry.get()), 0);
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallCancelled}));
  ASSERT_TRUE(AMCloudTest::Mock()->ClearFaults());
  ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == QStringLiteral("Install"); }, AMCloudTest::kWaitMs));
  EXPECT_EQ(message->text(), QStringLiteral("No longer installed."));
  AMInstalledModel::sharedInstance()->clear();
}

TEST_F(AMInstalledUninstallTest, UninstallIsDisabledWhileAnUpdateOfTheProductRuns) {
  CoreRef<AMProduct> entry;
  AMInstallAppEntry* row = InstalledRow(entry);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", R"({"kind":"stall"})"));
  std::unique_ptr<QMenu> stale(row->createSettingsMenu());  // opened before the update began
  ASSERT_EQ(AMInstallMgr::sharedInstance()->startInstall(entry.get(), {}), 0);
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallDownload}));
  EXPECT_FALSE(UninstallEnabled(row));

  // Chosen anyway: the engine refuses it, and the row does not wait for an uninstall.
  ASSERT_EQ(stale->actions()[1]->text(), QStringLiteral("Uninstall"));
  stale->actions()[1]->trigger();
  EXPECT_FALSE(row->uninstalling());
  EXPECT_EQ(InstallState(entry.get()), AMInstallMgr::kInstallDownload);

  ASSERT_EQ(AMInstallMgr::sharedInstance()->cancelInstall(entry.get()), 0);
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallCancelled}));
  EXPECT_TRUE(UninstallEnabled(row));
}

// The product's update downloads while no catalogue lists it (none loaded yet after a start,
// or another account's after a sign-in): a row built then finds that work by the product's
// name and year and shows it, Open and Uninstall disabled; its press asks to cancel the
// download and never opens the product; once the work has ended the row offers Open again.
// A failure that left it without its bundle is said, and Retry is not offered then.
TEST_F(AMInstalledUninstallTest, ARowShowsItsProductsWorkWhenNoCatalogueListsTheProduct) {
  CoreRef<AMProduct> entry;
  ASSERT_NE(InstalledRow(entry), nullptr);
  const QString name = entry->productRecord().name;
  std::vector<Product> others;
  for (const CoreRef<AMProduct>& listed : AMProductModel::sharedInstance()->productsCopy()) {
    if (!listed->sameProduct(entry.get())) others.push_back(listed->productRecord());
  }
  ASSERT_FALSE(others.empty());
  std::string executable = name.toStdString();
  std::replace(executable.begin(), executable.end(), ' ', '-');
  const QString launched = QString::fromStdString(VelmTest::TestRoot() + "/launched-" + executable);
  QFile::remove(launched);
  const struct {
    const char* what;
    std::vector<Product> catalogue;
  } cases[] = {{"no catalogue loaded", {}}, {"another account's catalogue", others}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", R"({"kind":"stall"})"));
    ASSERT_EQ(AMInstallMgr::sharedInstance()->startInstall(entry.get(), {}), 0);
    ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallDownload}));
    LoadCatalogue(c.catalogue);
    ASSERT_FALSE(CatalogueEntry(name, entry->year));
    const auto rows = Build();
    ASSERT_EQ(rows.size(), 1u);
    AMInstallAppEntry* row = rows[0];
    auto* button = row->findChild<KestoButton*>(QStringLiteral("mOpenBtn"));
    ASSERT_NE(button, nullptr);
    const QString shown = button->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Downloading")) || shown == QStringLiteral("Waiting..."))
        << shown.toStdString();
    EXPECT_FALSE(UninstallEnabled(row));
    {
      std::unique_ptr<QMenu> menu(row->createSettingsMenu());
      ASSERT_EQ(menu->actions()[0]->text(), QStringLiteral("Open"));
      EXPECT_FALSE(menu->actions()[0]->isEnabled());
    }
    BoxAnswer cancel(QMessageBox::Ok);
    button->click();
    EXPECT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallCancelled})) << "the press cancels the download";
    EXPECT_EQ(cancel.texts,
              QStringList{QStringLiteral("Are you sure you want to cancel the download of %1?").arg(name)});
    ASSERT_TRUE(AMCloudTest::Mock()->ClearFaults());
    EXPECT_TRUE(WaitForText(button, QStringLiteral("Open")));
    EXPECT_TRUE(button->isEnabled());
    ASSERT_TRUE(FetchCatalogue());
  }
  QTest::qWait(200);  // a launch would have written its file by now
  EXPECT_FALSE(QFileInfo::exists(launched)) << "the product was opened while its update ran";

  // Uninstall, offered while no catalogue lists it and the engine keeps no record of it, runs
  // (an entry of the installed product stands in); it fails (no uninstaller) and its bundle
  // goes: the row says why, and offers Retry that it cannot act on.
  LoadCatalogue(others);
  ASSERT_EQ(AMInstallMgr::sharedInstance()->clearState(entry.get()), 0);
  ASSERT_FALSE(AMInstallMgr::sharedInstance()->recordedProduct(name, entry->year));
  {
    AMInstallAppEntry* row = Rows<AMInstallAppEntry>(*fList)[0];
    EXPECT_TRUE(UninstallEnabled(row));
    BoxAnswer failure(QMessageBox::Ok);
    row->onUninstall();
    ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallFailed}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failure.texts.isEmpty(); }, AMCloudTest::kWaitMs));
  }
  const QString reason = AMInstallMgr::sharedInstance()->failureReason(entry.get()).words(true);
  EXPECT_TRUE(reason.contains(QStringLiteral("uninstaller"))) << reason.toStdString();
  const QString bundle =
      AMInstalledModel::sharedInstance()->getEntryCopy(name, entry->year)->executablePath.platformSpecificPath();
  ASSERT_TRUE(QDir(bundle).removeRecursively());
  ASSERT_TRUE(AMInstalledModel::sharedInstance()->workEnded(name, entry->year));
  const auto rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  auto* button = rows[0]->findChild<KestoButton*>(QStringLiteral("mOpenBtn"));
  auto* message = rows[0]->findChild<QLabel*>(QStringLiteral("mMessage"));
  ASSERT_TRUE(button && message);
  EXPECT_EQ(button->text(), QStringLiteral("Retry"));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(message->text(), QStringLiteral("No longer installed: ") + reason);
  ASSERT_TRUE(FetchCatalogue());
  EXPECT_EQ(AMInstallMgr::sharedInstance()->clearState(entry.get()), 0);
}

// A first installation an earlier run left running, of a product neither installed nor listed
// by any catalogue (no service): the shared install manager takes it over at its first start,
// so the test runs in a child process of its own. The Installed list shows the work as a row
// of its own, known by the product's name and year; an installed entry of the product takes
// its place; its failure is said as the Available row says one, never as "No longer installed".
TEST_F(AMInstalledListTest, AFirstInstallAnEarlierRunLeftIsARowOfItsWorkUntilItEnds) {
  constexpr char kChild[] = "VELM_TAKEN_OVER_CHILD";
  if (!std::getenv(kChild)) {
    EXPECT_TRUE(VelmWidgetsTest::RunSelfWithEnvironment(
        {std::string(kChild) + "=1"}, "AMInstalledListTest.AFirstInstallAnEarlierRunLeftIsARowOfItsWorkUntilItEnds"));
    return;
  }
  const QString name = QStringLiteral("Velm Unlisted 2024");
  LeftInstallers left;
  const pid_t installer = left.running();
  ASSERT_GT(installer, 0);
  const quint64 start = AMInstaller::processStartTime(installer);
  ASSERT_NE(start, 0u);
  ASSERT_TRUE(LeftInstallers::leave(name, 2024, installer, start, QStringLiteral("https://127.0.0.1:9/files/unlisted-2024.zip")));
  ASSERT_TRUE(Build().empty());

  // The take-over adds the row to the list built before it.
  ASSERT_EQ(left.startInstalls(), 0);
  AMInstallMgr* installs = left.installs();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Rows<AMInstallAppEntry>(*fList).size() == 1; }, AMCloudTest::kWaitMs));
  const auto look = [](AMInstallAppEntry* row) {
    const auto* button = row->findChild<KestoButton*>(QStringLiteral("mOpenBtn"));
    const auto* message = row->findChild<QLabel*>(QStringLiteral("mMessage"));
    return QStringLiteral("%1 | %2%3 | %4 | %5")
        .arg(row->findChild<KestoLabel*>(QStringLiteral("mNameLabel"))->text(), button->text(),
             button->isEnabled() ? QString() : QStringLiteral(" (disabled)"),
             message->isHidden() ? QString() : message->text(), message->toolTip())
        .toStdString();
  };
  const auto menu = [](AMInstallAppEntry* row) {
    std::unique_ptr<QMenu> shown(row->createSettingsMenu());
    QStringList items;
    for (const QAction* action : shown->actions())
      items << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    return items.join(u',').toStdString();
  };
  AMInstallAppEntry* row = Rows<AMInstallAppEntry>(*fList)[0];
  EXPECT_TRUE(row->firstInstall());
  const std::string running = name.toStdString() + " | Installing... (disabled) |  | ";
  EXPECT_EQ(look(row), running);
  EXPECT_EQ(menu(row), "Open (disabled),Uninstall (disabled)");

  // The product's installed entry is its row (showing the work as an update), not a second one.
  Install(name, 2024);
  auto rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0]->firstInstall());
  EXPECT_EQ(look(rows[0]), running);
  AMInstalledModel::sharedInstance()->clear();

  // The installer ends without installing: the row says the failure, and so does a rebuilt one.
  rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  left.reap(installer);
  const CoreRef<AMProduct> entry = installs->recordedProduct(name, 2024);
  ASSERT_TRUE(entry);
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallFailed}));
  const std::string failed = name.toStdString() + " | Retry (disabled) | Installation Failed. Error: 309 | " +
                             AMListRow::plainToolTip(installs->failureReason(entry.get()).words(true)).toStdString();
  EXPECT_EQ(look(rows[0]), failed);
  rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(look(rows[0]), failed);
  EXPECT_EQ(menu(rows[0]), "Open (disabled),Uninstall (disabled)");

  // Retry is offered once a catalogue lists the product.
  LoadCatalogue({MakeProduct(name, QStringLiteral("18.1.0.150"))});
  ASSERT_TRUE(CatalogueEntry(name, 2024));
  rows[0]->updateOpenButton();
  EXPECT_TRUE(rows[0]->findChild<KestoButton*>(QStringLiteral("mOpenBtn"))->isEnabled());
}

// A first installation an earlier run left, named in its marker with text no catalogue would
// pass (a line break, controls, markup, a very long name): its row shows the name as one line
// of plain text, and the lines the take-over logs name it escaped. Each name is left once by
// an installer that still runs and once by one that has ended (as in the test above, a child
// process of its own).
TEST_F(AMInstalledListTest, AFirstInstallsNameFromItsMarkerIsShownAndLoggedAsText) {
  constexpr char kChild[] = "VELM_TAKEN_OVER_NAMES_CHILD";
  if (!std::getenv(kChild)) {
    EXPECT_TRUE(VelmWidgetsTest::RunSelfWithEnvironment(
        {std::string(kChild) + "=1"}, "AMInstalledListTest.AFirstInstallsNameFromItsMarkerIsShownAndLoggedAsText"));
    return;
  }
  const QString longName = QStringLiteral("Velm ") + QString(9995, u'n');
  const struct {
    const char* what;
    QString name;
    QString shown;
  } cases[] = {
      {"a line break", QStringLiteral("Velm\nSovenn"), QStringLiteral("VelmSovenn")},
      {"an escape sequence", QStringLiteral("Velm \x1b[31mRed"), QStringLiteral("Velm [31mRed")},
      {"a right-to-left override", QStringLiteral("Velm \u202Enevos"), QStringLiteral("Velm nevos")},
      {"bold markup", QStringLiteral("<b>x</b> Velm"), QStringLiteral("<b>x</b> Velm")},
      {"an image", QStringLiteral("<img src=\"file:///etc/hosts\"> Velm"),
       QStringLiteral("<img src=\"file:///etc/hosts\"> Velm")},
      {"10,000 characters", longName, longName},
  };
  LeftInstallers left;
  const QString url = QStringLiteral("https://127.0.0.1:9/files/left.zip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t installer = left.running();
    ASSERT_GT(installer, 0);
    const quint64 start = AMInstaller::processStartTime(installer);
    ASSERT_NE(start, 0u);
    ASSERT_TRUE(LeftInstallers::leave(c.name, 2024, installer, start, url));
    const pid_t ended = LeftInstallers::ended();
    ASSERT_GT(ended, 0);
    ASSERT_TRUE(LeftInstallers::leave(c.name, 2023, ended, 1, url));
  }
  ASSERT_TRUE(Build().empty());
  ASSERT_EQ(left.startInstalls(), 0);
  const size_t expected = 2 * std::size(cases);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Rows<AMInstallAppEntry>(*fList).size() == expected; }, AMCloudTest::kWaitMs));
  const std::string log = fLog.All();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int rows = 0;
    for (AMInstallAppEntry* row : Rows<AMInstallAppEntry>(*fList)) {
      if (row->record()->name != c.name) continue;
      ++rows;
      EXPECT_TRUE(row->firstInstall());
      const auto* label = row->findChild<KestoLabel*>(QStringLiteral("mNameLabel"));
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_TRUE(label->text() == c.shown) << label->text().left(80).toStdString();
    }
    EXPECT_EQ(rows, 2);
    // Named through the escaping function, and never raw where that changes the text.
    const QByteArray escaped = VelmQtStringUtils::logText(c.name);
    EXPECT_NE(log.find(escaped.toStdString()), std::string::npos);
    if (escaped != c.name.toUtf8()) {
      EXPECT_EQ(log.find(c.name.toUtf8().toStdString()), std::string::npos);
    }
  }
}

class AMInstalledRoadTest : public AMInstallTest::InstallEngineTest {
 protected:
  void SetUp() override {
    ThemedApp();
    AMInstallTest::InstallEngineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadCatalogue(MainCatalogue()));
  }
  void TearDown() override {
    fModel = CoreRef<AMInstalledListModel>();
    fList.reset();
    FlushDeletes();
    AMInstallTest::InstallEngineTest::TearDown();
    AMInstalledModel::sharedInstance()->clear();
    ResetCatalogue();
  }
  std::vector<AMInstallAppEntry*> Build() {
    fList = std::make_unique<AMContentsListWidget>(nullptr);
    fModel = CoreRef<AMInstalledListModel>::Adopt(new AMInstalledListModel(fList.get()));
    fList->setContentsModel(fModel.get());
    return Rows<AMInstallAppEntry>(*fList);
  }

  std::unique_ptr<AMContentsListWidget> fList;
  CoreRef<AMInstalledListModel> fModel;
};

TEST_F(AMInstalledRoadTest, InstalledProductOpensFromItsRowAndUninstallsFromItsMenu) {
  AMProduct* sovenn = Product("Velm Sovenn 2024");
  ASSERT_NE(sovenn, nullptr);
  ASSERT_EQ(Install(sovenn), AMInstallMgr::kInstallDone);
  QCoreApplication::processEvents();
  auto rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  AMInstallAppEntry* row = rows[0];
  EXPECT_EQ(row->record()->name, QStringLiteral("Velm Sovenn 2024"));
  // The icon comes from the installed bundle.
  EXPECT_FALSE(row->findChild<KestoLabel*>(QStringLiteral("mIcon"))->pixmap().isNull());

  // Open starts the installed fake product: it serves its quit port.
  const AMProductDB::t_Product record = Registered(sovenn, 2024);
  row->findChild<KestoButton*>(QStringLiteral("mOpenBtn"))->click();
  unsigned int pid = 0;
  unsigned short port = 0;
  ASSERT_TRUE(AMInstallTest::WaitUntil([&] {
    AMUtils::getICPPort(record, pid, port);
    return pid != 0 && port != 0;
  }));
  EXPECT_EQ(AMUtils::sendQuitHTTP(port), 0);
  EXPECT_TRUE(Ended(pid));

  // Uninstall from the menu: the item waits disabled, and the row goes with the product.
  std::unique_ptr<QMenu> menu(row->createSettingsMenu());
  ASSERT_EQ(menu->actions()[1]->text(), QStringLiteral("Uninstall"));
  menu->actions()[1]->trigger();
  EXPECT_TRUE(row->uninstalling());
  ASSERT_TRUE(WaitForState(sovenn, AMInstallMgr::kInstallDone));
  ASSERT_TRUE(AMInstallTest::WaitUntil([this] { return fList->count() == 0; }));
  EXPECT_FALSE(AMInstalledModel::sharedInstance()->contains(sovenn));
  EXPECT_FALSE(QFileInfo::exists(LaunchPath(sovenn, 2024)));
}

}  // namespace
