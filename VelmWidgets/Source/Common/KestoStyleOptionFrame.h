#pragma once
// Frame option: which corners are round, their radius (INT_MAX: the style's) and the dark
// overlay background.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QStyleOption>
#include <climits>

#include "KestoFrame.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionFrame : public QStyleOptionFrame {
 public:
  using QtOption = QStyleOptionFrame;
  enum StyleOptionVersion { Version = 2 };
  // The frame-pane option extends this one.
  static constexpr int kFramePaneVersion = 3;

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version == Version || version == kFramePaneVersion; }

  KestoStyleOptionFrame() : KestoStyleOptionFrame(Version) {}
  explicit KestoStyleOptionFrame(int version) : QStyleOptionFrame(version) {}
  KestoStyleOptionFrame(const KestoStyleOptionFrame& other) : QStyleOptionFrame(Version) { *this = other; }
  KestoStyleOptionFrame& operator=(const KestoStyleOptionFrame&) = default;

  KestoFrame::CornerShapes cornerShapes = KestoFrame::CornerShapeNone;
  int cornerRadius = INT_MAX;
  bool hudOverlay = false;
};
