// The sections list, the contents list with its current model, the caption rows and the
// loading overlay: what selecting a section builds, what it leaves alone, and how the
// caption and overlay are drawn.
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "AMContentsBanner.h"
#include "AMContentsListWidget.h"
#include "AMProgressWidget.h"
#include "AMSectionsListWidget.h"
#include "KestoFont.h"
#include "KestoLabel.h"
#include "ListsTestSupport.h"

using namespace ListsTest;

namespace {

class AMContentsListTest : public ::testing::Test {
 protected:
  void SetUp() override { ThemedApp(); }
};

TEST_F(AMContentsListTest, SectionsListOffersThreeSectionsAndSelectsNone) {
  AMSectionsListWidget sections(nullptr);
  sections.refreshModel();
  sections.refreshModel();  // a second refresh replaces, it does not add
  ASSERT_EQ(sections.count(), 3);
  const struct {
    const char* text;
    int section;
  } expected[] = {{"Installed", 1}, {"Available", 2}, {"Updates", 3}};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(sections.item(row)->text(), QString::fromLatin1(expected[row].text));
    EXPECT_EQ(sections.item(row)->data(Qt::UserRole + 10).toInt(), expected[row].section);
  }
  EXPECT_TRUE(sections.selectedItems().isEmpty());
  EXPECT_EQ(sections.section(), 0);
  EXPECT_EQ(sections.frameShape(), QFrame::NoFrame);
  EXPECT_EQ(sections.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_FALSE(sections.isSortingEnabled());
  EXPECT_EQ(sections.font().pointSize(), KestoFont::mainFont().pointSize());

  sections.setSection(2);
  sections.refreshModel();
  EXPECT_TRUE(sections.selectedItems().isEmpty());
}

TEST_F(AMContentsListTest, SetSectionSelectsAndAnnouncesKnownSectionsOnly) {
  AMSectionsListWidget sections(nullptr);
  sections.refreshModel();
  QSignalSpy changed(&sections, &AMSectionsListWidget::sectionChanged);
  const struct {
    int asked;
    int current;     // section() afterwards
    int announced;   // -1: nothing announced
  } cases[] = {{3, 3, 3}, {7, 3, -1}, {1, 1, 1}, {0, 1, -1}, {2, 2, 2}};
  for (const auto& c : cases) {
    changed.clear();
    sections.setSection(c.asked);
    EXPECT_EQ(sections.section(), c.current) << c.asked;
    if (c.announced < 0) {
      EXPECT_TRUE(changed.isEmpty()) << c.asked;
    } else {
      ASSERT_EQ(changed.size(), 1) << c.asked;
      EXPECT_EQ(changed[0][0].toInt(), c.announced);
      ASSERT_EQ(sections.selectedItems().size(), 1);
      EXPECT_EQ(sections.selectedItems()[0]->data(AMSectionsListWidget::kSectionRole).toInt(), c.announced);
    }
  }
}

// Only the user's click announces a choice; a click on the section already shown does too.
TEST_F(AMContentsListTest, ClicksAnnounceTheUsersChoiceAndTheProgramsSelectionsDoNot) {
  AMSectionsListWidget sections(nullptr);
  sections.refreshModel();
  sections.resize(200, 120);
  sections.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sections));
  QSignalSpy chosen(&sections, &AMSectionsListWidget::sectionChosen);
  sections.setSection(1);
  EXPECT_TRUE(chosen.isEmpty()) << "the program's selection";
  const struct {
    int clicked;
    const char* what;
  } cases[] = {{2, "another section"}, {2, "the section shown"}, {3, "another section"}};
  for (const auto& c : cases) {
    chosen.clear();
    QListWidgetItem* item = sections.item(c.clicked - 1);
    QTest::mouseClick(sections.viewport(), Qt::LeftButton, {}, sections.visualItemRect(item).center());
    EXPECT_EQ(sections.section(), c.clicked) << c.what;
    ASSERT_FALSE(chosen.isEmpty()) << c.what;
    EXPECT_EQ(chosen.last()[0].toInt(), c.clicked) << c.what;
  }
}

TEST_F(AMContentsListTest, ContentsListBuildsANewModelAndLeavesTheCurrentOneAlone) {
  AMContentsListWidget list(nullptr);
  EXPECT_EQ(list.frameShape(), QFrame::NoFrame);
  EXPECT_FALSE(list.uniformItemSizes());
  EXPECT_FALSE(list.isSelectionRectVisible());
  EXPECT_EQ(list.resizeMode(), QListView::Adjust);
  EXPECT_EQ(list.sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);

  CoreRef<CountingModel> first = CoreRef<CountingModel>::Adopt(new CountingModel(&list));
  CoreRef<CountingModel> second = CoreRef<CountingModel>::Adopt(new CountingModel(&list));
  list.addItem(QStringLiteral("left over"));

  list.setContentsModel(first.get());
  EXPECT_EQ(list.count(), 0);  // no model before: the list itself was cleared
  EXPECT_TRUE(first->modelActive());
  EXPECT_EQ(first->builds, 1);
  EXPECT_EQ(first->clears, 0);

  list.setContentsModel(first.get());  // the current section chosen again
  EXPECT_EQ(first->builds, 1);
  EXPECT_EQ(first->clears, 0);

  list.setContentsModel(second.get());
  EXPECT_FALSE(first->modelActive());
  EXPECT_EQ(first->clears, 1);
  EXPECT_TRUE(second->modelActive());
  EXPECT_EQ(second->builds, 1);

  list.refreshModel();
  EXPECT_EQ(second->clears, 1);
  EXPECT_EQ(second->builds, 2);

  list.setContentsModel(nullptr);
  EXPECT_FALSE(second->modelActive());
  EXPECT_EQ(list.contentsModel(), nullptr);
  list.refreshModel();  // without a model nothing is built
  EXPECT_EQ(second->builds, 2);

  first = nullptr;
  second = nullptr;
}

TEST_F(AMContentsListTest, BannerShowsItsCaptionInSmallItalics) {
  QListWidget list;
  auto* item = new QListWidgetItem(&list);
  AMContentsBanner banner(QStringLiteral("<b>Mobile</b> apps"), item);
  EXPECT_EQ(banner.objectName(), QStringLiteral("AMContentsBanner"));
  EXPECT_EQ(banner.property("type").toString(), QStringLiteral("banner"));
  EXPECT_EQ(banner.listItem(), item);
  EXPECT_EQ(banner.minimumHeight(), 50);
  EXPECT_EQ(banner.maximumHeight(), 50);
  auto* caption = banner.findChild<KestoLabel*>(QStringLiteral("mCaption"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), QStringLiteral("<b>Mobile</b> apps"));
  EXPECT_EQ(caption->textFormat(), Qt::PlainText);
  EXPECT_EQ(caption->font().pointSize(), 10);
  EXPECT_TRUE(caption->font().italic());
  EXPECT_GE(caption->minimumHeight(), 30);
  auto* padding = banner.findChild<QWidget*>(QStringLiteral("paddingWidget"));
  ASSERT_NE(padding, nullptr);
  EXPECT_EQ(padding->layout()->contentsMargins().top(), 2);
  EXPECT_EQ(padding->layout()->contentsMargins().bottom(), 2);
  EXPECT_EQ(banner.layout()->contentsMargins(), QMargins());

  banner.resize(300, 50);
  const QImage image = RenderWidget(banner);
  EXPECT_TRUE(AreaHasRgb(image, caption->geometry().translated(padding->mapTo(&banner, QPoint())),
                         caption->palette().color(QPalette::WindowText), 48));
}

TEST_F(AMContentsListTest, OverlayFillsWithTheThemeColoursAndShowsItsMessage) {
  QWidget host;
  host.resize(320, 200);
  auto* overlay = new AMProgressWidget(&host);
  overlay->resize(host.size());
  EXPECT_TRUE(overlay->isVisibleTo(&host));
  EXPECT_TRUE(overlay->autoFillBackground());
  EXPECT_EQ(overlay->message(), QStringLiteral("Loading..."));
  auto* label = overlay->findChild<KestoLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->alignment(), Qt::AlignCenter);
  EXPECT_EQ(label->minimumSize(), host.size());

  const QColor background = KestoStyleTheme::instance().windowBackgroundColor(QPalette::Normal);
  const QColor text = KestoStyleTheme::instance().windowTextColor(QPalette::Normal);
  EXPECT_EQ(overlay->palette().color(QPalette::Inactive, overlay->backgroundRole()), background);
  EXPECT_EQ(overlay->palette().color(QPalette::Disabled, overlay->foregroundRole()), text);

  overlay->setMessage(QStringLiteral("No Internet Connection"));
  EXPECT_EQ(overlay->message(), QStringLiteral("No Internet Connection"));
  const QImage image = RenderWidget(*overlay);
  EXPECT_TRUE(ShowsColor(image, 2, 2, background));
  EXPECT_TRUE(ShowsColor(image, image.width() - 3, image.height() - 3, background));
  // The message sits in the middle, in the text colour.
  const QRect middle(image.width() / 4, image.height() / 2 - 12, image.width() / 2, 24);
  EXPECT_TRUE(AreaHasRgb(image, middle, text, 48));
  EXPECT_FALSE(AreaHasRgb(image, QRect(0, 0, image.width(), 20), text, 8));
}

}  // namespace
