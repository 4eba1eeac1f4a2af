#pragma once
// Push-button option: the button's font and style, a background role (DefaultRole: the style
// chooses by button style) and the text alignment.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QFont>
#include <QStyleOption>

#include "KestoButton.h"
#include "KestoPalette.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionButton : public QStyleOptionButton {
 public:
  using QtOption = QStyleOptionButton;
  enum StyleOptionVersion { Version = 2 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version >= 2; }

  KestoStyleOptionButton() : KestoStyleOptionButton(Version) {}
  explicit KestoStyleOptionButton(int version) : QStyleOptionButton(version) {}
  KestoStyleOptionButton(const KestoStyleOptionButton& other) : QStyleOptionButton(Version) { *this = other; }
  KestoStyleOptionButton& operator=(const KestoStyleOptionButton&) = default;

  QFont font = QFont();
  KestoButton::ButtonStyle buttonStyle = KestoButton::LeftAndRightCapButtonStyle;
  KestoPalette::PaletteRole backgroundRole = KestoPalette::DefaultRole;
  Qt::Alignment textAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
};
