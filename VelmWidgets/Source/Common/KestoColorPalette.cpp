#include "KestoColorPalette.h"

#include <QJsonArray>
#include <QMetaEnum>

#include "KestoPaletteEntries.h"

QHash<KestoColorPalette::Key, QBrush> KestoColorPalette::mBrushes;

namespace {

template <typename Enum>
QString EnumName(int value) {
  return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value));
}

}  // namespace

QBrush KestoColorPalette::brush(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role) {
  const auto it = mBrushes.constFind(Key(group, role));
  if (it == mBrushes.constEnd()) return QBrush(Qt::red, Qt::SolidPattern);
  return it.value();
}

QColor KestoColorPalette::color(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role) {
  return brush(group, role).color();
}

void KestoColorPalette::setBrush(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role,
                                 const QBrush& brush) {
  mBrushes.insert(Key(group, role), brush);
}

void KestoColorPalette::setColor(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role,
                                 const QColor& color) {
  setBrush(group, role, QBrush(color, Qt::SolidPattern));
}

void KestoColorPalette::adjustPalette(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role,
                                      QPalette::ColorRole qtRole, QPalette& palette) const {
  const auto normal = mBrushes.constFind(Key(KestoPalette::Normal, role));
  const auto disabled = mBrushes.constFind(Key(KestoPalette::Disabled, role));
  const auto highlighted = mBrushes.constFind(Key(KestoPalette::Highlighted, role));
  const auto end = mBrushes.constEnd();
  auto active = end;
  if (group == KestoPalette::Highlighted && highlighted != end) {
    active = highlighted;
  } else if (normal != end) {
    active = normal;
  }
  if (active != end) {
    palette.setBrush(QPalette::Active, qtRole, active.value());
    palette.setBrush(QPalette::Inactive, qtRole, active.value());
  }
  if (disabled != end) palette.setBrush(QPalette::Disabled, qtRole, disabled.value());
}

bool KestoColorPalette::loadConfig(const QJsonObject& theme) {
  const QJsonValue entries = theme.value(QStringLiteral("color_palette"));
  // A theme without colour entries (a missing, broken or empty document) loads nothing.
  if (!entries.isArray() || entries.toArray().isEmpty()) return false;
  const QJsonObject aliases = theme.value(QStringLiteral("color_aliases")).toObject();
  return KestoPaletteEntries::ForEach(entries.toArray(), [&](int group, int role, const QJsonObject& entry) {
    const QColor color = lookupColor(aliases, entry.value(QStringLiteral("color")));
    if (color.isValid()) {
      setColor(static_cast<KestoPalette::PaletteGroup>(group), static_cast<KestoPalette::PaletteRole>(role), color);
    }
  });
}

QColor KestoColorPalette::lookupColor(const QJsonObject& aliases, const QJsonValue& value) const {
  QJsonArray components;
  if (value.isString()) {
    const QJsonValue alias = aliases.value(value.toString());
    if (!alias.isArray()) return QColor();
    components = alias.toArray();
  } else if (value.isArray()) {
    components = value.toArray();
  } else {
    return QColor();
  }
  int rgba[4] = {0, 0, 0, 255};
  switch (components.size()) {
    case 0:
    case 2:
      return QColor();
    case 1:
      rgba[0] = rgba[1] = rgba[2] = components.at(0).toInt();
      break;
    case 3:
      for (int i = 0; i < 3; ++i) rgba[i] = components.at(i).toInt();
      break;
    default:
      for (int i = 0; i < 4; ++i) rgba[i] = components.at(i).toInt();
      break;
  }
  for (const int component : rgba) {
    if (component < 0 || component > 255) return QColor();
  }
  return QColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

bool KestoColorPalette::saveConfig(QJsonObject& theme) const {
  QJsonArray entries = theme.value(QStringLiteral("color_palette")).toArray();
  QJsonObject aliases = theme.value(QStringLiteral("color_aliases")).toObject();
  for (auto it = mBrushes.constBegin(); it != mBrushes.constEnd(); ++it) {
    const auto group = static_cast<KestoPalette::PaletteGroup>(it.key().first);
    const auto role = static_cast<KestoPalette::PaletteRole>(it.key().second);
    const QString groupName = EnumName<KestoPalette::PaletteGroup>(group);
    const QString roleName = EnumName<KestoPalette::PaletteRole>(role);
    const QPair<QString, QJsonValue> aliasColor = aliasAndColor(group, role, roleName + groupName + "Color");
    aliases.insert(aliasColor.first, aliasColor.second);
    QJsonObject entry;
    entry.insert(QStringLiteral("role"), roleName);
    entry.insert(QStringLiteral("group"), groupName);
    entry.insert(QStringLiteral("color"), aliasColor.first);
    entries.append(entry);
  }
  theme.insert(QStringLiteral("color_palette"), entries);
  theme.insert(QStringLiteral("color_aliases"), aliases);
  return true;
}

QPair<QString, QJsonValue> KestoColorPalette::aliasAndColor(KestoPalette::PaletteGroup group,
                                                            KestoPalette::PaletteRole role,
                                                            const QString& alias) const {
  const QColor c = color(group, role);
  return {alias, QJsonArray{c.red(), c.green(), c.blue()}};
}
