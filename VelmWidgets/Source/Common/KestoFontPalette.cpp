#include "KestoFontPalette.h"

#include <QJsonArray>

#include <algorithm>

#include "KestoFont.h"
#include "KestoPaletteEntries.h"
#include "VelmDpiUtils.h"

namespace {

void ApplySize(int size, QFont& font) {
  if (size > 0) {
    font.setPointSize(VelmDpiUtils::scaleFontPointSize(size + KestoFont::userSelectedFontPointSizeModifier()));
  }
}

}  // namespace

bool KestoFontPalette::loadConfig(const QJsonObject& theme) {
  if (!theme.contains(QStringLiteral("font_palette"))) return true;
  const QJsonValue entries = theme.value(QStringLiteral("font_palette"));
  if (!entries.isArray()) return false;
  return KestoPaletteEntries::ForEach(entries.toArray(), [this](int group, int role, const QJsonObject& entry) {
    FontInfo info;
    info.pointSize = entry.value(QStringLiteral("size")).toInt();
    // An unknown weight name counts as no weight.
    info.weight =
        std::max(0, KestoPaletteEntries::EnumValue<QFont::Weight>(entry.value(QStringLiteral("weight"))));
    if (info.pointSize > 0 || info.weight > 0) fFonts.insert(qMakePair(group, role), info);
  });
}

const KestoFontPalette::FontInfo* KestoFontPalette::find(KestoPalette::PaletteGroup group,
                                                         KestoPalette::PaletteRole role) const {
  const auto it = fFonts.constFind(qMakePair(int(group), int(role)));
  return it == fFonts.constEnd() ? nullptr : &it.value();
}

bool KestoFontPalette::adjustFont(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role, QFont& font,
                                  bool widest) const {
  if (!widest) {
    const FontInfo* info = find(group, role);
    if (info == nullptr) return false;
    ApplySize(info->pointSize, font);
    if (info->weight > 0) font.setWeight(static_cast<QFont::Weight>(info->weight));
    return true;
  }
  int size = 0;
  int weight = 1;
  for (const KestoPalette::PaletteGroup g : {KestoPalette::Normal, KestoPalette::Disabled, KestoPalette::Highlighted}) {
    if (const FontInfo* info = find(g, role)) {
      size = std::max(size, info->pointSize);
      weight = std::max(weight, info->weight);
    }
  }
  ApplySize(size, font);
  // Without a weight of its own the role is measured in the font's own weight, the one it
  // is painted in.
  if (weight > 1) font.setWeight(static_cast<QFont::Weight>(weight));
  return true;
}
