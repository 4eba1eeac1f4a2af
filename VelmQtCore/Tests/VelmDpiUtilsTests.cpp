/*
 * Tests VelmDpiUtils on three fronts: decisions computed from a ratio and a screen count, the
 * values it reports under the test application, and the high-DPI flag reached through `impl()`. It
 * also tests how `configureDpiForMonitors` sets the font DPI environment variable.
 */
#include "VelmDpiUtils.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "QtTestApp.h"

namespace {

// `truncatedRatio` drops the fraction and never goes below 1, so 2.25 gives 2 and 0.5 or 0.0 give
// 1. `ratioF` also raises values below 1 to 1. In this table, smoothing is wanted except for ratio
// 1 or 2 on one screen. Ratio 1 on two screens does want it.
TEST(VelmDpiUtils, DecisionsForRatiosAndScreens) {
  struct Case {
    double ratio;
    int screens;
    int truncated;
    float ratioF;
    bool smooth;
  } cases[] = {
      {1.0, 1, 1, 1.0f, false}, {1.5, 1, 1, 1.5f, true},  {2.0, 1, 2, 2.0f, false}, {3.0, 1, 3, 3.0f, true},
      {1.0, 2, 1, 1.0f, true},  {0.5, 1, 1, 1.0f, false}, {0.0, 1, 1, 1.0f, false}, {2.25, 1, 2, 2.25f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VelmDpiUtils::truncatedRatio(c.ratio), c.truncated) << c.ratio;
    EXPECT_FLOAT_EQ(VelmDpiUtils::ratioF(c.ratio), c.ratioF) << c.ratio;
    EXPECT_EQ(VelmDpiUtils::wantsSmoothPixmaps(c.ratio, c.screens), c.smooth) << c.ratio << " " << c.screens;
  }
}

TEST(VelmDpiUtils, OffscreenApplicationHasRatioOneAndOneScreen) {
  // Makes sure the shared test application exists before any screen query.
  VelmQtTest::App();
  EXPECT_EQ(VelmDpiUtils::devicePixelRatio(), 1);
  EXPECT_FLOAT_EQ(VelmDpiUtils::devicePixelRatioF(), 1.0f);
  EXPECT_FLOAT_EQ(VelmDpiUtils::fractionalScalingDiff(), 0.0f);
  EXPECT_FALSE(VelmDpiUtils::isAtLeast2x());
  EXPECT_FALSE(VelmDpiUtils::isAtLeast3x());
  EXPECT_FALSE(VelmDpiUtils::hasMultipleMonitors());
  EXPECT_FALSE(VelmDpiUtils::canUseHighDpiImages());
  EXPECT_EQ(VelmDpiUtils::scaleFontPointSize(13), 13);

  QImage image(4, 4, QImage::Format_ARGB32);
  QPainter painter(&image);
  // The hint is cleared first, so the check below shows that configuring at ratio 1 does not turn
  // smoothing on.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  VelmDpiUtils::configureQPainterForDpi(&painter);
  EXPECT_FALSE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
  VelmDpiUtils::configureQPainterForDpi(nullptr);
}

TEST(VelmDpiUtils, HighDpiFlag) {
  // The flag starts false in this process and follows each `setHighDpiEnabled` call.
  EXPECT_FALSE(*VelmDpiUtils::impl());
  VelmDpiUtils::setHighDpiEnabled(true);
  EXPECT_TRUE(*VelmDpiUtils::impl());
  VelmDpiUtils::setHighDpiEnabled(false);
  EXPECT_FALSE(*VelmDpiUtils::impl());
}

TEST(VelmDpiUtils, FontDpiIsAPointToAPixelUnlessTheUserSetOne) {
  // The variable is saved so it can be restored at the end, since the calls below change the
  // process environment for later tests.
  const QByteArray saved = qgetenv(VelmDpiUtils::kFontDpiVariable);
  const bool wasSet = qEnvironmentVariableIsSet(VelmDpiUtils::kFontDpiVariable);
  struct Case {
    const char* before;  // nullptr: unset
    const char* after;
  };
  // An unset variable becomes 72, one point to one pixel. A value the user set (110 or 72) is left
  // unchanged.
  for (const Case& c : {Case{nullptr, "72"}, Case{"110", "110"}, Case{"72", "72"}}) {
    if (c.before)
      qputenv(VelmDpiUtils::kFontDpiVariable, c.before);
    else
      qunsetenv(VelmDpiUtils::kFontDpiVariable);
    VelmDpiUtils::configureDpiForMonitors(false);
    EXPECT_EQ(qgetenv(VelmDpiUtils::kFontDpiVariable), QByteArray(c.after)) << (c.before ? c.before : "unset");
  }
  if (wasSet)
    qputenv(VelmDpiUtils::kFontDpiVariable, saved);
  else
    qunsetenv(VelmDpiUtils::kFontDpiVariable);
}

}  // namespace
