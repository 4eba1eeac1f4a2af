/*
 * Reads and writes one bundle of configuration items as a JSON object. loadInfo first lets the
 * node base read its own fields, then builds a bool or int item for each element of "items" by its
 * "value_type" and indexes it by name; createInfo writes the items back in file order. The typed
 * accessors find an item by name and check its kind, and update copies values over from another
 * bundle item by item.
 */
#include "VelmConfigBundle.h"

#include <QJsonArray>

#include "VelmCore/VelmErrorStatus.h"

const QString kVelmConfigBundleTypeID = QStringLiteral("VelmConfigBundle");

namespace {

const QString kBundleKeyItems = QStringLiteral("items");
const QString kBundleKeyDisplayName = QStringLiteral("display_name");

}  // namespace

VelmConfigBundle::VelmConfigBundle() {
  fTypeId = kVelmConfigBundleTypeID;
  // Items are kept in fItems, not as child nodes.
  fHasChildren = false;
}

VelmConfigBundle::~VelmConfigBundle() { clearItems(); }

void VelmConfigBundle::clearItems() {
  fItemsByName.clear();
  fItems.clear();
}

int VelmConfigBundle::loadInfo(IVelmNodeLoadDelegate* delegate, const QJsonObject& info) {
  // Checked before the base load, so a bundle without "items" is left untouched.
  if (!info.contains(kBundleKeyItems)) return VELM_TRAIL(kVelmConfigErrMissingElement);
  VELM_TRY(VelmNode::loadInfo(delegate, info));
  // Reloading replaces all items; a failure partway keeps those read so far.
  clearItems();
  for (const QJsonValue element : info.value(kBundleKeyItems).toArray()) {
    const QJsonObject object = element.toObject();
    if (!object.contains(kVelmConfigItemKeyValueType)) return VELM_TRAIL(kVelmConfigErrMissingElement);
    CoreRef<VelmConfigItem> item;
    switch (object.value(kVelmConfigItemKeyValueType).toInt()) {
      case VelmConfigItem::kValueTypeInt:
        item = CoreRef<VelmConfigItem>::Adopt(new VelmConfigItemInt());
        break;
      case VelmConfigItem::kValueTypeBool:
        item = CoreRef<VelmConfigItem>::Adopt(new VelmConfigItemBool());
        break;
      default:
        // Any value_type other than the int and bool codes stops the load with this status.
        return VELM_TRAIL(kVelmConfigErrUnknownValueType);
    }
    VELM_TRY(item->loadInfo(object));
    // A repeated name replaces the lookup entry, so itemForKey finds the last such item while
    // fItems keeps both.
    fItemsByName.insert(item->name(), item.get());
    fItems.push_back(std::move(item));
  }
  if (info.contains(kBundleKeyDisplayName)) fDisplayName = info.value(kBundleKeyDisplayName).toString();
  return kVelmNoErr;
}

int VelmConfigBundle::createInfo(IVelmNodeCreateDelegate* delegate, QJsonObject& info) {
  VELM_TRY(VelmNode::createInfo(delegate, info));
  QJsonArray items;
  for (const CoreRef<VelmConfigItem>& item : fItems) {
    QJsonObject object;
    VELM_TRY(item->createInfo(object));
    items.append(object);
  }
  info.insert(kBundleKeyItems, items);
  return kVelmNoErr;
}

// Unknown keys give null.
VelmConfigItem* VelmConfigBundle::itemForKey(const QString& key) const { return fItemsByName.value(key, nullptr); }

int VelmConfigBundle::valueBool(const QString& key, bool& out) const {
  auto* item = dynamic_cast<VelmConfigItemBool*>(itemForKey(key));
  out = item ? item->value() : false;
  return kVelmNoErr;
}

int VelmConfigBundle::setValueBool(const QString& key, bool value) {
  if (auto* item = dynamic_cast<VelmConfigItemBool*>(itemForKey(key))) item->setValue(value);
  return kVelmNoErr;
}

int VelmConfigBundle::valueInt(const QString& key, int& out) const {
  auto* item = dynamic_cast<VelmConfigItemInt*>(itemForKey(key));
  out = item ? item->value() : 0;
  return kVelmNoErr;
}

int VelmConfigBundle::setValueInt(const QString& key, int value) {
  if (auto* item = dynamic_cast<VelmConfigItemInt*>(itemForKey(key))) item->setValue(value);
  return kVelmNoErr;
}

void VelmConfigBundle::update(VelmConfigBundle* other) {
  if (other == nullptr) return;
  for (const CoreRef<VelmConfigItem>& theirs : other->fItems)
    if (VelmConfigItem* mine = itemForKey(theirs->name())) mine->updateValue(theirs.get());
}
