// Fixed theme constants and style-sheet forms.
#include "VelmTheme.h"

#include <gtest/gtest.h>

namespace {

TEST(VelmTheme, StyleSheetForms) {
  // QMargins takes left, top, right, bottom, and the string lists them as top, right, bottom,
  // left, so (1,2,3,4) becomes "2 3 4 1".
  EXPECT_EQ(VelmTheme::toString(QMargins(1, 2, 3, 4)), "2 3 4 1");
  EXPECT_EQ(VelmTheme::toString(QColor(1, 2, 3, 4)), "rgba(1,2,3,4)");
  // A colour built without alpha is written with alpha 255.
  EXPECT_EQ(VelmTheme::toString(QColor(255, 0, 10)), "rgba(255,0,10,255)");
}

TEST(VelmTheme, Constants) {
  EXPECT_EQ(VelmTheme::BUTTON_BACKGROUND_COLOR, QColor(80, 80, 80));
  EXPECT_EQ(VelmTheme::CURVES_GRID_PEN_COLOR, QColor(30, 30, 30, 128));
  EXPECT_EQ(VelmTheme::CURVES_COMPOSITE_PEN_COLOR, QColor(Qt::white));
  EXPECT_DOUBLE_EQ(VelmTheme::DISABLED_OPACITY, 0.75);
  EXPECT_DOUBLE_EQ(VelmTheme::CURVES_PEN_WIDTH, 1.25);
}

}  // namespace
