#pragma once
// Line-edit option: the border style.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QStyleOption>

#include "KestoLineEditBase.h"
#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoStyleOptionLineEdit : public QStyleOptionFrame {
 public:
  using QtOption = QStyleOptionFrame;
  enum StyleOptionVersion { Version = 4 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version == Version; }

  KestoStyleOptionLineEdit() : KestoStyleOptionLineEdit(Version) {}
  explicit KestoStyleOptionLineEdit(int version) : QStyleOptionFrame(version) {}
  KestoStyleOptionLineEdit(const KestoStyleOptionLineEdit& other) : QStyleOptionFrame(Version) { *this = other; }
  KestoStyleOptionLineEdit& operator=(const KestoStyleOptionLineEdit&) = default;
  // From a frame option: the option and frame fields; a sunken frame gives BorderHighlight.
  explicit KestoStyleOptionLineEdit(const QStyleOptionFrame& frame) : QStyleOptionFrame(Version) {
    QStyleOptionFrame::operator=(frame);
    borderStyle = (frame.state & QStyle::State_Sunken) ? KestoLineEditBase::BorderHighlight
                                                        : KestoLineEditBase::BorderNone;
  }

  KestoLineEditBase::BorderStyle borderStyle = KestoLineEditBase::BorderNone;
};
