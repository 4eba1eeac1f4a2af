// The check-box base: clicks passed through while disabled, silent check-state changes,
// texts elided to the style's contents rectangle, and the minimum height.
#include "KestoCheckBoxBase.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOption>

#include <vector>

#include "MousePassThroughTestSupport.h"
#include "StylePainterTestSupport.h"
#include "WidgetsTestApp.h"

namespace kesto_check_box_base_tests {
namespace {

using VelmWidgetsTest::RenderWidget;

// Records the check boxes the widget asks it to draw, and the contents rectangle it gave.
class RecordingStyle : public QProxyStyle {
 public:
  RecordingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  struct Drawn {
    QString text;
    bool smooth;
  };
  mutable std::vector<Drawn> drawn;
  mutable QRect contents;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_CheckBox)
      drawn.push_back({static_cast<const QStyleOptionButton*>(option)->text,
                       painter->testRenderHint(QPainter::SmoothPixmapTransform)});
    QProxyStyle::drawControl(element, option, painter, widget);
  }
  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
    const QRect rect = QProxyStyle::subElementRect(element, option, widget);
    if (element == SE_CheckBoxContents) contents = rect;
    return rect;
  }
};

class KestoCheckBoxBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }
};

TEST_F(KestoCheckBoxBaseTest, LaysOutByTheWidgetRectangleAndStartsWithoutElision) {
  KestoCheckBoxBase box;
  EXPECT_TRUE(box.testAttribute(Qt::WA_LayoutUsesWidgetRect));
  EXPECT_FALSE(box.isElideTextEnabled());
  QSignalSpy spy(&box, &KestoCheckBoxBase::elideTextEnabledChanged);
  ASSERT_TRUE(box.setProperty("elideTextEnabled", true));
  ASSERT_TRUE(box.setProperty("elideTextEnabled", true));
  EXPECT_TRUE(box.isElideTextEnabled());
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(KestoCheckBoxBaseTest, DisabledCheckBoxLetsClicksReachTheWidgetBeneath) {
  VelmWidgetsTest::PressRecordingWindow window;
  auto* box = new KestoCheckBoxBase(&window);
  box->setText(QStringLiteral("Option"));
  box->setGeometry(20, 20, 120, 30);
  box->setEnabled(false);
  window.ClickThroughWindow(box);
  EXPECT_EQ(window.presses, 1);
  EXPECT_FALSE(box->isChecked());

  box->setEnabled(true);
  window.ClickThroughWindow(box);
  EXPECT_EQ(window.presses, 1);
  EXPECT_TRUE(box->isChecked());
}

TEST_F(KestoCheckBoxBaseTest, SettingTheStateSilentlyEmitsNothingAndRestoresBlocking) {
  KestoCheckBoxBase box;
  box.setTristate(true);
  QSignalSpy stateChanged(&box, &QCheckBox::stateChanged);
  QSignalSpy toggled(&box, &QCheckBox::toggled);
  for (Qt::CheckState state : {Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked}) {
    box.setCheckStateAndBlockSignals(state);
    EXPECT_EQ(box.checkState(), state);
  }
  EXPECT_EQ(stateChanged.count(), 0);
  EXPECT_EQ(toggled.count(), 0);
  EXPECT_FALSE(box.signalsBlocked());
  box.setChecked(true);
  EXPECT_EQ(toggled.count(), 1);

  box.blockSignals(true);
  box.setCheckStateAndBlockSignals(Qt::Unchecked);
  EXPECT_TRUE(box.signalsBlocked());
}

TEST_F(KestoCheckBoxBaseTest, ElisionFitsTheTextToTheContentsRectangle) {
  const struct {
    bool elide;
    const char* text;
    int width;
    bool elided;
  } cases[] = {
      {false, "A rather long check box text that cannot fit", 90, false},
      {true, "A rather long check box text that cannot fit", 90, true},
      {true, "Short", 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " elide " << c.elide);
    RecordingStyle style;
    KestoCheckBoxBase box;
    box.setStyle(&style);
    box.setText(QString::fromUtf8(c.text));
    box.setElideTextEnabled(c.elide);
    box.resize(c.width, 24);
    (void)RenderWidget(box);
    ASSERT_EQ(style.drawn.size(), 1u);
    const QString drawn = style.drawn[0].text;
    if (!c.elided) {
      EXPECT_EQ(drawn, QString::fromUtf8(c.text));
      continue;
    }
    EXPECT_TRUE(style.drawn[0].smooth);
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_LE(box.fontMetrics().horizontalAdvance(drawn), style.contents.width());
    EXPECT_FALSE(style.contents.isEmpty());
    EXPECT_EQ(box.text(), QString::fromUtf8(c.text));  // the widget keeps its whole text
  }
}

TEST_F(KestoCheckBoxBaseTest, MinimumHeightIsOneAndAHalfFontHeights) {
  for (int pointSize : {8, 11, 18}) {
    SCOPED_TRACE(pointSize);
    KestoCheckBoxBase box;
    box.setText(QStringLiteral("Option"));
    QFont font = box.font();
    font.setPointSize(pointSize);
    box.setFont(font);
    const int fontHeight = box.fontMetrics().height();
    const QSize base = box.QCheckBox::minimumSizeHint();
    EXPECT_EQ(box.minimumSizeHint().height(), qMax(base.height(), fontHeight + (fontHeight + 1) / 2));
    EXPECT_EQ(box.minimumSizeHint().width(), box.QCheckBox::minimumSizeHint().width());
  }
}

}  // namespace
}  // namespace kesto_check_box_base_tests
