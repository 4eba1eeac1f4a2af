#pragma once
// Item-view row option: icon tinting and indentation.
// Built with its own option version, so that the style tells it from a plain Qt option
// (version 1) of the same type; qstyleoption_cast_promote turns either into this type.
#include <QStyleOption>

#include "KestoIconPalette.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionViewItem : public QStyleOptionViewItem {
 public:
  using QtOption = QStyleOptionViewItem;
  enum StyleOptionVersion { Version = 2 };

  // True for the versions that carry this type's fields.
  static bool isExtendedVersion(int version) { return version >= 2; }

  KestoStyleOptionViewItem() : KestoStyleOptionViewItem(Version) {}
  explicit KestoStyleOptionViewItem(int version) : QStyleOptionViewItem(version) {}
  KestoStyleOptionViewItem(const KestoStyleOptionViewItem& other) : QStyleOptionViewItem(Version) { *this = other; }
  KestoStyleOptionViewItem& operator=(const KestoStyleOptionViewItem&) = default;

  KestoIconPalette::IconTintings iconTintings = KestoIconPalette::NoIconTinting;
  bool indented = false;
};
