#include "KestoIconPalette.h"

#include <QImage>
#include <QLocale>
#include <QPixmapCache>

namespace {

// The colour the tintings choose for this mode and state, or null.
const QColor* ChosenColor(KestoIconPalette::IconTintings tintings, QIcon::Mode mode, QIcon::State state,
                          const QColor& color, const QColor& alternateColor) {
  if (tintings == KestoIconPalette::IconTintings(KestoIconPalette::NoIconTinting)) return nullptr;
  const int m = static_cast<int>(mode);
  if (m < QIcon::Normal || m > QIcon::Selected) return nullptr;
  unsigned first = 0;
  unsigned second = 0;
  if (state == QIcon::On) {
    first = 0x100u << m;
    second = 0x10000u << m;
  } else if (state == QIcon::Off) {
    first = 0x1000u << m;
    second = 0x100000u << m;
  } else {
    return nullptr;
  }
  const unsigned bits = static_cast<unsigned>(tintings.toInt());
  if (bits & first) return &color;
  if (bits & second) return &alternateColor;
  return nullptr;
}

QString RatioText(double ratio) { return QString::number(ratio, 'g', QLocale::FloatingPointShortest); }

}  // namespace

QPixmap KestoIconPalette::tintPixmap(const QIcon& icon, const QSize& size, double devicePixelRatio,
                                     QIcon::Mode mode, QIcon::State state, IconTintings tintings,
                                     const QColor& color, const QColor& alternateColor) const {
  QPixmap pixmap;
  const QColor* tint = ChosenColor(tintings, mode, state, color, alternateColor);
  if (tint == nullptr) {
    const QString key = cacheKey(icon, size, devicePixelRatio, mode, state);
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    pixmap = icon.pixmap(size, devicePixelRatio, mode, state);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
  }
  const QString key = cacheKey(icon, size, devicePixelRatio, mode, state, *tint);
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  QImage image = icon.pixmap(size, devicePixelRatio, mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb rgb = tint->rgb();
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), qAlpha(line[x]));
  }
  pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

QString KestoIconPalette::cacheKey(const QIcon& icon, const QSize& size, double devicePixelRatio,
                                   QIcon::Mode mode, QIcon::State state) const {
  return QStringLiteral("%1-%2-%3-%4-%5-%6")
      .arg(icon.cacheKey())
      .arg(size.width())
      .arg(size.height())
      .arg(RatioText(devicePixelRatio))
      .arg(int(mode))
      .arg(int(state));
}

QString KestoIconPalette::cacheKey(const QIcon& icon, const QSize& size, double devicePixelRatio,
                                   QIcon::Mode mode, QIcon::State state, const QColor& color) const {
  return cacheKey(icon, size, devicePixelRatio, mode, state) +
         QStringLiteral("-%1-%2-%3").arg(color.red()).arg(color.green()).arg(color.blue());
}
