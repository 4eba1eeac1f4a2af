#pragma once
// Slider option: gradient stops of the groove (none: a plain groove) and whether the handle may
// grow when checked or hovered.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QGradient>
#include <QStyleOption>

#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionSlider : public QStyleOptionSlider {
 public:
  using QtOption = QStyleOptionSlider;
  enum StyleOptionVersion { Version = 2 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version >= 2; }

  KestoStyleOptionSlider() : KestoStyleOptionSlider(Version) {}
  explicit KestoStyleOptionSlider(int version) : QStyleOptionSlider(version) {}
  KestoStyleOptionSlider(const KestoStyleOptionSlider& other) : QStyleOptionSlider(Version) { *this = other; }
  KestoStyleOptionSlider& operator=(const KestoStyleOptionSlider&) = default;

  QGradientStops grooveGradientStops = QGradientStops();
  bool handleActive = false;
};
