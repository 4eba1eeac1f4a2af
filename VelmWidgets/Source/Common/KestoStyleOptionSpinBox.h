#pragma once
// Spin-box option: a label and the character range of it drawn bold and underlined.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QString>
#include <QStyleOption>

#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionSpinBox : public QStyleOptionSpinBox {
 public:
  using QtOption = QStyleOptionSpinBox;
  enum StyleOptionVersion { Version = 2 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version >= 2; }

  KestoStyleOptionSpinBox() : KestoStyleOptionSpinBox(Version) {}
  explicit KestoStyleOptionSpinBox(int version) : QStyleOptionSpinBox(version) {}
  KestoStyleOptionSpinBox(const KestoStyleOptionSpinBox& other) : QStyleOptionSpinBox(Version) { *this = other; }
  KestoStyleOptionSpinBox& operator=(const KestoStyleOptionSpinBox&) = default;

  QString labelText = QString();
  int emphasisStart = 0;
  int emphasisEnd = 0;
};
