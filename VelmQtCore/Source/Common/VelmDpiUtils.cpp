#include "VelmDpiUtils.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace {

bool gHighDpiEnabled = false;

double CurrentRatio() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? qApp->devicePixelRatio() : 1.0;
}

int ScreenCount() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
             ? static_cast<int>(QGuiApplication::screens().size())
             : 0;
}

}  // namespace

int VelmDpiUtils::truncatedRatio(double ratio) {
  const int whole = static_cast<int>(ratio);
  return whole <= 0 ? 1 : whole;
}

float VelmDpiUtils::ratioF(double ratio) { return std::max(1.0f, static_cast<float>(ratio)); }

bool VelmDpiUtils::wantsSmoothPixmaps(double ratio, int screenCount) {
  return ratioF(ratio) != static_cast<float>(truncatedRatio(ratio)) || truncatedRatio(ratio) > 2 || screenCount > 1;
}

int VelmDpiUtils::devicePixelRatio() { return truncatedRatio(CurrentRatio()); }

float VelmDpiUtils::devicePixelRatioF() { return ratioF(CurrentRatio()); }

float VelmDpiUtils::fractionalScalingDiff() {
  const double ratio = CurrentRatio();
  return static_cast<float>(ratio - static_cast<int>(ratio));
}

bool VelmDpiUtils::isAtLeast2x() { return static_cast<int>(CurrentRatio()) > 1; }

bool VelmDpiUtils::isAtLeast3x() { return static_cast<int>(CurrentRatio()) > 2; }

bool VelmDpiUtils::hasMultipleMonitors() { return ScreenCount() > 1; }

bool VelmDpiUtils::canUseHighDpiImages() { return hasMultipleMonitors() || devicePixelRatioF() > 1.0f; }

int VelmDpiUtils::scaleFontPointSize(int pointSize) { return pointSize; }

void VelmDpiUtils::configureQPainterForDpi(QPainter* painter) {
  if (painter == nullptr) return;
  if (wantsSmoothPixmaps(CurrentRatio(), ScreenCount())) painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void VelmDpiUtils::setHighDpiEnabled(bool enabled) { gHighDpiEnabled = enabled; }

void VelmDpiUtils::configureDpiForMonitors(bool) {
  // The style's point sizes are laid out at 72 dots per inch, a point to a pixel; X servers
  // report 96, which draws every text a third larger than the fixed sizes around it leave
  // room for. A font DPI the user set stays.
  if (!qEnvironmentVariableIsSet(kFontDpiVariable)) qputenv(kFontDpiVariable, QByteArray::number(kFontDpi));
  // Qt 6 always scales; the attributes remain for the application's choice to be recorded.
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  if (gHighDpiEnabled)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
  else
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
  QT_WARNING_POP
}

bool* VelmDpiUtils::impl() { return &gHighDpiEnabled; }
