#pragma once
// Combo-box option: the text font and the background style.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QFont>
#include <QStyleOption>

#include "KestoComboBoxBase.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionComboBox : public QStyleOptionComboBox {
 public:
  using QtOption = QStyleOptionComboBox;
  enum StyleOptionVersion { Version = 2 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version >= 2; }

  KestoStyleOptionComboBox() : KestoStyleOptionComboBox(Version) {}
  explicit KestoStyleOptionComboBox(int version) : QStyleOptionComboBox(version) {}
  KestoStyleOptionComboBox(const KestoStyleOptionComboBox& other) : QStyleOptionComboBox(Version) { *this = other; }
  KestoStyleOptionComboBox& operator=(const KestoStyleOptionComboBox&) = default;

  QFont font = QFont();
  KestoComboBoxBase::BackgroundStyle backgroundStyle = KestoComboBoxBase::BackgroundStyleStandard;
};
