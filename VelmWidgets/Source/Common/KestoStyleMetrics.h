/*
 * Default padding, spacing, size and radius values for the theme's controls, held as plainly
 * initialised fields.
 */
#pragma once
// The theme's fixed control metrics. Margins are (left, top, right, bottom).
#include <QMargins>

struct KestoStyleMetrics {
  QMargins comboBoxPadding{4, 4, 4, 4};
  double comboBoxSpacing = 1.0;
  int checkboxOuterSize = 12;
  int checkboxInnerSize = 4;
  int checkboxOuterBorderSize = 1;
  int paneRadius = 5;
  int paneLineWidth = 1;
  // The slider's handle of 12, which grows to 16 while active, fits within its thickness of 22, as
  // does the groove of 4.
  int sliderThickness = 22;
  int sliderGrooveThickness = 4;
  int sliderHandleSize = 12;
  int sliderActiveHandleSize = 16;
  int scrollBarHitSize = 8;
  int scrollBarVisualSize = 8;
  int progressBarSize = 8;
  double tabButtonCornerRadius = 5.0;
  QMargins buttonPadding{4, 4, 4, 4};
  double buttonSpacing = 1.0;
  double toolButtonIconBackgroundRadius = 3.0;
  QMargins toolButtonPadding{0, 0, 0, 0};
  int toolButtonSpacing = 1;
  int lineEditRadius = 3;
  QMargins viewItemPadding{0, 2, 0, 2};
  int viewItemSpacing = 4;
  int viewItemIndent = 10;
  int viewItemDropLineWidth = 1;
  QMargins tabBarPadding{4, 4, 4, 4};
  double tabBarRadius = 5.0;
  double tabBarSpacing = 1.0;
  QMargins spinBoxPadding{4, 4, 4, 4};
  double spinBoxSpacing = 1.0;
};
