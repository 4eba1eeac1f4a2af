#pragma once
// A theme's palette entries: a JSON array of objects naming a palette group and a palette
// role by their enumerator names, as the colour and font palettes read them.
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaEnum>

#include "KestoPalette.h"

namespace KestoPaletteEntries {

// -1 for a name that is not an enumerator.
template <typename Enum>
int EnumValue(const QJsonValue& name) {
  return QMetaEnum::fromType<Enum>().keyToValue(name.toString().toLatin1().constData());
}

// use(group, role, entry) for each entry in order whose group and role are known (the others
// are passed over); false at the first element that is not an object.
template <class Use>
bool ForEach(const QJsonArray& entries, const Use& use) {
  for (const QJsonValue& element : entries) {
    if (!element.isObject()) return false;
    const QJsonObject entry = element.toObject();
    const int group = EnumValue<KestoPalette::PaletteGroup>(entry.value(QStringLiteral("group")));
    const int role = EnumValue<KestoPalette::PaletteRole>(entry.value(QStringLiteral("role")));
    if (group < 0 || role < 0) continue;
    use(group, role, entry);
  }
  return true;
}

}  // namespace KestoPaletteEntries
