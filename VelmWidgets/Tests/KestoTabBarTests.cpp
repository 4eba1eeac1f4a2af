// The tab bar: hover tracking from mouse moves and leaves, and each tab handed to the style
// as the extended tab option with the hovered index.
#include "KestoTabBar.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

#include <memory>
#include <vector>

#include "KestoStyleOptionTab.h"
#include "WidgetsTestApp.h"

namespace kesto_tab_bar_tests {
namespace {

class KestoTabBarTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }
};

// Records every tab the bar asks it to draw.
class RecordingStyle : public QProxyStyle {
 public:
  RecordingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  struct Drawn {
    int version;
    int hovered;
    QString text;
    QRect rect;
    bool smooth;
  };
  std::vector<Drawn> drawn;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_TabBarTab) {
      const auto* tab = static_cast<const QStyleOptionTab*>(option);
      const int hovered = KestoStyleOptionTab::isExtendedVersion(tab->version)
                              ? static_cast<const KestoStyleOptionTab*>(tab)->hoveredTabIndex
                              : -2;
      const_cast<RecordingStyle*>(this)->drawn.push_back(
          {tab->version, hovered, tab->text, tab->rect, painter->testRenderHint(QPainter::SmoothPixmapTransform)});
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

// Sends a mouse move or a leave straight to the bar; true when it was consumed.
bool SendMove(KestoTabBar& bar, QPointF pos) {
  QMouseEvent move(QEvent::MouseMove, pos, bar.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &move);
  return move.isAccepted() && bar.hoveredTabIndex() == bar.tabAt(pos.toPoint());
}

TEST_F(KestoTabBarTest, TracksTheTabUnderThePointerAndClearsItOnLeave) {
  KestoTabBar bar;
  EXPECT_TRUE(bar.hasMouseTracking());
  EXPECT_EQ(bar.hoveredTabIndex(), -1);
  bar.addTab("One");
  bar.addTab("Two");
  bar.addTab("Three");
  bar.resize(bar.sizeHint());

  for (int index : {0, 2, 1}) {
    const QRect rect = bar.tabRect(index);
    EXPECT_TRUE(SendMove(bar, QPointF(rect.center()) + QPointF(0.4, 0.4)));
    EXPECT_EQ(bar.hoveredTabIndex(), index);
  }
  // Past the last tab: none.
  EXPECT_TRUE(SendMove(bar, QPointF(bar.tabRect(2).right() + 5, 2)));
  EXPECT_EQ(bar.hoveredTabIndex(), -1);

  EXPECT_TRUE(SendMove(bar, bar.tabRect(0).center()));
  QEvent leave(QEvent::Leave);
  EXPECT_TRUE(bar.eventFilter(&bar, &leave));
  EXPECT_EQ(bar.hoveredTabIndex(), -1);
  // A leave with nothing hovered is not consumed.
  EXPECT_FALSE(bar.eventFilter(&bar, &leave));
  QEvent other(QEvent::FocusAboutToChange);
  EXPECT_FALSE(bar.eventFilter(&bar, &other));
}

TEST_F(KestoTabBarTest, PaintsEachTabThroughTheStyleWithTheHoveredIndex) {
  auto style = std::make_unique<RecordingStyle>();
  KestoTabBar bar;
  bar.setStyle(style.get());
  bar.addTab("One");
  bar.addTab("Two");
  bar.resize(bar.sizeHint());

  for (int hovered : {-1, 1}) {
    SCOPED_TRACE(hovered);
    if (hovered >= 0) SendMove(bar, bar.tabRect(hovered).center());
    style->drawn.clear();
    bar.grab();
    ASSERT_EQ(style->drawn.size(), 2u);
    for (int index = 0; index < 2; ++index) {
      const auto& tab = style->drawn[size_t(index)];
      EXPECT_EQ(tab.version, int(KestoStyleOptionTab::Version));
      EXPECT_EQ(tab.hovered, hovered);
      EXPECT_EQ(tab.text, bar.tabText(index));
      EXPECT_EQ(tab.rect, bar.tabRect(index));
      EXPECT_TRUE(tab.smooth);
    }
  }
  bar.setStyle(nullptr);
}

}  // namespace
}  // namespace kesto_tab_bar_tests
