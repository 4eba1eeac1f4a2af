#pragma once
// Recolours icons per icon mode and state, keeping each result in Qt's pixmap cache.
#include <QColor>
#include <QFlags>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoIconPalette {
 public:
  // For icon mode m (Normal 0, Disabled 1, Active 2, Selected 3): the first colour for
  // state On (0x100 << m) or Off (0x1000 << m); the second colour, when the first is not
  // chosen, for On (0x10000 << m) or Off (0x100000 << m).
  enum IconTinting : unsigned {
    NoIconTinting = 0xF0,  // the whole value: no tinting at all
    TintNormalOn = 0x100,
    TintDisabledOn = 0x200,
    TintActiveOn = 0x400,
    TintSelectedOn = 0x800,
    TintNormalOff = 0x1000,
    TintDisabledOff = 0x2000,
    TintActiveOff = 0x4000,
    TintSelectedOff = 0x8000,
    AlternateTintNormalOn = 0x10000,
    AlternateTintDisabledOn = 0x20000,
    AlternateTintActiveOn = 0x40000,
    AlternateTintSelectedOn = 0x80000,
    AlternateTintNormalOff = 0x100000,
    AlternateTintDisabledOff = 0x200000,
    AlternateTintActiveOff = 0x400000,
    AlternateTintSelectedOff = 0x800000
  };
  Q_DECLARE_FLAGS(IconTintings, IconTinting)

  // The icon's pixmap for (size, ratio, mode, state), its colour channels replaced by the
  // chosen colour (alpha kept) when the tintings choose one for this mode and state.
  QPixmap tintPixmap(const QIcon& icon, const QSize& size, double devicePixelRatio, QIcon::Mode mode,
                     QIcon::State state, IconTintings tintings, const QColor& color,
                     const QColor& alternateColor) const;

  QString cacheKey(const QIcon& icon, const QSize& size, double devicePixelRatio, QIcon::Mode mode,
                   QIcon::State state) const;
  QString cacheKey(const QIcon& icon, const QSize& size, double devicePixelRatio, QIcon::Mode mode,
                   QIcon::State state, const QColor& color) const;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KestoIconPalette::IconTintings)
