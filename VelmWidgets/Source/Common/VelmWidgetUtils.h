#pragma once
// Helpers shared by the widgets, the style, the application and the toolbox: images, pixmaps
// and icons with their double-resolution variants, recoloured icons, window activation and
// centring, screen descriptions, the standard brush sizes, the native window operations,
// web pages opened (or their address shown) and the application icon as an image. GUI
// thread only.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStyle>
#include <QWidget>

#include <functional>

#include "VelmCore/VelmCoreExport.h"

class QScreen;
class QUrl;

class VELM_EXPORT VelmWidgetUtils {
 public:
  VelmWidgetUtils() = delete;

  // 1-10 by 1, 15-50 by 5, 60-100 by 10, 125-200 by 25, 250-400 by 50, 500-2500 by 100.
  static const QList<int> kStandardBrushSizeValues;

  // True when the ancestor is one of the widget's QObject parents (the widget itself is not).
  static bool isAncestorWidget(const QWidget* widget, const QWidget* ancestor);
  // Ends the process with a segmentation fault, for exercising crash reporting.
  [[noreturn]] static void testCrashReport();

  // Native window operations, each on the window of a native id from QWidget::winId().
  // Linux has no window server API for them: child windows become transient children, the
  // level is kept on the window and any level above 0 keeps it on top; the title-bar colour
  // and the full-screen collection behaviour have no equivalent and do nothing.
  static void objcAddChildWindowToWindow(WId parent, WId child);
  static void objcRemoveChildWindow(WId parent, WId child);
  static int objcLevel(WId window);
  static void objcSetLevel(WId window, int level);
  static void objcSetTitleBarColor(WId window, const QColor& color);
  static void objcSetCollectionBehaviorFullScreenPrimary(WId window);

  // The path with every ".png" replaced by "@2x.png".
  static QString doubleResolutionPath(const QString& path);
  // The screen description for a name, a logical size and a device pixel ratio.
  static QString screenInfo(const QString& name, const QSize& size, qreal devicePixelRatio);
};

// Images and icons. High-DPI decisions come from VelmDpiUtils::canUseHighDpiImages().
// The "@2x.png" variant when high-DPI images can be used and it exists, else the path itself.
VELM_EXPORT QImage VelmWidgetsLoadImage(const QString& path);
// The "@2x.png" variant whenever high-DPI images can be used, whether it exists or not.
VELM_EXPORT QPixmap VelmWidgetsLoadPixmap(const QString& path);
// 2 when high-DPI images can be used, else VelmDpiUtils::devicePixelRatio().
VELM_EXPORT int VelmWidgetsGetDevicePixelRatio();
// Every pixel in the colour with the alpha of the image's pixel.
VELM_EXPORT QPixmap VelmWidgetsGenerateColorPixmap(const QImage& image, const QColor& color);
VELM_EXPORT QIcon VelmWidgetsLoadIcon(const QString& path);
// Normal/off from path, normal/on from onPath, disabled/off and disabled/on from path.
VELM_EXPORT QIcon VelmWidgetsLoadIcon(const QString& path, const QString& onPath);
// Normal/off recoloured; selected/off recoloured when the selected colour is valid.
VELM_EXPORT QIcon VelmWidgetsLoadIcon(const QString& path, const QColor& color, const QColor& selectedColor);
// As above, plus disabled/off when the disabled colour is valid.
VELM_EXPORT QIcon VelmWidgetsLoadIcon(const QString& path, const QColor& color, const QColor& selectedColor,
                                      const QColor& disabledColor);
// Normal/off as loaded; selected/off recoloured when the selected colour is valid.
VELM_EXPORT QIcon VelmWidgetsLoadSelectableIcon(const QString& path, const QColor& selectedColor);
// Every normal/off size of the icon recoloured.
VELM_EXPORT QIcon VelmWidgetsGenerateColorIcon(const QIcon& icon, const QColor& color);
// Makes the selected/off pixmaps the normal/off ones, so that selection keeps the look.
VELM_EXPORT void VelmWidgetsGenerateIconSelectedPixmaps(QIcon& icon);

// Windows and widgets.
// Activates, raises and makes active the widget's window, only while the application is active.
VELM_EXPORT void VelmWidgetsActivateWindow(QWidget* widget);
// Centres the widget, at its size, on the parent's rectangle in global coordinates.
VELM_EXPORT void VelmWidgetsCenterOnParent(QWidget* widget, QWidget* parent);
VELM_EXPORT void VelmWidgetsSetHasBorderInFullScreen(QWidget* widget, bool hasBorder);
// "<name without spaces, slashes and dots>-<width>x<height>@<ratio>x", or "Undefined".
VELM_EXPORT QString VelmWidgetsScreenInfo(const QScreen* screen);
// The screen of the widget's window, or the primary screen.
VELM_EXPORT QString VelmWidgetsScreenInfo(const QWidget* widget);
// The names of the state flags whose bits are all set, joined by ",".
VELM_EXPORT QString VelmWidgetsDumpStyleState(QStyle::State state);
// Opens an http or https address with a host in the desktop's browser (the opener below);
// false, opening nothing, for any other address.
VELM_EXPORT bool VelmWidgetsOpenWebLink(const QString& link);
// As VelmWidgetsOpenWebLink; where no browser takes the page, logs it and shows a modal box
// over the parent's window (the screen without a parent) titled title (empty: the parent
// window's title) with text (empty: "No web browser could be opened. The page is at this
// address:") and the address as plain text to select and copy. False when no browser took it.
VELM_EXPORT bool VelmWidgetsOpenWebPage(const QString& link, QWidget* parent, const QString& title,
                                        const QString& text = QString());
// What hands a web address to the browser, true when one took it: QDesktopServices::openUrl,
// or the given function (tests, and a machine without a browser); an empty one restores it.
VELM_EXPORT void VelmWidgetsSetWebBrowser(std::function<bool(const QUrl&)> opener);
// The file's whole text (UTF-8), or an empty string when it cannot be read.
VELM_EXPORT QString VelmWidgetsGetString(const QString& path);
// The application icon, size x ratio pixels square (ratio -1: VelmWidgetsGetDevicePixelRatio()),
// with the device pixel ratio of VelmWidgetsGetDevicePixelRatio(). Null for a size or ratio
// that is not positive.
VELM_EXPORT QImage VelmWidgetsGetAppIconAsImage(int size, int ratio = -1);
