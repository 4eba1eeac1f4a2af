// The application style: metrics, hints, palette and widget polish, the shared arrows, the
// animation clock, the theme copy, and installation for the whole application.
#include "KestoStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <QThread>

#include <new>

#include "KestoColorPalette.h"
#include "KestoStyleOptionSpinBox.h"
#include "StylePainterTestSupport.h"
#include "TestRoot.h"
#include "WidgetsTestApp.h"

namespace {

class KestoStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelmWidgetsTest::App();
    ASSERT_TRUE(KestoStyleTheme::loadConfig(QStringLiteral("base"), QStringLiteral("blue")));
  }
};

// Counts the paint requests a widget receives.
class PaintCounter : public QObject {
 public:
  int updates = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) ++updates;
    return false;
  }
};

TEST_F(KestoStyleTest, PixelMetrics) {
  KestoStyle style;
  const struct {
    QStyle::PixelMetric metric;
    int expected;
  } cases[] = {
      {QStyle::PM_ButtonMargin, 0},           {QStyle::PM_ButtonShiftHorizontal, 0},
      {QStyle::PM_ButtonShiftVertical, 0},    {QStyle::PM_DefaultFrameWidth, 0},
      {QStyle::PM_TabBarBaseOverlap, 0},      {QStyle::PM_FocusFrameVMargin, 0},
      {QStyle::PM_FocusFrameHMargin, 0},      {QStyle::PM_ScrollView_ScrollBarSpacing, 0},
      {QStyle::PM_SpinBoxFrameWidth, 16},     {QStyle::PM_ScrollBarExtent, 8},
      {QStyle::PM_ScrollBarSliderMin, 32},    {QStyle::PM_SliderThickness, 22},
      {QStyle::PM_SliderControlThickness, 4}, {QStyle::PM_SliderLength, 100},
      {QStyle::PM_TabBarTabHSpace, 10},       {QStyle::PM_ProgressBarChunkWidth, 9},
      {QStyle::PM_IndicatorWidth, 12},        {QStyle::PM_IndicatorHeight, 12},
      {QStyle::PM_ExclusiveIndicatorWidth, 12}, {QStyle::PM_ExclusiveIndicatorHeight, 12},
      {QStyle::PM_ScrollView_ScrollBarOverlap, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(style.pixelMetric(c.metric), c.expected) << int(c.metric);
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  EXPECT_EQ(style.pixelMetric(QStyle::PM_ToolBarIconSize), fusion->pixelMetric(QStyle::PM_ToolBarIconSize));
}

TEST_F(KestoStyleTest, StyleHints) {
  KestoStyle style;
  const struct {
    QStyle::StyleHint hint;
    int expected;
  } cases[] = {
      {QStyle::SH_EtchDisabledText, 0},          {QStyle::SH_DitherDisabledText, 0},
      {QStyle::SH_MenuBar_AltKeyNavigation, 0},  {QStyle::SH_ScrollBar_Transient, 0},
      {QStyle::SH_ListViewExpand_SelectMouseType, 3}, {QStyle::SH_ToolButton_PopupDelay, 300},
      {QStyle::SH_DialogButtonBox_ButtonsHaveIcons, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(style.styleHint(c.hint), c.expected) << int(c.hint);
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  EXPECT_EQ(style.styleHint(QStyle::SH_Menu_SubMenuPopupDelay), fusion->styleHint(QStyle::SH_Menu_SubMenuPopupDelay));
  // Dialog buttons stay plain on a desktop whose theme puts icons on them.
  style.setBaseStyle(new VelmWidgetsTest::DesktopWithDialogButtonIcons());
  EXPECT_EQ(style.styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
}

TEST_F(KestoStyleTest, PaletteTakesTheThemeColoursInEveryGroup) {
  KestoStyle style;
  QPalette palette;
  style.polish(palette);
  const KestoStyleTheme& theme = style.theme();
  for (const QPalette::ColorGroup group : {QPalette::Disabled, QPalette::Active, QPalette::Inactive}) {
    SCOPED_TRACE(int(group));
    EXPECT_EQ(palette.color(group, QPalette::Window), theme.windowBackgroundColor(group));
    EXPECT_EQ(palette.color(group, QPalette::Base), theme.windowBackgroundColor(group));
    EXPECT_EQ(palette.color(group, QPalette::Highlight), theme.highlightedTextBackgroundColor(group));
    EXPECT_EQ(palette.color(group, QPalette::Text), theme.windowTextColor(group));
    EXPECT_EQ(palette.color(group, QPalette::PlaceholderText), theme.windowTextColor(group));
    EXPECT_EQ(palette.color(group, QPalette::WindowText), theme.windowTextColor(group));
    EXPECT_EQ(palette.color(group, QPalette::HighlightedText), theme.highlightedTextColor(group));
    EXPECT_EQ(palette.color(group, QPalette::Button), theme.buttonBackgroundColor(group));
    EXPECT_EQ(palette.color(group, QPalette::ButtonText), theme.buttonTextColor(group));
  }
}

TEST_F(KestoStyleTest, PolishSetsHoverTrackingAndBackgrounds) {
  KestoStyle style;
  QPushButton button;
  button.setAttribute(Qt::WA_OpaquePaintEvent, true);
  QSlider slider;
  QListView list;
  QScrollArea area;
  auto* content = new QWidget;
  content->setAutoFillBackground(true);
  area.setWidget(content);
  area.viewport()->setAutoFillBackground(true);
  QWidget plain;
  plain.setAttribute(Qt::WA_MacShowFocusRect, true);
  for (QWidget* widget : std::initializer_list<QWidget*>{&button, &slider, &list, &area, &plain}) style.polish(widget);

  EXPECT_TRUE(button.testAttribute(Qt::WA_Hover));
  EXPECT_FALSE(button.testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_TRUE(slider.testAttribute(Qt::WA_Hover));
  EXPECT_TRUE(list.hasMouseTracking());
  EXPECT_FALSE(list.testAttribute(Qt::WA_Hover));
  EXPECT_FALSE(area.viewport()->autoFillBackground());
  EXPECT_FALSE(content->autoFillBackground());
  EXPECT_FALSE(plain.testAttribute(Qt::WA_Hover));
  EXPECT_FALSE(plain.testAttribute(Qt::WA_MacShowFocusRect));
  EXPECT_FALSE(plain.testAttribute(Qt::WA_WState_Created));  // polishing creates no native window

  style.unpolish(&slider);
  EXPECT_FALSE(slider.testAttribute(Qt::WA_Hover));
}

TEST_F(KestoStyleTest, ArrowsAreDrawnInTheTextColourAndFocusRectsNotAtAll) {
  KestoStyle style;
  QStyleOption option;
  option.rect = QRect(0, 0, 20, 20);
  option.state = QStyle::State_Enabled;
  option.palette.setColor(QPalette::Active, QPalette::Text, QColor(0, 200, 0));
  option.palette.setColor(QPalette::Disabled, QPalette::Text, QColor(200, 0, 0));
  const struct {
    QStyle::PrimitiveElement element;
    QStyle::State state;
    QPoint tip;
    QColor color;
  } cases[] = {
      {QStyle::PE_IndicatorArrowDown, QStyle::State_Enabled, {10, 11}, QColor(0, 200, 0)},
      {QStyle::PE_IndicatorSpinUp, QStyle::State_Enabled, {10, 8}, QColor(0, 200, 0)},
      {QStyle::PE_IndicatorArrowRight, QStyle::State_None, {11, 10}, QColor(200, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.element));
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    option.state = c.state;
    {
      QPainter painter(&image);
      style.drawPrimitive(c.element, &option, &painter);
    }
    const QColor tip = image.pixelColor(c.tip);
    ASSERT_GT(tip.alpha(), 100);
    EXPECT_EQ(tip.red() > 100, c.color.red() > 100);
    EXPECT_EQ(tip.green() > 100, c.color.green() > 100);
  }

  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QStyleOptionFocusRect focus;
    focus.rect = QRect(0, 0, 20, 20);
    QPainter painter(&image);
    style.drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter);
  }
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
}

TEST_F(KestoStyleTest, SpinBoxButtonsMoveEightPixelsLeft) {
  KestoStyle style;
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  QStyleOptionSpinBox option;
  option.rect = QRect(0, 0, 120, 24);
  option.subControls = QStyle::SC_All;
  for (const QStyle::SubControl sub : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown})
    EXPECT_EQ(style.subControlRect(QStyle::CC_SpinBox, &option, sub),
              fusion->subControlRect(QStyle::CC_SpinBox, &option, sub).translated(-8, 0));
  EXPECT_EQ(style.subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField),
            fusion->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField));
}

TEST_F(KestoStyleTest, AnimationClockRepaintsAskingWidgetsAndDropsIdleOnes) {
  KestoStyle style;
  auto* widget = new QWidget;
  widget->resize(20, 20);
  widget->show();
  PaintCounter counter;
  widget->installEventFilter(&counter);

  EXPECT_EQ(style.animationTime(widget), 0);
  EXPECT_EQ(style.animatedWidgetCount(), 1);
  QThread::msleep(40);
  EXPECT_GE(style.animationTime(widget), 30);

  // About every 33 ms the widget is asked to repaint.
  counter.updates = 0;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_GE(counter.updates, 3);

  // Not asked for 500 intervals: dropped at the next tick.
  style.onAnimationUpdateAt(style.animationTime(widget) + 16500);
  EXPECT_EQ(style.animatedWidgetCount(), 1);
  style.onAnimationUpdateAt(1'000'000);
  EXPECT_EQ(style.animatedWidgetCount(), 0);

  // A watched widget that is destroyed leaves the table at once.
  EXPECT_EQ(style.animationTime(widget), 0);
  EXPECT_EQ(style.animatedWidgetCount(), 1);
  delete widget;
  EXPECT_EQ(style.animatedWidgetCount(), 0);
  EXPECT_EQ(style.animationTime(nullptr), 0);
}

TEST_F(KestoStyleTest, ColoursAreSharedButFontsAreCopied) {
  KestoStyle style;
  // A colour loaded after the style exists is seen by it.
  const QColor before = KestoColorPalette::color(KestoPalette::Normal, KestoPalette::Accent);
  KestoColorPalette::setColor(KestoPalette::Normal, KestoPalette::Accent, QColor(1, 2, 3));
  EXPECT_EQ(style.theme().accentColor(QPalette::Active), QColor(1, 2, 3));
  KestoColorPalette::setColor(KestoPalette::Normal, KestoPalette::Accent, before);

  // Fonts loaded into the theme afterwards are not. Loading only adds entries, so the
  // process-wide theme and the shared colour are put back when the test ends.
  struct Restore {
    KestoStyleTheme theme{KestoStyleTheme::instance()};
    QColor color = KestoColorPalette::color(KestoPalette::Highlighted, KestoPalette::SplitterHandle);
    ~Restore() {
      KestoStyleTheme::instance().~KestoStyleTheme();
      new (&KestoStyleTheme::instance()) KestoStyleTheme(theme);
      KestoColorPalette::setColor(KestoPalette::Highlighted, KestoPalette::SplitterHandle, color);
    }
  } restore;
  const QString path = QString::fromStdString(VelmTest::TestRoot()) + QStringLiteral("/fonts.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"color_palette": [{"group": "Highlighted", "role": "SplitterHandle", "color": [1, 2, 3]}],
                 "font_palette": [{"group": "Highlighted", "role": "SplitterHandle", "size": 17}]})");
  file.close();
  ASSERT_EQ(style.theme().fontPalette().find(KestoPalette::Highlighted, KestoPalette::SplitterHandle), nullptr);
  ASSERT_TRUE(KestoStyleTheme::instance().loadConfigImpl(path, path));
  ASSERT_NE(KestoStyleTheme::instance().fontPalette().find(KestoPalette::Highlighted, KestoPalette::SplitterHandle),
            nullptr);
  EXPECT_EQ(style.theme().fontPalette().find(KestoPalette::Highlighted, KestoPalette::SplitterHandle), nullptr);
}

TEST_F(KestoStyleTest, InstalledForTheWholeApplication) {
  const QString previous = QApplication::style()->name();
  QApplication::setStyle(new KestoStyle);
  EXPECT_STREQ(QApplication::style()->metaObject()->className(), "KestoStyle");
  QPushButton button;
  button.ensurePolished();
  EXPECT_TRUE(button.testAttribute(Qt::WA_Hover));
  EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarSliderMin), 32);
  EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Window),
            KestoStyleTheme::instance().windowBackgroundColor(QPalette::Active));
  QApplication::setStyle(QStyleFactory::create(previous));
  EXPECT_STRNE(QApplication::style()->metaObject()->className(), "KestoStyle");
}

}  // namespace
