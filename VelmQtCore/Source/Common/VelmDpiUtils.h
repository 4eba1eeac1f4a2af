#pragma once
// Device-pixel-ratio decisions for painting, and the high-DPI switch that the application
// sets before its application object exists. "Ratio" is the application's device pixel
// ratio (QGuiApplication::devicePixelRatio; 1 without an application).
#include "VelmCore/VelmCoreExport.h"

class QPainter;

class VELM_EXPORT VelmDpiUtils {
 public:
  VelmDpiUtils() = delete;

  // The ratio truncated; 1 when that is 0 or less.
  static int devicePixelRatio();
  // The ratio, at least 1.
  static float devicePixelRatioF();
  // The ratio minus its whole part.
  static float fractionalScalingDiff();
  static bool isAtLeast2x();
  static bool isAtLeast3x();
  static bool hasMultipleMonitors();
  static bool canUseHighDpiImages();
  static int scaleFontPointSize(int pointSize);
  // Smooth pixmap transformation for fractional ratios, ratios of 3 and more, or more than
  // one screen. A null painter is ignored.
  static void configureQPainterForDpi(QPainter* painter);
  static void setHighDpiEnabled(bool enabled);
  // Sets the application attribute that enables or disables high-DPI scaling from the
  // stored flag, and the font DPI (kFontDpi in kFontDpiVariable unless already set); the
  // argument has no effect. Called before the application object exists.
  static void configureDpiForMonitors(bool unused);
  static constexpr const char* kFontDpiVariable = "QT_FONT_DPI";
  static constexpr int kFontDpi = 72;
  static bool* impl();

  // The decisions above for a given ratio and screen count.
  static int truncatedRatio(double ratio);
  static float ratioF(double ratio);
  static bool wantsSmoothPixmaps(double ratio, int screenCount);
};
