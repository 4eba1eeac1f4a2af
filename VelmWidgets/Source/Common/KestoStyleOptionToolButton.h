#pragma once
// Tool-button option: button and background styles, icon tinting and the role of the second
// tint colour.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QStyleOption>

#include "KestoIconPalette.h"
#include "KestoPalette.h"
#include "KestoToolButton.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionToolButton : public QStyleOptionToolButton {
 public:
  using QtOption = QStyleOptionToolButton;
  enum StyleOptionVersion { Version = 2 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version >= 2; }

  KestoStyleOptionToolButton() : KestoStyleOptionToolButton(Version) {}
  explicit KestoStyleOptionToolButton(int version) : QStyleOptionToolButton(version) {}
  KestoStyleOptionToolButton(const KestoStyleOptionToolButton& other) : QStyleOptionToolButton(Version) { *this = other; }
  KestoStyleOptionToolButton& operator=(const KestoStyleOptionToolButton&) = default;

  KestoToolButton::ButtonStyle buttonStyle = KestoToolButton::IconStyle;
  KestoToolButton::BackgroundStyle backgroundStyle = KestoToolButton::BackgroundStyleToolButton;
  KestoIconPalette::IconTintings iconTintings = KestoIconPalette::NoIconTinting;
  KestoPalette::PaletteRole tintRole = KestoPalette::Accent;
  bool growIconOnHover = false;
};
