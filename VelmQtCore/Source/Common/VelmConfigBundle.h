#pragma once
// A named bundle of configuration items; its class id is the bundle's name. The items
// are not nodes: they are written under "items".
#include <QMap>
#include <QString>

#include <vector>

#include "VelmConfigItem.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmNode.h"

VELM_EXPORT extern const QString kVelmConfigBundleTypeID;  // "VelmConfigBundle"

class VelmConfigBundle : public VelmNode {
 public:
  VelmConfigBundle();
  ~VelmConfigBundle() override;

  int loadInfo(IVelmNodeLoadDelegate* delegate, const QJsonObject& info) override;
  int createInfo(IVelmNodeCreateDelegate* delegate, QJsonObject& info) override;

  VelmConfigItem* itemForKey(const QString& key) const;
  // A missing key, or an item of the other kind, reads false or 0 and writes nothing.
  int valueBool(const QString& key, bool& out) const;
  int setValueBool(const QString& key, bool value);
  int valueInt(const QString& key, int& out) const;
  int setValueInt(const QString& key, int value);
  // Each item of other takes the value of the same-named item here.
  void update(VelmConfigBundle* other);

  const std::vector<CoreRef<VelmConfigItem>>& items() const { return fItems; }
  const QString& displayName() const { return fDisplayName; }

 private:
  void clearItems();

  std::vector<CoreRef<VelmConfigItem>> fItems;
  QMap<QString, VelmConfigItem*> fItemsByName;
  QString fDisplayName;
};
