#pragma once
// Text-edit option: the border style.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QStyleOption>

#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionTextEdit : public QStyleOptionFrame {
 public:
  using QtOption = QStyleOptionFrame;
  enum StyleOptionVersion { Version = 5 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version == Version; }

  KestoStyleOptionTextEdit() : KestoStyleOptionTextEdit(Version) {}
  explicit KestoStyleOptionTextEdit(int version) : QStyleOptionFrame(version) {}
  KestoStyleOptionTextEdit(const KestoStyleOptionTextEdit& other) : QStyleOptionFrame(Version) { *this = other; }
  KestoStyleOptionTextEdit& operator=(const KestoStyleOptionTextEdit&) = default;

  int borderStyle = 0;
};
