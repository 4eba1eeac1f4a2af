#pragma once
// Pane option: a frame option with the pane's style, part, border style and states.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QStyleOption>

#include "KestoFramePane.h"
#include "KestoStyleOptionFrame.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionFramePane : public KestoStyleOptionFrame {
 public:
  enum StyleOptionVersion { Version = KestoStyleOptionFrame::kFramePaneVersion };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version == Version; }

  KestoStyleOptionFramePane() : KestoStyleOptionFramePane(Version) {}
  explicit KestoStyleOptionFramePane(int version) : KestoStyleOptionFrame(version) {}
  KestoStyleOptionFramePane(const KestoStyleOptionFramePane& other) : KestoStyleOptionFrame(Version) {
    *this = other;
  }
  KestoStyleOptionFramePane& operator=(const KestoStyleOptionFramePane&) = default;

  KestoFramePane::PaneStyle paneStyle = KestoFramePane::PaneStyleStandard;
  KestoFramePane::PanePart panePart = KestoFramePane::PanePartContainer;
  KestoFramePane::PaneBorderStyle paneBorderStyle = KestoFramePane::PaneBorderStyleNone;
  KestoFramePane::PaneStates paneState;
};
