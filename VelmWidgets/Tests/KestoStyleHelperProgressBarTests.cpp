// The progress-bar painter: groove and contents geometry for tables of values, the eased
// sweep of busy bars on the style's animation clock, and the state colours, with no label.
#include "KestoStyleHelperProgressBar.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QProgressBar>
#include <QStyleOption>

#include "KestoStyle.h"
#include "StylePainterTestSupport.h"

namespace {

using namespace VelmWidgetsTest;

QStyleOptionProgressBar Bar(int minimum, int maximum, int progress, QStyle::State state = QStyle::State_Enabled) {
  QStyleOptionProgressBar option;
  option.rect = QRect(0, 0, 200, 20);
  option.minimum = minimum;
  option.maximum = maximum;
  option.progress = progress;
  option.state = state | QStyle::State_Horizontal;
  option.text = QStringLiteral("50%");
  option.textVisible = true;
  return option;
}

class KestoStyleHelperProgressBarTest : public ThemedTest {};

TEST_F(KestoStyleHelperProgressBarTest, GrooveIsAThinCentredBand) {
  KestoStyle style;
  QStyleOptionProgressBar option = Bar(0, 100, 50);
  EXPECT_EQ(style.subElementRect(QStyle::SE_ProgressBarGroove, &option), QRect(0, 6, 200, 8));
  option.rect = QRect(10, 0, 100, 4);  // thinner than the bar: the whole height
  EXPECT_EQ(style.subElementRect(QStyle::SE_ProgressBarGroove, &option), QRect(10, 0, 100, 4));
  EXPECT_TRUE(style.subElementRect(QStyle::SE_ProgressBarLabel, &option).isEmpty());
}

TEST_F(KestoStyleHelperProgressBarTest, ContentsFollowTheProgress) {
  KestoStyle style;
  const struct {
    int minimum, maximum, progress;
    QRect expected;
  } cases[] = {
      {0, 100, 50, QRect(0, 6, 100, 8)},
      {0, 100, 100, QRect(0, 6, 200, 8)},
      {0, 100, 25, QRect(0, 6, 50, 8)},
      {-100, 100, 0, QRect(0, 6, 100, 8)},
      {0, 100, 0, QRect(0, 6, 0, 8)},      // at the minimum: nothing to fill
      {0, 100, -5, QRect()},               // below the minimum
      {0, 100, 150, QRect(0, 6, 200, 8)},  // past the maximum: never beyond the groove
  };
  for (const auto& c : cases) {
    const QStyleOptionProgressBar option = Bar(c.minimum, c.maximum, c.progress);
    const QRect contents = style.subElementRect(QStyle::SE_ProgressBarContents, &option);
    EXPECT_EQ(contents, c.expected) << c.minimum << ".." << c.maximum << " at " << c.progress;
  }
}

TEST_F(KestoStyleHelperProgressBarTest, BusySweepGrowsThenShrinks) {
  KestoStyle style;
  const KestoStyleHelperProgressBar helper(&style, style.theme());
  const QRect groove(0, 6, 200, 8);
  EXPECT_EQ(helper.busyContentsRect(groove, 0).right(), 0);
  EXPECT_EQ(helper.busyContentsRect(groove, 500).right(), 100);  // growing from the left
  EXPECT_EQ(helper.busyContentsRect(groove, 500).left(), 0);
  EXPECT_EQ(helper.busyContentsRect(groove, 1000).left(), 0);
  EXPECT_EQ(helper.busyContentsRect(groove, 1000).right(), 199);
  EXPECT_EQ(helper.busyContentsRect(groove, 1500).left(), 100);  // shrinking toward the right
  EXPECT_EQ(helper.busyContentsRect(groove, 1500).right(), 199);
  EXPECT_EQ(helper.busyContentsRect(groove, 2500), helper.busyContentsRect(groove, 500));  // one sweep is 2000 ms
  // Eased: a quarter into the growth covers less than a quarter of the width.
  EXPECT_LT(helper.busyContentsRect(groove, 250).right(), 50);
}

TEST_F(KestoStyleHelperProgressBarTest, BusyBarAsksTheAnimationClock) {
  KestoStyle style;
  QProgressBar busy;
  QProgressBar determinate;
  const QStyleOptionProgressBar busyOption = Bar(0, 0, 0);
  const QStyleOptionProgressBar determinateOption = Bar(0, 100, 10);
  style.subElementRect(QStyle::SE_ProgressBarContents, &determinateOption, &determinate);
  EXPECT_EQ(style.animatedWidgetCount(), 0);
  // The first request registers the bar at time 0: the sweep starts at the left edge.
  const QRect first = style.subElementRect(QStyle::SE_ProgressBarContents, &busyOption, &busy);
  EXPECT_EQ(first.left(), 0);
  EXPECT_EQ(first.right(), 0);
  EXPECT_EQ(style.animatedWidgetCount(), 1);
}

TEST_F(KestoStyleHelperProgressBarTest, DrawsGrooveAndContentsInStateColours) {
  KestoStyle style;
  const struct {
    int progress;
    QStyle::State state;
    KestoPalette::PaletteGroup group;
  } cases[] = {
      {50, QStyle::State_Enabled, KestoPalette::Normal},
      {50, QStyle::State_None, KestoPalette::Disabled},
      {-5, QStyle::State_Enabled, KestoPalette::Normal},  // below the minimum: the groove only
  };
  for (const auto& c : cases) {
    const QStyleOptionProgressBar option = Bar(0, 100, c.progress, c.state);
    QImage image = Canvas(200, 20);
    {
      QPainter painter(&image);
      style.drawControl(QStyle::CE_ProgressBar, &option, &painter);
    }
    const QColor groove = ThemeColor(c.group, KestoPalette::ProgressBarGroove);
    const QColor contents = ThemeColor(c.group, KestoPalette::ProgressBarContents);
    ASSERT_NE(groove, contents);
    EXPECT_TRUE(ColorAt(image, 50, 10, c.progress > 0 ? contents : groove)) << c.progress << " " << int(c.state);
    EXPECT_TRUE(ColorAt(image, 150, 10, groove)) << c.progress << " " << int(c.state);
    // A thin rounded band: nothing above or below it, the corners clear, no label.
    EXPECT_EQ(PaintedBounds(image), QRect(0, 6, 200, 8));
    EXPECT_FALSE(Painted(image, 0, 6));
  }
}

TEST_F(KestoStyleHelperProgressBarTest, LabelIsNeverDrawn) {
  KestoStyle style;
  const QStyleOptionProgressBar option = Bar(0, 100, 50);
  QImage image = Canvas(200, 20);
  {
    QPainter painter(&image);
    style.drawControl(QStyle::CE_ProgressBarLabel, &option, &painter);
  }
  EXPECT_TRUE(PaintedBounds(image).isNull());
}

}  // namespace
