#pragma once
// Group-box option; marks the option as the style's own.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QStyleOption>

#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionGroupBox : public QStyleOptionGroupBox {
 public:
  using QtOption = QStyleOptionGroupBox;
  enum StyleOptionVersion { Version = 2 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version >= 2; }

  KestoStyleOptionGroupBox() : KestoStyleOptionGroupBox(Version) {}
  explicit KestoStyleOptionGroupBox(int version) : QStyleOptionGroupBox(version) {}
  KestoStyleOptionGroupBox(const KestoStyleOptionGroupBox& other) : QStyleOptionGroupBox(Version) { *this = other; }
  KestoStyleOptionGroupBox& operator=(const KestoStyleOptionGroupBox&) = default;
};
