/*
 * Reads and writes configuration items as JSON objects. The base class handles the name, display
 * name and value type every item carries; the bool and int kinds add "value", and the int kind
 * also its list of named choices. updateValue copies only between items of the same kind, which is
 * how a user file's values are laid over the defaults.
 */
#include "VelmConfigItem.h"

#include <QJsonArray>

#include <algorithm>

#include "VelmCore/VelmErrorStatus.h"

const QString kVelmConfigItemKeyName = QStringLiteral("name");
const QString kVelmConfigItemKeyDisplayName = QStringLiteral("display_name");
const QString kVelmConfigItemKeyValueType = QStringLiteral("value_type");
const QString kVelmConfigItemKeyValue = QStringLiteral("value");
const QString kVelmConfigItemKeyValues = QStringLiteral("values");
const QString kVelmConfigSortAlphabetically = QStringLiteral("sort_alphabetically");

int VelmConfigItem::loadInfo(const QJsonObject& info) {
  for (const QString& key : {kVelmConfigItemKeyName, kVelmConfigItemKeyDisplayName, kVelmConfigItemKeyValueType})
    if (!info.contains(key)) return VELM_TRAIL(kVelmConfigErrMissingElement);
  fName = info.value(kVelmConfigItemKeyName).toString();
  fDisplayName = info.value(kVelmConfigItemKeyDisplayName).toString();
  return kVelmNoErr;
}

int VelmConfigItem::createInfo(QJsonObject& info) {
  info.insert(kVelmConfigItemKeyName, fName);
  info.insert(kVelmConfigItemKeyDisplayName, fDisplayName);
  // The type code comes from the constructor, so a saved item always reloads as the same kind.
  info.insert(kVelmConfigItemKeyValueType, fValueType);
  return kVelmNoErr;
}

int VelmConfigItemBool::loadInfo(const QJsonObject& info) {
  VELM_TRY(VelmConfigItem::loadInfo(info));
  if (!info.contains(kVelmConfigItemKeyValue)) return VELM_TRAIL(kVelmConfigErrMissingElement);
  fValue = info.value(kVelmConfigItemKeyValue).toBool();
  return kVelmNoErr;
}

int VelmConfigItemBool::createInfo(QJsonObject& info) {
  VELM_TRY(VelmConfigItem::createInfo(info));
  info.insert(kVelmConfigItemKeyValue, fValue);
  return kVelmNoErr;
}

void VelmConfigItemBool::updateValue(VelmConfigItem* other) {
  if (auto* same = dynamic_cast<VelmConfigItemBool*>(other)) fValue = same->fValue;
}

int VelmConfigItemInt::loadInfo(const QJsonObject& info) {
  VELM_TRY(VelmConfigItem::loadInfo(info));
  // Sorting is on unless the item says false; a missing key reads as true.
  const bool sort = info.value(kVelmConfigSortAlphabetically).toBool(true);
  if (!info.contains(kVelmConfigItemKeyValue) || !info.contains(kVelmConfigItemKeyValues))
    return VELM_TRAIL(kVelmConfigErrMissingElement);
  fValue = info.value(kVelmConfigItemKeyValue).toInt();
  fValues.clear();
  // A choice lacking either key fails the whole item, keeping the choices read so far.
  for (const QJsonValue element : info.value(kVelmConfigItemKeyValues).toArray()) {
    const QJsonObject choice = element.toObject();
    if (!choice.contains(kVelmConfigItemKeyValue) || !choice.contains(kVelmConfigItemKeyDisplayName))
      return VELM_TRAIL(kVelmConfigErrMissingElement);
    fValues.emplace_back(choice.value(kVelmConfigItemKeyDisplayName).toString(),
                         choice.value(kVelmConfigItemKeyValue).toInt());
  }
  if (sort) {
    // Stable and case-blind: choices named beta, Alpha, alpha become Alpha, alpha, beta, the two
    // equal names keeping file order.
    std::stable_sort(fValues.begin(), fValues.end(), [](const auto& a, const auto& b) {
      return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
  }
  return kVelmNoErr;
}

int VelmConfigItemInt::createInfo(QJsonObject& info) {
  VELM_TRY(VelmConfigItem::createInfo(info));
  // Choices are written in their current, possibly sorted, order, so a reload gives the same
  // order.
  info.insert(kVelmConfigItemKeyValue, fValue);
  QJsonArray choices;
  for (const auto& [displayName, value] : fValues) {
    QJsonObject choice;
    choice.insert(kVelmConfigItemKeyDisplayName, displayName);
    choice.insert(kVelmConfigItemKeyValue, value);
    choices.append(choice);
  }
  info.insert(kVelmConfigItemKeyValues, choices);
  return kVelmNoErr;
}

void VelmConfigItemInt::updateValue(VelmConfigItem* other) {
  // An item of the other kind leaves fValue unchanged.
  if (auto* same = dynamic_cast<VelmConfigItemInt*>(other)) fValue = same->fValue;
}
