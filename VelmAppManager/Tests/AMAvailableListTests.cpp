// The Available section: the order of the desktop rows, which catalogue entries get rows
// on each release channel, what the desktop and mobile rows show and how they are laid
// out, the mobile rows' store links, and a row leaving once its product is installed.
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QRawFont>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextLayout>
#include <QUrl>

#include <memory>

#include "AMAvailableDesktopEntry.h"
#include "AMAvailableListModel.h"
#include "AMInstallRowDriver.h"
#include "AMContentsListWidget.h"
#include "AMInstallAppEntry.h"
#include "AMListRow.h"
#include "AMInstalled.h"
#include "AMMobileEntry.h"
#include "AMProductOrder.h"
#include "AMUpdateEntry.h"
#include "AMUtils.h"
#include "KestoButton.h"
#include "KestoFont.h"
#include "KestoLabel.h"
#include "ListsTestSupport.h"
#include "LogCapture.h"

using namespace ListsTest;

namespace {

// The order both lists sort by.
TEST(AMProductOrder, KeyPutsNewerYearsThenTheFlagshipThenNames) {
  struct Case {
    const char* name;
    const char* version;  // year = first part + 2006
  } shuffled[] = {{"Velm Sovenn", "17.2"}, {"Velm Lumatrix", "17.0"}, {"Velm ambrel", "18.1"},
                  {"Velm Sovenn", "18.0"}, {"VELM LUMATRIX", "18.3"}, {"Velm Ambrel", "18.0"},
                  {"Velm Quorvane", "16"}};
  const char* expected[] = {"VELM LUMATRIX 2024", "Velm Ambrel 2024",   "Velm Sovenn 2024",  "Velm ambrel 2024",
                            "Velm Lumatrix 2023", "Velm Sovenn 2023",   "Velm Quorvane 2022"};
  std::vector<std::pair<int, QString>> entries;
  for (const Case& c : shuffled) {
    const VelmAppMgrAPI::t_Product product = MakeProduct(QString::fromLatin1(c.name), QString::fromLatin1(c.version));
    entries.emplace_back(AMProductModel::getYearFromProduct(product), product.name);
  }
  const auto before = [](const std::pair<int, QString>& a, const std::pair<int, QString>& b) {
    return AMProductOrderKey(a.first, a.second) < AMProductOrderKey(b.first, b.second);
  };
  std::sort(entries.begin(), entries.end(), before);
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].second + QLatin1Char(' ') + QString::number(entries[i].first), QString::fromLatin1(expected[i]))
        << i;
    EXPECT_FALSE(before(entries[i], entries[i]));
  }
}

class AMAvailableListTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    AMCloudTest::Settings()->setChannel(QStringLiteral("release"));
  }
  void TearDown() override {
    ListTest::TearDown();
    AMCloudTest::Settings()->setChannel(QString());
  }

  // The list over a built, active available-list model.
  void Build() {
    NewList(500, 600);
    fModel = CoreRef<AMAvailableListModel>::Adopt(new AMAvailableListModel(fList.get()));
    fList->setContentsModel(fModel.get());
  }

  // "<name> <year>" of every row, top to bottom; mobile rows marked "(mobile)".
  QStringList RowNames() {
    QStringList names;
    for (int i = 0; i < fList->count(); ++i) {
      QWidget* row = fList->itemWidget(fList->item(i));
      if (auto* desktop = qobject_cast<AMAvailableDesktopEntry*>(row)) {
        names << desktop->entry()->productRecord().name + QLatin1Char(' ') + QString::number(desktop->entry()->year);
      } else if (auto* mobile = qobject_cast<AMMobileEntry*>(row)) {
        names << mobile->entry()->productRecord().name + QStringLiteral(" (mobile)");
      }
    }
    return names;
  }

  CoreRef<AMAvailableListModel> fModel;
  LogCapture fLog;
};

TEST_F(AMAvailableListTest, OffersWhatCanBeInstalledHereInOrderOnEachChannel) {
  enum Flag { kPlain = 0, kIgnored = 1, kDeveloper = 2, kPrerelease = 4, kMobile = 8, kManager = 16 };
  const struct {
    const char* name;
    const char* version;
    int flags;
    bool installed;
  } catalogue[] = {
      {"Velm Sovenn", "18.0.0.1", kPlain, false},
      {"Velm Quorvane", "18.0.0.1", kPlain, true},               // installed: never offered
      {"Velm Lumatrix", "17.0.0.1", kPlain, false},
      {"Velm Ambrel", "18.0.0.1", kPlain, false},
      {"Velm Lumatrix", "18.0.0.1", kPlain, false},              // same name: the model keeps 2023
      {"Velm Application Manager", "18.0.0.9", kManager, false}, // the manager itself
      {"Velm Pravoni", "18.0.0.1", kPrerelease, false},          // beta channels only
      {"Velm Kalvoren", "18.0.0.1", kDeveloper, false},
      {"Velm Brastic", "18.0.0.1", kIgnored, false},
      {"Velm Ibrelle Mobile", "1.0", kMobile, false},
      {"Velm Yarvel Mobile", "1.0", kMobile | kIgnored, false},
      {"Velm Zorrent Mobile", "1.0", kMobile, true},              // mobile rows ignore installs
  };
  std::vector<Product> products;
  for (const auto& c : catalogue) {
    Product product = MakeProduct(QString::fromLatin1(c.name), QString::fromLatin1(c.version));
    product.visible = !(c.flags & kIgnored);
    product.developer = c.flags & kDeveloper;
    product.prerelease = c.flags & kPrerelease;
    product.mobile = c.flags & kMobile;
    if (c.flags & kManager) product.sku = AMProduct::kAppManagerSku;
    products.push_back(product);
    if (c.installed) Install(product.name, AMProductModel::getYearFromProduct(product));
  }
  LoadCatalogue(products);

  const QStringList common = {"Velm Ambrel 2024", "Velm Sovenn 2024", "Velm Lumatrix 2023"};
  const QStringList mobile = {"Velm Ibrelle Mobile (mobile)", "Velm Zorrent Mobile (mobile)"};
  const struct {
    const char* channel;
    QStringList rows;
  } channels[] = {
      {"release", common + mobile},
      {"", common + mobile},
      {"beta", QStringList{"Velm Ambrel 2024", "Velm Pravoni 2024", "Velm Sovenn 2024", "Velm Lumatrix 2023"} + mobile},
  };
  for (const auto& c : channels) {
    AMCloudTest::Settings()->setChannel(QString::fromLatin1(c.channel));
    Build();
    EXPECT_EQ(RowNames(), c.rows) << c.channel;
  }
  for (const CoreRef<AMProduct>& entry : AMAvailableListModel::availableMobileProductsCopy())
    EXPECT_TRUE(entry->productRecord().mobile);
}

TEST_F(AMAvailableListTest, ThousandsOfProductsGetTheirItemsAtOnceAndTheirRowsAsTheyShow) {
  constexpr int kCount = 3000;
  std::vector<Product> products;
  for (int i = 0; i < kCount; ++i)
    products.push_back(MakeProduct(QStringLiteral("Velm Product %1").arg(i, 5, 10, QLatin1Char('0')),
                                   QStringLiteral("18.0.0.1")));
  LoadCatalogue(products);
  Build();
  fList->show();
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
    }
  };
  const auto made = [this] {
    int rows = 0;
    for (int i = 0; i < fList->count(); ++i) rows += fList->itemWidget(fList->item(i)) != nullptr;
    return rows;
  };
  settle();
  ASSERT_EQ(fList->count(), kCount);
  const int rowsInView = fList->viewport()->height() / AMListRow::kRowMinimumHeight + 1;
  EXPECT_GE(made(), AMContentsListModel::kRowsMadeAtOnce);
  EXPECT_LE(made(), AMContentsListModel::kRowsMadeAtOnce + 2 * rowsInView);
  QListWidgetItem* lastItem = fList->item(kCount - 1);
  EXPECT_TRUE(fModel->rowWaits(lastItem));
  EXPECT_EQ(lastItem->sizeHint(), fList->item(0)->sizeHint()) << "a waiting item has a row's size";

  // Scrolled to the end, the rows in view are made, each its product's.
  fList->scrollToBottom();
  settle();
  auto* last = qobject_cast<AMAvailableDesktopEntry*>(fList->itemWidget(lastItem));
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(fModel->rowWaits(lastItem));
  EXPECT_EQ(last->entry()->productRecord().name, QStringLiteral("Velm Product 02999"));
  EXPECT_EQ(fModel->rowOf(last->entry()), last);
  EXPECT_LE(made(), AMContentsListModel::kRowsMadeAtOnce + 4 * rowsInView);
  for (int i = 0; i < fList->count(); ++i) {
    if (const auto* row = qobject_cast<AMAvailableDesktopEntry*>(fList->itemWidget(fList->item(i)))) {
      EXPECT_EQ(row->listItem(), fList->item(i));
    }
  }

  // A product installed while its row waits leaves the list all the same.
  const CoreRef<AMProduct> waiting = CatalogueEntry(QStringLiteral("Velm Product 01500"), 2024);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(fModel->rowOf(waiting.get()), nullptr);
  fModel->onInstalled(waiting.get());
  EXPECT_EQ(fList->count(), kCount - 1);
  fList->scrollToItem(fList->item(1500));
  settle();
  auto* next = qobject_cast<AMAvailableDesktopEntry*>(fList->itemWidget(fList->item(1500)));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->entry()->productRecord().name, QStringLiteral("Velm Product 01501"));
}

TEST_F(AMAvailableListTest, ReadsAndFollowsTheModelsItIsGiven) {
  // The shared models stay empty; the list reads a catalogue and an installed-product model
  // of its own.
  auto catalogue = CoreRef<AMProductModel>::Adopt(new AMProductModel());
  catalogue->updateTimer().stop();
  catalogue->loadProducts({MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.1")),
                           MakeProduct(QStringLiteral("Velm Quorvane"), QStringLiteral("18.0.0.1")),
                           MakeProduct(QStringLiteral("Velm Ambrel"), QStringLiteral("18.0.0.1"))});
  auto installed = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel(nullptr, catalogue.get()));
  bool changed = false;
  ASSERT_EQ(installed->addProduct(InstalledRecord(QStringLiteral("Velm Quorvane"), 2024), changed), 0);
  NewList(500, 600);
  fModel =
      CoreRef<AMAvailableListModel>::Adopt(new AMAvailableListModel(fList.get(), catalogue.get(), installed.get()));
  fList->setContentsModel(fModel.get());
  EXPECT_EQ(RowNames(), QStringList({"Velm Ambrel 2024", "Velm Sovenn 2024"}));
  EXPECT_TRUE(AMAvailableListModel::availableDesktopProductsCopy().empty()) << "the shared catalogue";

  // Their reports rebuild the list.
  catalogue->loadProducts({MakeProduct(QStringLiteral("Velm Lumatrix"), QStringLiteral("18.0.0.1"))});
  QCoreApplication::processEvents();
  EXPECT_EQ(RowNames(), QStringList({"Velm Lumatrix 2024", "Velm Ambrel 2024", "Velm Sovenn 2024"}));
  ASSERT_TRUE(installed->remove(QStringLiteral("Velm Quorvane"), 2024));
  QCoreApplication::processEvents();
  EXPECT_EQ(RowNames(),
            QStringList({"Velm Lumatrix 2024", "Velm Ambrel 2024", "Velm Quorvane 2024", "Velm Sovenn 2024"}));
  // The list model holds the models it reads.
  EXPECT_EQ(catalogue->RefCount(), 2);
  EXPECT_EQ(installed->RefCount(), 2);
}

TEST_F(AMAvailableListTest, TheMocksTwoAccountsSeeTheirChannelsEntries) {
  // Signed in for real: the account's channel decides about prerelease entries.
  const struct {
    const char* email;
    const char* password;
    bool prerelease;
  } accounts[] = {{AMCloudTest::kEmail, AMCloudTest::kPassword, false}, {"beta@example.com", "velm-beta", true}};
  for (const auto& account : accounts) {
    ASSERT_TRUE(SignInShared(account.email, account.password)) << account.email;
    ASSERT_TRUE(FetchCatalogue()) << account.email;
    Build();
    const QStringList rows = RowNames();
    EXPECT_EQ(rows.contains(QStringLiteral("Velm Kalvoren 2024 2024")), account.prerelease) << account.email;
    EXPECT_TRUE(rows.contains(QStringLiteral("Velm Quorvane 2024 2024"))) << account.email;
    EXPECT_FALSE(rows.contains(QStringLiteral("Velm Ibrelle 2024 2024"))) << "ignored";
    EXPECT_TRUE(rows.filter(QStringLiteral("Application Manager")).isEmpty()) << "the manager itself";
    EXPECT_EQ(rows.filter(QStringLiteral("(mobile)")), QStringList{QStringLiteral("Velm Quorvane Mobile (mobile)")});
    EXPECT_EQ(rows.first(), QStringLiteral("Velm Lumatrix 2024 2024")) << "the flagship of the newest year first";
    EXPECT_EQ(rows.indexOf(QStringLiteral("Velm Lumatrix 2023 2023")), rows.size() - 2) << "then older years";
  }
}

TEST_F(AMAvailableListTest, DesktopRowShowsIconNameAndButtonInItsForm) {
  LoadCatalogue({MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.1"))});
  CatalogueEntry(QStringLiteral("Velm Sovenn"), 2024)->setIcon(SolidImage(128, Qt::magenta));
  Build();
  ASSERT_EQ(fList->count(), 1);
  auto* row = qobject_cast<AMAvailableDesktopEntry*>(fList->itemWidget(fList->item(0)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->objectName(), QStringLiteral("AMAvailableDesktopEntry"));
  EXPECT_GE(row->minimumHeight(), 60);
  EXPECT_EQ(row->layout()->contentsMargins().top(), 16);
  EXPECT_EQ(fList->item(0)->sizeHint().height(), row->height());
  auto* icon = row->findChild<KestoLabel*>(QStringLiteral("mIcon"));
  auto* name = row->findChild<KestoLabel*>(QStringLiteral("mNameLabel"));
  auto* button = row->findChild<KestoButton*>(QStringLiteral("mButton"));
  auto* message = row->findChild<KestoLabel*>(QStringLiteral("mMessage"));
  auto* box = row->findChild<QWidget*>(QStringLiteral("widget"));
  ASSERT_TRUE(icon && name && button && message && box);
  EXPECT_EQ(icon->minimumSize(), QSize(32, 32));
  EXPECT_EQ(icon->maximumSize(), QSize(32, 32));
  EXPECT_GE(box->minimumHeight(), 20);
  EXPECT_EQ(button->minimumWidth(), 60);
  EXPECT_EQ(button->maximumWidth(), 120);
  EXPECT_GE(button->minimumHeight(), 20);
  EXPECT_EQ(button->text(), QStringLiteral("Install"));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(name->text(), QStringLiteral("Velm Sovenn"));
  EXPECT_EQ(name->textFormat(), Qt::PlainText);
  EXPECT_EQ(name->font().pointSize(), KestoFont::fontPlus().pointSize());
  EXPECT_TRUE(message->isHidden());
  EXPECT_EQ(message->text(), QString());
  EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));

  fList->show();
  const QImage image = RenderWidget(*row);
  const QPoint center = icon->mapTo(row, QPoint(16, 16));
  EXPECT_TRUE(ShowsColor(image, center.x(), center.y(), QColor(Qt::magenta)));

  row->setMessage(QStringLiteral("Installation Failed. Error: 309"));
  EXPECT_FALSE(message->isHidden());
  // The style's small size: a line as high as the small text of every other form.
  EXPECT_EQ(message->font().pointSize(), KestoFont::smallFont().pointSize());
  EXPECT_TRUE(message->font().italic());
  EXPECT_EQ(message->minimumSize(), message->sizeHint());
  EXPECT_GE(message->minimumHeight(), QFontMetrics(KestoFont::smallFont()).height());
  EXPECT_GE(row->minimumHeight(), row->sizeHint().height());
  row->setMessage(QString());
  EXPECT_TRUE(message->isHidden());
}

// The install button keeps the form's width range and widens past its maximum for a text
// that needs more, as a translation may.
TEST_F(AMAvailableListTest, InstallButtonWidensForALongerTextAndNarrowsAgain) {
  const AMCloudTest::ProgramStyle style;
  const struct {
    const char* text;
    bool wider;
  } cases[] = {{"Installationsprogramm wird heruntergeladen 100%", true}, {"Install", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->addWidget(new QLabel(QStringLiteral("Velm Sovenn 2024"), &row), 1);
    auto* button = new KestoButton(&row);
    button->setMinimumSize(60, 20);
    button->setMaximumWidth(120);
    layout->addWidget(button);
    row.resize(700, 60);
    AMInstallRowDriver driver(&row, button, QString::fromUtf8(c.text), AMInstallRowDriver::Kind::kInstall,
                              [](const QString&) {});
    driver.showIdle();
    row.show();
    layout->activate();
    EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(button->minimumWidth(), 60);
    EXPECT_EQ(button->maximumWidth() > 120, c.wider);
    EXPECT_GE(button->width(), button->widthForText(button->height())) << "the text is cut off";
    EXPECT_GE(button->width(), 60);
  }
}

// In Japanese the download button draws its figures in the font of its words, as the
// application substitutes it for its own family, not in that family, whose figures look
// smaller and lighter beside the words; an English text keeps the application's family.
TEST_F(AMAvailableListTest, AJapaneseButtonDrawsItsFiguresInTheFontOfItsWords) {
  const AMCloudTest::ProgramStyle style;
  const QString family = KestoFont::getFontFamily();
  // The substitutes the application gives its family in Japanese, for this test only.
  const struct Substitutes {
    QString family;
    QStringList before;
    ~Substitutes() {
      QFont::removeSubstitutions(family);
      if (!before.isEmpty()) QFont::insertSubstitutions(family, before);
    }
  } substitutes{family, QFont::substitutes(family)};
  QFont::removeSubstitutions(family);
  QFont::insertSubstitutions(family, {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK KR"),
                                      QStringLiteral("Noto Sans CJK SC")});
  const struct {
    const char* text;
    const char* drawnIn;
  } cases[] = {{"ダウンロード中 48%", "Noto Sans CJK JP"}, {"Downloading 48%", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QWidget row;
    auto* button = new KestoButton(&row);
    AMInstallRowDriver driver(&row, button, QString::fromUtf8(c.text), AMInstallRowDriver::Kind::kInstall,
                              [](const QString&) {});
    driver.showIdle();
    ASSERT_EQ(button->text(), QString::fromUtf8(c.text));
    QTextLayout layout(button->text(), button->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList fonts;  // the families the text's glyphs come from
    for (const QGlyphRun& run : layout.glyphRuns())
      if (!fonts.contains(run.rawFont().familyName().toLower())) fonts << run.rawFont().familyName().toLower();
    EXPECT_EQ(fonts, QStringList{(c.drawnIn ? QString::fromUtf8(c.drawnIn) : family).toLower()})
        << fonts.join(u',').toStdString();
    EXPECT_EQ(button->font().pointSize(), KestoFont::mainFont().pointSize());
  }
}

TEST_F(AMAvailableListTest, MobileRowLinksOpenOnlyWebAddresses) {
  Product phone = MakeProduct(QStringLiteral("Velm Ibrelle Mobile"), QStringLiteral("1.0"));
  phone.mobile = true;
  phone.downloads.iosUrl = QStringLiteral("https://127.0.0.1:9/store/ios");
  phone.downloads.androidUrl = QStringLiteral("https://127.0.0.1:9/store/android");
  Product unsafe = MakeProduct(QStringLiteral("Velm Yarvel Mobile"), QStringLiteral("1.0"));
  unsafe.mobile = true;
  unsafe.downloads.iosUrl = QStringLiteral("file:///etc/passwd");
  unsafe.downloads.androidUrl = QStringLiteral("javascript:alert(1)");
  LoadCatalogue({phone, unsafe});
  Build();
  const auto rows = Rows<AMMobileEntry>(*fList);
  ASSERT_EQ(rows.size(), 2u);
  AMMobileEntry* row = rows[0];
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->objectName(), QStringLiteral("AMMobileEntry"));
  EXPECT_EQ(row->height(), 60);
  EXPECT_EQ(row->maximumHeight(), 60);
  EXPECT_EQ(row->layout()->contentsMargins(), QMargins(14, 14, 6, 14));
  auto* title = row->findChild<KestoLabel*>(QStringLiteral("mTitle"));
  auto* top = row->findChild<KestoLabel*>(QStringLiteral("mTopLink"));
  auto* bottom = row->findChild<KestoLabel*>(QStringLiteral("mBottomLink"));
  ASSERT_TRUE(title && top && bottom);
  EXPECT_EQ(title->text(), QStringLiteral("Velm Ibrelle Mobile"));
  EXPECT_EQ(title->font().pointSize(), KestoFont::fontPlus().pointSize());
  EXPECT_EQ(top->text(), QStringLiteral("Get for iOS/iPadOS  \u2794"));
  EXPECT_EQ(bottom->text(), QStringLiteral("Get for Android  \u2794"));
  for (KestoLabel* link : {top, bottom}) {
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->font().pointSize(), KestoFont::extraSmallFont().pointSize());
    EXPECT_EQ(link->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  }

  UrlCatcher catcher;
  emit top->clicked();
  emit bottom->clicked();
  ASSERT_EQ(catcher.urls.size(), 2);
  EXPECT_EQ(catcher.urls[0], QUrl(phone.downloads.iosUrl));
  EXPECT_EQ(catcher.urls[1], QUrl(phone.downloads.androidUrl));
  rows[1]->onTopLink();
  rows[1]->onBottomLink();
  EXPECT_EQ(catcher.urls.size(), 2);
}

// No row shows a form's placeholder where its icon belongs; desktop and mobile rows alike
// show the icon as soon as it arrives.
TEST_F(AMAvailableListTest, EveryRowShowsItsIconOnceItArrivesAndNeverAPlaceholder) {
  Product phone = MakeProduct(QStringLiteral("Velm Quorvane Mobile"), QStringLiteral("18.0.3.31"));
  phone.mobile = true;
  LoadCatalogue({MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.1")), phone});
  Install(QStringLiteral("Velm Ambrel"), 2024);
  Build();
  fList->show();
  const CoreRef<AMProduct> sovenn = CatalogueEntry(QStringLiteral("Velm Sovenn"), 2024);
  const CoreRef<AMProduct> mobile = CatalogueEntry(QStringLiteral("Velm Quorvane Mobile"), 2024);
  ASSERT_TRUE(sovenn && mobile);
  CoreRef<AMInstalled> installed = AMInstalledModel::sharedInstance()->getAllCopy().at(0);
  installed->icon = QImage();

  // Every kind of row, before any icon came.
  std::vector<std::unique_ptr<QWidget>> alone;
  alone.emplace_back(new AMInstallAppEntry(installed.get(), nullptr));
  alone.emplace_back(new AMUpdateEntry(sovenn.get(), nullptr));
  std::vector<QWidget*> rows = {fList->itemWidget(fList->item(0)), fList->itemWidget(fList->item(1))};
  ASSERT_TRUE(qobject_cast<AMAvailableDesktopEntry*>(rows[0]));
  ASSERT_TRUE(qobject_cast<AMMobileEntry*>(rows[1]));
  for (const auto& row : alone) rows.push_back(row.get());
  for (QWidget* row : rows) {
    auto* icon = row->findChild<KestoLabel*>(QStringLiteral("mIcon"));
    ASSERT_NE(icon, nullptr) << row->objectName().toStdString();
    EXPECT_EQ(icon->text(), QString()) << row->objectName().toStdString();
    EXPECT_TRUE(icon->pixmap().isNull()) << row->objectName().toStdString();
  }

  // The icons arrive, as the catalogue reports them.
  const struct {
    AMProduct* entry;
    QColor color;
    int row;
  } arrivals[] = {{sovenn.get(), Qt::magenta, 0}, {mobile.get(), Qt::cyan, 1}};
  for (const auto& arrival : arrivals) {
    arrival.entry->setIcon(SolidImage(64, arrival.color));
    AMProductModel::sharedInstance()->emitProductUpdated(arrival.entry);
  }
  QCoreApplication::processEvents();
  for (const auto& arrival : arrivals) {
    QWidget* row = fList->itemWidget(fList->item(arrival.row));
    auto* icon = row->findChild<KestoLabel*>(QStringLiteral("mIcon"));
    ASSERT_EQ(icon->pixmap().size(), QSize(32, 32)) << row->objectName().toStdString();
    const QPoint center = icon->mapTo(row, QPoint(16, 16));
    EXPECT_TRUE(ShowsColor(RenderWidget(*row), center.x(), center.y(), arrival.color))
        << row->objectName().toStdString();
  }
}

TEST_F(AMAvailableListTest, InstalledRowLeavesTheList) {
  LoadCatalogue({MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.1")),
                 MakeProduct(QStringLiteral("Velm Ambrel"), QStringLiteral("18.0.0.1"))});
  Build();
  ASSERT_EQ(RowNames(), QStringList({"Velm Ambrel 2024", "Velm Sovenn 2024"}));
  const CoreRef<AMProduct> sovenn = CatalogueEntry(QStringLiteral("Velm Sovenn"), 2024);
  AMAvailableDesktopEntry* row = fModel->rowOf(sovenn.get());
  ASSERT_NE(row, nullptr);
  emit row->installed(sovenn.get());
  QCoreApplication::processEvents();
  EXPECT_EQ(RowNames(), QStringList({"Velm Ambrel 2024"}));
  EXPECT_EQ(fModel->rowOf(sovenn.get()), nullptr);
  fModel->onInstalled(sovenn.get());  // a second report changes nothing
  EXPECT_EQ(fList->count(), 1);

  // Once installed, the next rebuild leaves it out; uninstalled, it comes back.
  Install(QStringLiteral("Velm Sovenn"), 2024);
  emit AMInstalledModel::sharedInstance()->modelUpdated();
  QCoreApplication::processEvents();
  EXPECT_EQ(RowNames(), QStringList({"Velm Ambrel 2024"}));
  ASSERT_TRUE(AMInstalledModel::sharedInstance()->remove(QStringLiteral("Velm Sovenn"), 2024));
  QCoreApplication::processEvents();
  EXPECT_EQ(RowNames(), QStringList({"Velm Ambrel 2024", "Velm Sovenn 2024"}));
}

// -- real engine runs against the mock ----------------------------------------------

// A mock fault that stalls the entry's installer only (its icons still come).
std::string StallOf(AMProduct* entry) {
  const QString path = QUrl(entry->productRecord().downloads.macUrl).path();
  return QJsonDocument(QJsonObject{{"kind", "stall"}, {"path", path}}).toJson(QJsonDocument::Compact).toStdString();
}

class AMAvailableInstallTest : public AMAvailableListTest {
 protected:
  void SetUp() override {
    AMAvailableListTest::SetUp();
    ASSERT_TRUE(StartEngine());
    ASSERT_TRUE(AMCloudTest::Mock()->ClearRequests());
    Build();
    // The first desktop row of the mock's catalogue.
    const auto rows = Rows<AMAvailableDesktopEntry>(*fList);
    ASSERT_FALSE(rows.empty());
    fRow = rows[0];
    ASSERT_NE(fRow, nullptr);
    fButton = fRow->findChild<KestoButton*>(QStringLiteral("mButton"));
    fMessage = fRow->findChild<KestoLabel*>(QStringLiteral("mMessage"));
    fTrail = std::make_unique<ButtonTrail>(fButton);
  }
  void TearDown() override {
    fTrail.reset();
    // A download a test left running would show on the next test's row of the same product.
    if (fRow) {
      AMInstallMgr::sharedInstance()->cancelInstall(Entry());
      AMInstallMgr::sharedInstance()->clearState(Entry());
    }
    StopEngine();
    AMAvailableListTest::TearDown();
  }
  AMProduct* Entry() const { return fRow->entry(); }
  int DownloadRequests() {
    int count = 0;
    for (const auto& request : AMCloudTest::Mock()->Requests())
      if (request.path.find("/files/installers/") != std::string::npos) ++count;
    return count;
  }

  QPointer<AMAvailableDesktopEntry> fRow;
  KestoButton* fButton = nullptr;
  KestoLabel* fMessage = nullptr;
  std::unique_ptr<ButtonTrail> fTrail;
};

TEST_F(AMAvailableInstallTest, FailedDownloadsShowRetryWithTheErrorCode) {
  const struct {
    const char* fault;
    int error;
  } cases[] = {
      {R"({"kind":"status","status":404})", AMInstallMgr::kErrNotFound},
      {R"({"kind":"close"})", AMInstallMgr::kErrDownloadFailed},  // retried, then given up
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", c.fault));
    fTrail->texts.clear();
    BoxAnswer requirements(QMessageBox::Yes);  // in case this machine falls short
    fButton->click();
    ASSERT_TRUE(WaitForState(Entry(), {AMInstallMgr::kInstallFailed})) << c.fault;
    // The row hears of the failure through the event loop.
    EXPECT_TRUE(WaitForText(fButton, QStringLiteral("Retry")));
    EXPECT_TRUE(fButton->isEnabled());
    EXPECT_FALSE(fRow->installing());
    EXPECT_FALSE(fMessage->isHidden());
    EXPECT_EQ(fMessage->text(), QStringLiteral("Installation Failed. Error: %1").arg(c.error));
    // On the way the button offered only the download's cancel; between retries it waited.
    ASSERT_FALSE(fTrail->texts.isEmpty());
    EXPECT_EQ(fTrail->texts.last(), QStringLiteral("Retry"));
    const QRegularExpression downloading(QStringLiteral("^(Downloading( \\d+%|\\.\\.\\.)|Preparing\\.\\.\\. \\(disabled\\))$"));
    for (const QString& text : fTrail->texts.mid(0, fTrail->texts.size() - 1))
      EXPECT_TRUE(downloading.match(text).hasMatch()) << text.toStdString();
  }
  // Retry starts afresh: the message goes while it runs.
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", R"({"kind":"stall"})"));
  fButton->click();
  ASSERT_TRUE(WaitForState(Entry(), {AMInstallMgr::kInstallDownload}));
  EXPECT_TRUE(fMessage->isHidden());
}

TEST_F(AMAvailableInstallTest, CancelIsOfferedWhileDownloadingAndConfirmed) {
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", R"({"kind":"stall"})"));
  {
    BoxAnswer requirements(QMessageBox::Yes);
    fButton->click();
  }
  // Until the engine reports, the button waits disabled.
  EXPECT_EQ(fButton->text(), QStringLiteral("Preparing..."));
  EXPECT_FALSE(fButton->isEnabled());
  EXPECT_TRUE(fRow->installing());
  ASSERT_TRUE(WaitForState(Entry(), {AMInstallMgr::kInstallDownload}));
  EXPECT_TRUE(fButton->text().startsWith(QStringLiteral("Downloading"))) << fButton->text().toStdString();
  EXPECT_TRUE(fButton->isEnabled());

  // Declining the question keeps the download.
  {
    BoxAnswer keep(QMessageBox::Cancel);
    fButton->click();
    ASSERT_EQ(keep.texts, QStringList{QStringLiteral("Are you sure you want to cancel the download of %1?").arg(Entry()->productRecord().name)});
  }
  EXPECT_EQ(InstallState(Entry()), AMInstallMgr::kInstallDownload);
  EXPECT_TRUE(fRow->installing());

  BoxAnswer confirm(QMessageBox::Ok);
  fButton->click();
  ASSERT_EQ(confirm.texts, QStringList{QStringLiteral("Are you sure you want to cancel the download of %1?").arg(Entry()->productRecord().name)});
  ASSERT_TRUE(WaitForState(Entry(), {AMInstallMgr::kInstallCancelled}));
  EXPECT_FALSE(fRow->installing());
  EXPECT_EQ(fButton->text(), QStringLiteral("Install"));
  EXPECT_TRUE(fButton->isEnabled());
  EXPECT_TRUE(fMessage->isHidden());
}

// A rebuild makes new rows; each shows the install manager's state of its product at once:
// a running download (whose press asks to cancel), a wait before the next try of a failed
// download, a failure with its message in view, and idle rows beside them.
TEST_F(AMAvailableInstallTest, RowsBuiltDuringAnInstallationShowItsStateAtOnce) {
  const CoreRef<AMProduct> entry(Entry());
  auto rebuilt = [&] {
    fModel->buildList();
    AMAvailableDesktopEntry* row = fModel->rowOf(entry.get());
    EXPECT_NE(row, nullptr);
    fRow = row;
    fButton = row ? row->findChild<KestoButton*>(QStringLiteral("mButton")) : nullptr;
    fMessage = row ? row->findChild<KestoLabel*>(QStringLiteral("mMessage")) : nullptr;
    return row != nullptr;
  };
  auto othersIdle = [&] {
    for (AMAvailableDesktopEntry* row : Rows<AMAvailableDesktopEntry>(*fList)) {
      if (!row || row == fRow) continue;
      EXPECT_EQ(row->findChild<KestoButton*>(QStringLiteral("mButton"))->text(), QStringLiteral("Install"));
      EXPECT_FALSE(row->installing());
    }
  };
  // A press of the row's button; the texts of the message boxes answered on the way.
  auto press = [&](QMessageBox::StandardButton answer) {
    BoxAnswer box(answer);
    fButton->click();
    return box.texts;
  };
  fList->show();
  AMDownloadMgr::sharedInstance()->setStallTimeoutMs(AMDownloadMgr::kStallTimeoutMs);

  // Downloading: the installer's request has begun (the icons' went before it).
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", StallOf(entry.get())));
  press(QMessageBox::Yes);  // in case this machine falls short of the requirements
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallDownload}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return DownloadRequests() > 0; }, AMCloudTest::kWaitMs));
  QTest::qWait(50);  // the queued progress reports
  ASSERT_TRUE(rebuilt());
  EXPECT_EQ(fButton->text(), QStringLiteral("Downloading..."));
  EXPECT_TRUE(fButton->isEnabled());
  EXPECT_TRUE(fRow->installing());
  EXPECT_TRUE(fMessage->isHidden());
  othersIdle();
  EXPECT_EQ(press(QMessageBox::Cancel), QStringList{QStringLiteral("Are you sure you want to cancel the download of %1?").arg(entry.get()->productRecord().name)});
  EXPECT_EQ(InstallState(entry.get()), AMInstallMgr::kInstallDownload);
  press(QMessageBox::Ok);
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallCancelled}));
  ASSERT_TRUE(rebuilt());
  EXPECT_EQ(fButton->text(), QStringLiteral("Install"));
  EXPECT_FALSE(fRow->installing());

  // Waiting to try a failed download again: the button no longer shows the old percent and
  // the message says what happens.
  AMInstallMgr::sharedInstance()->setRetryUnitMs(60000);
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", R"({"kind":"close"})"));
  press(QMessageBox::Yes);  // in case this machine falls short of the requirements
  ASSERT_TRUE(QTest::qWaitFor([&] { return AMInstallMgr::sharedInstance()->retryPending(entry.get()); },
                              AMCloudTest::kWaitMs));
  EXPECT_TRUE(WaitForText(fMessage, QStringLiteral("Download failed. Retrying...")));
  EXPECT_EQ(fButton->text(), QStringLiteral("Downloading..."));
  ASSERT_TRUE(rebuilt());
  EXPECT_EQ(fButton->text(), QStringLiteral("Downloading..."));
  EXPECT_TRUE(fButton->isEnabled());
  EXPECT_FALSE(fMessage->isHidden());
  EXPECT_EQ(fMessage->text(), QStringLiteral("Download failed. Retrying..."));
  press(QMessageBox::Ok);
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallCancelled}));
  EXPECT_TRUE(fMessage->isHidden());
  AMInstallMgr::sharedInstance()->setRetryUnitMs(1);

  // Failed: "Retry" and the message, with room for it in the list.
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", R"({"kind":"status","status":404})"));
  press(QMessageBox::Yes);  // in case this machine falls short of the requirements
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallFailed}));
  for (bool fresh : {false, true}) {
    if (fresh) {
      ASSERT_TRUE(rebuilt());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(fButton->text(), QStringLiteral("Retry")) << fresh;
    EXPECT_TRUE(fButton->isEnabled());
    EXPECT_FALSE(fRow->installing());
    EXPECT_FALSE(fMessage->isHidden());
    EXPECT_EQ(fMessage->text(), QStringLiteral("Installation Failed. Error: 308"));
    QListWidgetItem* item = fRow->listItem();
    ASSERT_NE(item, nullptr);
    EXPECT_GE(item->sizeHint().height(), fRow->sizeHint().height()) << fresh;
    const QRect where(fMessage->mapTo(fRow, QPoint(0, 0)), fMessage->sizeHint());
    EXPECT_TRUE(QRect(QPoint(0, 0), item->sizeHint()).contains(where)) << fresh;
  }
  othersIdle();
}

// After a sign-out and sign-in (or a Refresh) the catalogue's entries are new objects: the
// row of the new entry shows the download the old entry started, its press offers to cancel
// it, never a second installation, and it follows the reports the old entry's record sends.
TEST_F(AMAvailableInstallTest, ARowOfANewCatalogueShowsTheRunningDownloadOfItsProduct) {
  const CoreRef<AMProduct> old(Entry());
  const QString name = old->productRecord().name;
  fList->show();
  AMDownloadMgr::sharedInstance()->setStallTimeoutMs(AMDownloadMgr::kStallTimeoutMs);
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", StallOf(old.get())));
  {
    BoxAnswer requirements(QMessageBox::Yes);  // in case this machine falls short of them
    fButton->click();
  }
  ASSERT_TRUE(WaitForState(old.get(), {AMInstallMgr::kInstallDownload}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return DownloadRequests() > 0; }, AMCloudTest::kWaitMs));  // it has begun

  std::vector<Product> records;
  for (const CoreRef<AMProduct>& entry : AMProductModel::sharedInstance()->productsCopy())
    records.push_back(entry->productRecord());
  LoadCatalogue(records);
  const CoreRef<AMProduct> fresh = CatalogueEntry(name, old->year);
  ASSERT_TRUE(fresh);
  ASSERT_NE(fresh.get(), old.get());
  // The list rebuilds itself as the catalogue's change arrives: the new entry's row is looked
  // up afresh each time.
  QCoreApplication::processEvents();
  fModel->buildList();
  const auto button = [&]() -> KestoButton* {
    AMAvailableDesktopEntry* row = fModel->rowOf(fresh.get());
    return row ? row->findChild<KestoButton*>(QStringLiteral("mButton")) : nullptr;
  };
  ASSERT_NE(button(), nullptr);
  EXPECT_EQ(button()->text(), QStringLiteral("Downloading..."));
  EXPECT_TRUE(fModel->rowOf(fresh.get())->installing());
  {
    BoxAnswer keep(QMessageBox::Cancel);
    button()->click();
    EXPECT_EQ(keep.texts, QStringList{QStringLiteral("Are you sure you want to cancel the download of %1?").arg(fresh.get()->productRecord().name)});
  }
  EXPECT_EQ(InstallState(fresh.get()), AMInstallMgr::kInstallDownload);

  // Cancelled through the old entry: the report names it, and the new row follows.
  ASSERT_EQ(AMInstallMgr::sharedInstance()->cancelInstall(old.get()), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return button() && button()->text() == QStringLiteral("Install"); },
                              AMCloudTest::kWaitMs));
  ASSERT_NE(fModel->rowOf(fresh.get()), nullptr);
  EXPECT_FALSE(fModel->rowOf(fresh.get())->installing());
  // The stalled request may still wait in the download queue or be unnoted by the service
  // when it is cancelled; a second installation would add another.
  EXPECT_LE(DownloadRequests(), 1) << "one download, no second installation";
  AMInstallMgr::sharedInstance()->clearState(old.get());
}

TEST_F(AMAvailableInstallTest, UnmetRequirementsAskAndDecliningStartsNothing) {
  // The mock's entry that asks for an operating system no machine has.
  AMAvailableDesktopEntry* yarvel = nullptr;
  for (AMAvailableDesktopEntry* row : Rows<AMAvailableDesktopEntry>(*fList))
    if (row && row->entry()->productRecord().name == QStringLiteral("Yarvel 2024")) yarvel = row;
  ASSERT_NE(yarvel, nullptr);
  fRow = yarvel;
  fButton = yarvel->findChild<KestoButton*>(QStringLiteral("mButton"));
  BoxAnswer decline(QMessageBox::No);
  fButton->click();
  ASSERT_EQ(decline.texts.size(), 1);
  EXPECT_TRUE(decline.texts[0].startsWith(QStringLiteral("The operating system does not meet minimum requirements.")))
      << decline.texts[0].toStdString();
  EXPECT_TRUE(decline.texts[0].endsWith(QStringLiteral("Do you want to install?")));
  // The press ran whole inside click(), the question's loop included: nothing is pending.
  EXPECT_EQ(InstallState(Entry()), 0);
  EXPECT_FALSE(fRow->installing());
  EXPECT_EQ(fButton->text(), QStringLiteral("Install"));
  EXPECT_EQ(DownloadRequests(), 0);
}

TEST_F(AMAvailableInstallTest, InstallShowsEachStateAndTheRowLeavesWhenDone) {
  ASSERT_TRUE(AMCloudTest::Mock()->SetRate(32 * 1024));  // a download of a few seconds
  const CoreRef<AMProduct> entry(Entry());
  const QString name = entry->productRecord().name;
  {
    BoxAnswer requirements(QMessageBox::Yes);
    fButton->click();
  }
  EXPECT_EQ(fButton->text(), QStringLiteral("Preparing..."));
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallDone, AMInstallMgr::kInstallFailed}))
      << fTrail->joined().toStdString();
  ASSERT_EQ(InstallState(entry.get()), AMInstallMgr::kInstallDone) << fTrail->joined().toStdString();
  ASSERT_TRUE(AMCloudTest::Mock()->SetRate(0));

  // Downloading (with its percentage as it arrives), then (unless the short verification
  // was over before the row looked) verifying, then installing, in this order.
  const QStringList& trail = fTrail->texts;
  ASSERT_GE(trail.size(), 3) << fTrail->joined().toStdString();
  EXPECT_EQ(trail.last(), QStringLiteral("Installing... (disabled)"));
  const QRegularExpression order(
      QStringLiteral("^(Preparing\\.\\.\\. \\(disabled\\)\\|)?(Waiting\\.\\.\\.\\|)?Downloading\\.\\.\\.(\\|Downloading \\d+%)+(\\|Downloading \\d+% \\(disabled\\))?"
                     "(\\|Verifying\\.\\.\\. \\(disabled\\))?\\|Installing\\.\\.\\. \\(disabled\\)$"));
  EXPECT_TRUE(order.match(fTrail->joined()).hasMatch()) << fTrail->joined().toStdString();

  // Done: the row leaves, and the product is installed.
  ASSERT_TRUE(QTest::qWaitFor([this] { return fRow.isNull(); }, AMCloudTest::kWaitMs));
  EXPECT_FALSE(RowNames().contains(name + QStringLiteral(" 2024")));
  EXPECT_TRUE(AMInstalledModel::sharedInstance()->contains(entry.get()));
}

TEST_F(AMAvailableInstallTest, CachedInstallerIsVerifiedAndInstalledWithoutADownload) {
  // The installer is in the cache already, as the mock serves it.
  const VelmAppMgrAPI::t_Product record = Entry()->productRecord();
  const QString file = record.downloads.macUrl.section(QLatin1Char('/'), -1);
  QFile served(QString::fromStdString(VelmTest::TestRoot()) + QStringLiteral("/mock-cloud/files/installers/") + file);
  ASSERT_TRUE(served.open(QIODevice::ReadOnly)) << served.fileName().toStdString();
  ASSERT_EQ(AMCache::sharedInstance()->save(AMUtils::createHashForInstaller(record, true), served.readAll()), 0);
  const CoreRef<AMProduct> entry(Entry());
  {
    BoxAnswer requirements(QMessageBox::Yes);
    fButton->click();
  }
  ASSERT_TRUE(WaitForState(entry.get(), {AMInstallMgr::kInstallDone, AMInstallMgr::kInstallFailed}));
  ASSERT_EQ(InstallState(entry.get()), AMInstallMgr::kInstallDone) << fTrail->joined().toStdString();
  EXPECT_EQ(fTrail->texts, QStringList({"Verifying... (disabled)", "Installing... (disabled)"}));
  EXPECT_EQ(DownloadRequests(), 0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return fRow.isNull(); }, AMCloudTest::kWaitMs));
}

}  // namespace

// A row's button keeps the margin a settled list gives it when the vertical scroll bar comes
// or goes with a new build of rows, also when the list had both bars off meanwhile (as the
// main window's overlay leaves it while the catalogue loads): the list lays the rows out
// again for the viewport's new width, and no button sits under the bar.
TEST_F(AMAvailableListTest, RowButtonsKeepTheirMarginAsTheScrollBarComesAndGoes) {
  const auto products = [](int count) {
    std::vector<Product> list;
    for (int i = 0; i < count; ++i)
      list.push_back(MakeProduct(QStringLiteral("Velm Product %1").arg(i, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("18.0.0.1")));
    return list;
  };
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
    }
  };
  // Every row as wide as the viewport, its button that far from the viewport's right edge.
  const auto buttonsInside = [this](int margin) -> ::testing::AssertionResult {
    const int width = fList->viewport()->width();
    for (AMAvailableDesktopEntry* row : Rows<AMAvailableDesktopEntry>(*fList)) {
      if (!row) return ::testing::AssertionFailure() << "a row is missing";
      const auto* button = row->findChild<KestoButton*>(QStringLiteral("mButton"));
      const int right = button->mapTo(fList->viewport(), QPoint(button->width(), 0)).x();
      if (row->width() != width || width - right != margin)
        return ::testing::AssertionFailure() << "a row " << row->width() << " wide, its button ending at " << right
                                             << ", in a viewport " << width << " wide";
    }
    return ::testing::AssertionSuccess();
  };
  // 2 rows fit in the list, 12 do not.
  const struct {
    int from, to;
    bool barsOff;
  } cases[] = {{2, 12, false}, {2, 12, true}, {12, 2, false}, {12, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " rows, then " << c.to << (c.barsOff ? ", bars off" : ""));
    LoadCatalogue(products(c.from));
    Build();
    fList->resize(600, 400);
    fList->show();
    settle();
    ASSERT_EQ(fList->count(), c.from);
    ASSERT_EQ(fList->verticalScrollBar()->isVisible(), c.from > c.to);
    const int width = fList->viewport()->width();
    const auto* first = Rows<AMAvailableDesktopEntry>(*fList).front()->findChild<KestoButton*>(QStringLiteral("mButton"));
    const int margin = width - first->mapTo(fList->viewport(), QPoint(first->width(), 0)).x();
    EXPECT_GT(margin, 0);
    EXPECT_TRUE(buttonsInside(margin));

    if (c.barsOff) {
      fList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      fList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    LoadCatalogue(products(c.to));
    settle();  // the catalogue's report, the new rows and their layout
    ASSERT_EQ(fList->count(), c.to);
    if (c.barsOff) {
      fList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      fList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      settle();
    }
    EXPECT_EQ(fList->verticalScrollBar()->isVisible(), c.to > c.from);
    EXPECT_NE(fList->viewport()->width(), width);
    EXPECT_TRUE(buttonsInside(margin));
  }
}

// Rows made at once and rows made as they come into view alike follow a list narrowed below
// the width of their form: each as wide as the viewport, its button inside it.
TEST_F(AMAvailableListTest, RowsFollowAListNarrowerThanTheirForm) {
  std::vector<Product> products;
  for (int i = 0; i < 200; ++i)
    products.push_back(MakeProduct(QStringLiteral("Velm Product %1").arg(i, 3, 10, QLatin1Char('0')),
                                   QStringLiteral("18.0.0.1")));
  LoadCatalogue(products);
  Build();
  fList->resize(600, 400);
  fList->show();
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
    }
  };
  settle();
  fList->scrollToBottom();  // the last rows are made now
  settle();
  ASSERT_FALSE(fModel->rowWaits(fList->item(199)));
  fList->resize(400, 400);
  settle();
  const int width = fList->viewport()->width();
  ASSERT_LT(width, 400);
  for (const int index : {0, 199}) {
    SCOPED_TRACE(index);
    auto* row = qobject_cast<AMAvailableDesktopEntry*>(fList->itemWidget(fList->item(index)));
    ASSERT_NE(row, nullptr);
    EXPECT_LT(row->minimumWidth(), width);
    EXPECT_EQ(row->width(), width);
    const auto* button = row->findChild<KestoButton*>(QStringLiteral("mButton"));
    EXPECT_LT(button->mapTo(fList->viewport(), QPoint(button->width(), 0)).x(), width);
  }
}
