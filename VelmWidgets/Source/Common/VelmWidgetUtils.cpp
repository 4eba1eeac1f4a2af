/*
 * Loads images with their double-resolution variants and recolours them through an alpha mask,
 * then builds icons whose modes and states come from those pixmaps. Window helpers activate, raise
 * and centre widgets. Screen and style-state helpers turn Qt objects into short description
 * strings. A web link must pass a scheme and host check before it reaches a replaceable opener.
 * That opener is QDesktopServices by default, and when no browser takes the page a message box
 * shows the address. The brush size list is built once during static initialisation from fixed
 * runs.
 */
#include "VelmWidgetUtils.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMetaEnum>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QUrl>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <utility>

#include "KestoMessageBox.h"
#include "KestoModalDialog.h"
#include "VelmCore/VelmLog.h"
#include "VelmDpiUtils.h"

namespace {

// Expands each run into first, first+step, and so on, up to last inclusive. For example, {15, 50,
// 5} yields 15, 20, ..., 50, which is eight values. The runs do not overlap and rise in order, so
// the list is strictly increasing: 10+8+5+4+4+21 = 52 sizes.
QList<int> StandardBrushSizes() {
  struct Run {
    int first, last, step;
  };
  static constexpr Run kRuns[] = {{1, 10, 1}, {15, 50, 5}, {60, 100, 10}, {125, 200, 25}, {250, 400, 50},
                                  {500, 2500, 100}};
  QList<int> sizes;
  for (const Run& run : kRuns)
    for (int size = run.first; size <= run.last; size += run.step) sizes.append(size);
  return sizes;
}

qreal MaskPixelRatio() {
  // The ratio given to the mask images in VelmWidgetsGenerateColorPixmap. It is 2 whenever
  // high-DPI images are in use, else the device ratio as a qreal.
  return VelmDpiUtils::canUseHighDpiImages() ? 2.0 : static_cast<qreal>(VelmDpiUtils::devicePixelRatio());
}

QImage RecolouredImage(const QImage& image, const QColor& color) {
  // Goes through a pixmap and back, so the result keeps the source image's device pixel ratio.
  return VelmWidgetsGenerateColorPixmap(image, color).toImage();
}

}  // namespace

const QList<int> VelmWidgetUtils::kStandardBrushSizeValues = StandardBrushSizes();

// ---- Images and icons ----------------------------------------------------------------------

QString VelmWidgetUtils::doubleResolutionPath(const QString& path) {
  // The replacement is case-sensitive, so "a.PNG" is returned unchanged and no variant is looked
  // up for it.
  return QString(path).replace(QStringLiteral(".png"), QStringLiteral("@2x.png"), Qt::CaseSensitive);
}

QImage VelmWidgetsLoadImage(const QString& path) {
  QString chosen = path;
  // Falls back to the given path when the double-resolution file is absent.
  if (VelmDpiUtils::canUseHighDpiImages()) {
    const QString candidate = VelmWidgetUtils::doubleResolutionPath(path);
    if (QFileInfo::exists(candidate)) chosen = candidate;
  }
  return QImage(chosen);
}

QPixmap VelmWidgetsLoadPixmap(const QString& path) {
  // Loads the variant without checking it exists; QPixmap gives a null pixmap when the file is
  // missing.
  return QPixmap(VelmDpiUtils::canUseHighDpiImages() ? VelmWidgetUtils::doubleResolutionPath(path) : path);
}

int VelmWidgetsGetDevicePixelRatio() {
  // Integer form of the same choice MaskPixelRatio makes; the application icon uses it for its
  // pixel count and its ratio.
  return VelmDpiUtils::canUseHighDpiImages() ? 2 : VelmDpiUtils::devicePixelRatio();
}

QPixmap VelmWidgetsGenerateColorPixmap(const QImage& image, const QColor& color) {
  // A null source gives a null pixmap rather than a solid block of colour.
  if (image.isNull()) return QPixmap();
  const qreal ratio = MaskPixelRatio();
  // Starts opaque black and as many pixels as the source, so the drawing below is pixel for pixel.
  QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
  mask.setDevicePixelRatio(ratio);
  mask.fill(Qt::black);
  QImage white(image.size(), QImage::Format_ARGB32_Premultiplied);
  white.setDevicePixelRatio(ratio);
  white.fill(Qt::white);
  {
    // Drawn pixel for pixel, whatever the ratios of the source and the mask.
    const QRectF whole(QPointF(0, 0), QSizeF(image.size()) / ratio);
    QPainter painter(&mask);
    // DestinationOut scales the black's alpha by one minus the source alpha. A source pixel of
    // alpha 0.25 leaves black at alpha 0.75.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.drawImage(whole, image);
    // DestinationAtop puts the opaque white under the remaining black. In the example, black at
    // 0.75 over white gives grey level 0.25 at full alpha.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationAtop);
    painter.drawImage(whole, white);
  }
  // The mask is now opaque grey whose level is the source's alpha.
  QImage colored(mask.size(), QImage::Format_ARGB32_Premultiplied);
  colored.fill(color);
  // The grey mask becomes the alpha channel, so each pixel gets the colour with its source pixel's
  // alpha.
  colored.setAlphaChannel(mask);
  // Takes the source's ratio, not the mask's, so the result draws at the source's logical size.
  colored.setDevicePixelRatio(image.devicePixelRatio());
  return QPixmap::fromImage(colored);
}

QIcon VelmWidgetsLoadIcon(const QString& path) {
  QIcon icon;
  // Only the normal/off pixmap is added; Qt derives the other modes from it.
  icon.addPixmap(QPixmap::fromImage(VelmWidgetsLoadImage(path)), QIcon::Normal, QIcon::Off);
  return icon;
}

QIcon VelmWidgetsLoadIcon(const QString& path, const QString& onPath) {
  // Both files are loaded once. The off image also serves both disabled states, so a disabled
  // checked icon shows the off image.
  const QPixmap off = QPixmap::fromImage(VelmWidgetsLoadImage(path));
  const QPixmap on = QPixmap::fromImage(VelmWidgetsLoadImage(onPath));
  QIcon icon;
  icon.addPixmap(off, QIcon::Normal, QIcon::Off);
  icon.addPixmap(on, QIcon::Normal, QIcon::On);
  icon.addPixmap(off, QIcon::Disabled, QIcon::Off);
  icon.addPixmap(off, QIcon::Disabled, QIcon::On);
  return icon;
}

QIcon VelmWidgetsLoadIcon(const QString& path, const QColor& color, const QColor& selectedColor) {
  // An invalid QColor means no disabled pixmap is added.
  return VelmWidgetsLoadIcon(path, color, selectedColor, QColor());
}

QIcon VelmWidgetsLoadIcon(const QString& path, const QColor& color, const QColor& selectedColor,
                          const QColor& disabledColor) {
  const QImage image = VelmWidgetsLoadImage(path);
  QIcon icon;
  icon.addPixmap(VelmWidgetsGenerateColorPixmap(image, color), QIcon::Normal, QIcon::Off);
  // An invalid colour adds nothing for its mode.
  if (selectedColor.isValid())
    icon.addPixmap(VelmWidgetsGenerateColorPixmap(image, selectedColor), QIcon::Selected, QIcon::Off);
  if (disabledColor.isValid())
    icon.addPixmap(VelmWidgetsGenerateColorPixmap(image, disabledColor), QIcon::Disabled, QIcon::Off);
  return icon;
}

QIcon VelmWidgetsLoadSelectableIcon(const QString& path, const QColor& selectedColor) {
  QIcon icon;
  icon.addPixmap(VelmWidgetsLoadPixmap(path), QIcon::Normal, QIcon::Off);
  if (selectedColor.isValid())
    icon.addPixmap(VelmWidgetsGenerateColorPixmap(VelmWidgetsLoadImage(path), selectedColor), QIcon::Selected,
                   QIcon::Off);
  return icon;
}

QIcon VelmWidgetsGenerateColorIcon(const QIcon& icon, const QColor& color) {
  QIcon colored;
  // Each listed normal/off size is rendered and recoloured. Other modes and states of the source
  // are dropped, and an icon with no listed sizes gives an empty icon.
  for (const QSize& size : icon.availableSizes(QIcon::Normal, QIcon::Off)) {
    const QImage image = icon.pixmap(size, QIcon::Normal, QIcon::Off).toImage();
    colored.addPixmap(QPixmap::fromImage(RecolouredImage(image, color)), QIcon::Normal, QIcon::Off);
  }
  return colored;
}

void VelmWidgetsGenerateIconSelectedPixmaps(QIcon& icon) {
  // Only normal/off sizes are copied; pixmaps for other modes and states stay as they were.
  for (const QSize& size : icon.availableSizes(QIcon::Normal, QIcon::Off))
    icon.addPixmap(icon.pixmap(size, QIcon::Normal, QIcon::Off), QIcon::Selected, QIcon::Off);
}

// ---- Windows and widgets ---------------------------------------------------------------------

void VelmWidgetsActivateWindow(QWidget* widget) {
  if (widget == nullptr || QGuiApplication::applicationState() != Qt::ApplicationActive) return;
  QWidget* window = widget->window();
  window->activateWindow();
  window->raise();
  // Its own windows shown over it (a message box left open) stay over it, as a window
  // manager keeps them; without one the raise alone would cover them.
  for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() && child->isVisible()) child->raise();
  }
  QApplication::setActiveWindow(window);
}

void VelmWidgetsCenterOnParent(QWidget* widget, QWidget* parent) {
  if (widget == nullptr || parent == nullptr) return;
  // Example: a 400x300 parent at global (100, 50) and a 200x100 widget give a top-left of (200,
  // 150).
  const QRect parentRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
  const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, widget->size(), parentRect);
  QPoint position = centred.topLeft();
  // A child widget moves in its parent's coordinates.
  if (!widget->isWindow() && widget->parentWidget() != nullptr)
    position = widget->parentWidget()->mapFromGlobal(position);
  widget->move(position);
}

bool VelmWidgetUtils::isAncestorWidget(const QWidget* widget, const QWidget* ancestor) {
  if (widget == nullptr || ancestor == nullptr) return false;
  // Walks QObject parents, not only widgets, starting at the parent and crossing window
  // boundaries.
  for (const QObject* object = widget->parent(); object != nullptr; object = object->parent())
    if (object == ancestor) return true;
  return false;
}

void VelmWidgetsSetHasBorderInFullScreen(QWidget*, bool) {}

QString VelmWidgetUtils::screenInfo(const QString& name, const QSize& size, qreal devicePixelRatio) {
  QString cleaned = name;
  // Example: name "Screen 1.0/A", logical size 1920x1080 and ratio 2 give
  // "Screen10A-1920x1080@2x"; a ratio of 1.25 prints as "1.25".
  cleaned.remove(QLatin1Char(' ')).remove(QLatin1Char('/')).remove(QLatin1Char('.'));
  return QStringLiteral("%1-%2x%3@%4x")
      .arg(cleaned)
      .arg(size.width())
      .arg(size.height())
      .arg(QString::number(devicePixelRatio, 'g', QLocale::FloatingPointShortest));
}

QString VelmWidgetsScreenInfo(const QScreen* screen) {
  // Also reached when no primary screen exists.
  if (screen == nullptr) return QStringLiteral("Undefined");
  return VelmWidgetUtils::screenInfo(screen->name(), screen->size(), screen->devicePixelRatio());
}

QString VelmWidgetsScreenInfo(const QWidget* widget) {
  const QScreen* screen = nullptr;
  if (widget != nullptr) {
    // The native handle exists only once the window has been created. Before that, and for a null
    // widget, the primary screen is described.
    const QWindow* window = widget->window()->windowHandle();
    if (window != nullptr) screen = window->screen();
  }
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return VelmWidgetsScreenInfo(screen);
}

QString VelmWidgetsDumpStyleState(QStyle::State state) {
  const QMetaEnum flags = QMetaEnum::fromType<QStyle::StateFlag>();
  const int bits = static_cast<int>(state.toInt());
  QStringList names;
  for (int i = 0; i < flags.keyCount(); ++i) {
    const int value = flags.value(i);
    // A zero-valued flag is listed only when no bit is set. Any other flag is listed only when all
    // of its bits are set. Names come in enum order, joined without spaces.
    if (value == 0 ? bits == 0 : (bits & value) == value) names.append(QString::fromLatin1(flags.key(i)));
  }
  return names.join(QLatin1Char(','));
}

namespace {

std::function<bool(const QUrl&)>& WebBrowser() {
  // Function-local static, created on first use and empty until VelmWidgetsSetWebBrowser stores a
  // function.
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

// The address when it is an http or https one with a host, else an empty URL.
QUrl WebAddress(const QString& link) {
  const QUrl url(link, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return QUrl();
  return url;
}

bool OpenInBrowser(const QUrl& url) {
  const std::function<bool(const QUrl&)>& opener = WebBrowser();
  // When an opener is set it replaces QDesktopServices entirely, and its result alone decides
  // success.
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

}  // namespace

bool VelmWidgetsOpenWebLink(const QString& link) {
  const QUrl url = WebAddress(link);
  // An empty URL from the check stops here, so nothing is opened or logged.
  return !url.isEmpty() && OpenInBrowser(url);
}

bool VelmWidgetsOpenWebPage(const QString& link, QWidget* parent, const QString& title, const QString& text) {
  const QUrl url = WebAddress(link);
  if (url.isEmpty()) {
    // A rejected address is logged and no box is shown.
    VelmLogUTF8("Not opening the address %s: only web addresses are opened.\n", link.toUtf8().constData());
    return false;
  }
  if (OpenInBrowser(url)) return true;
  // No web browser took the page: the user learns where it is, as text to copy.
  VelmLogUTF8("No web browser opened %s.\n", url.toString().toUtf8().constData());
  QWidget* window = parent ? parent->window() : nullptr;
  // An empty title with a parent takes the parent window's title; without a parent the empty title
  // stays.
  const QString boxTitle = title.isEmpty() && window ? window->windowTitle() : title;
  const QString boxText =
      text.isEmpty()
          ? QCoreApplication::translate("VelmWidgetUtils", "No web browser could be opened. The page is at this address:")
          : text;
  KestoModalDialog<KestoMessageBox> box(boxTitle, boxText, url.toString(), QMessageBox::Ok, parent, false);
  // Looks up QMessageBox's informative-text label by its object name. If it is not found, the box
  // still shows, just without the settings below.
  if (auto* address = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    // Plain text stops an address that contains markup characters from being read as rich text.
    address->setTextFormat(Qt::PlainText);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  box.exec();
  // Still false after the box, since no browser opened the page.
  return false;
}

// Moving in an empty function restores QDesktopServices::openUrl.
void VelmWidgetsSetWebBrowser(std::function<bool(const QUrl&)> opener) { WebBrowser() = std::move(opener); }

QString VelmWidgetsGetString(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives a null QString, while an empty file gives an empty one;
  // isEmpty() is true for both.
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

void VelmWidgetUtils::testCrashReport() {
  // The abort that follows ends the process even if a SIGSEGV handler returns, so the function
  // never returns.
  std::raise(SIGSEGV);
  std::abort();
}

QImage VelmWidgetsGetAppIconAsImage(int size, int ratio) {
  // -1 picks the current ratio; any other size or ratio that is not positive gives a null image.
  if (ratio == -1) ratio = VelmWidgetsGetDevicePixelRatio();
  if (size <= 0 || ratio <= 0) return QImage();
  // Example: size 32 with ratio 2 gives a 64x64 image.
  const int pixels = size * ratio;
  QImage image(pixels, pixels, QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  const QIcon icon = QGuiApplication::windowIcon();
  if (!icon.isNull()) {
    // Asked for at ratio 1, so the pixmap has the full pixel size rather than a logical one.
    const QPixmap pixmap = icon.pixmap(QSize(pixels, pixels), 1.0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Source mode copies the icon's pixels, transparency included, instead of blending them onto
    // the transparent fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(QRect(0, 0, pixels, pixels), pixmap, pixmap.rect());
  }
  // Set to the current ratio rather than the argument, so an explicit ratio of 3 still reports
  // VelmWidgetsGetDevicePixelRatio().
  image.setDevicePixelRatio(VelmWidgetsGetDevicePixelRatio());
  return image;
}
