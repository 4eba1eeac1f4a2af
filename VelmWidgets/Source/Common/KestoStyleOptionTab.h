#pragma once
// Tab option: the index of the tab under the mouse in the tab bar (-1: none).
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QStyleOption>

#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionTab : public QStyleOptionTab {
 public:
  using QtOption = QStyleOptionTab;
  enum StyleOptionVersion { Version = 2 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version >= 2; }

  KestoStyleOptionTab() : KestoStyleOptionTab(Version) {}
  explicit KestoStyleOptionTab(int version) : QStyleOptionTab(version) {}
  KestoStyleOptionTab(const KestoStyleOptionTab& other) : QStyleOptionTab(Version) { *this = other; }
  KestoStyleOptionTab& operator=(const KestoStyleOptionTab&) = default;

  int hoveredTabIndex = -1;
};
