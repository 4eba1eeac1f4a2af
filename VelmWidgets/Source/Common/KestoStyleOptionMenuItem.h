#pragma once
// Menu-item option; marks the option as the style's own.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QStyleOption>

#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionMenuItem : public QStyleOptionMenuItem {
 public:
  using QtOption = QStyleOptionMenuItem;
  enum StyleOptionVersion { Version = 2 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version >= 2; }

  KestoStyleOptionMenuItem() : KestoStyleOptionMenuItem(Version) {}
  explicit KestoStyleOptionMenuItem(int version) : QStyleOptionMenuItem(version) {}
  KestoStyleOptionMenuItem(const KestoStyleOptionMenuItem& other) : QStyleOptionMenuItem(Version) { *this = other; }
  KestoStyleOptionMenuItem& operator=(const KestoStyleOptionMenuItem&) = default;
};
