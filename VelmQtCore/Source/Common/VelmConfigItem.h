#pragma once
// Typed configuration items: boolean and integer (with named choices), read from and
// written to JSON objects.
#include <QJsonObject>
#include <QString>

#include <utility>
#include <vector>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"

VELM_EXPORT extern const QString kVelmConfigItemKeyName;         // "name"
VELM_EXPORT extern const QString kVelmConfigItemKeyDisplayName;  // "display_name"
VELM_EXPORT extern const QString kVelmConfigItemKeyValueType;    // "value_type"
VELM_EXPORT extern const QString kVelmConfigItemKeyValue;        // "value"
VELM_EXPORT extern const QString kVelmConfigItemKeyValues;       // "values"
VELM_EXPORT extern const QString kVelmConfigSortAlphabetically;  // "sort_alphabetically"

// Status of a missing configuration element and of an unknown value type.
constexpr int kVelmConfigErrMissingElement = 1016;
constexpr int kVelmConfigErrUnknownValueType = 1029;

class VelmConfigItem : public CBaseCore {
 public:
  enum ValueType { kValueTypeBool = 1, kValueTypeInt = 2 };

  // 1016 for a missing "name", "display_name" or "value_type".
  virtual int loadInfo(const QJsonObject& info);
  virtual int createInfo(QJsonObject& info);
  // Takes other's value when other is of the same kind.
  virtual void updateValue(VelmConfigItem* other) = 0;

  const QString& name() const { return fName; }
  const QString& displayName() const { return fDisplayName; }
  int valueType() const { return fValueType; }

 protected:
  explicit VelmConfigItem(int valueType) : fValueType(valueType) {}

  QString fName;
  QString fDisplayName;
  int fValueType;
};

class VelmConfigItemBool : public VelmConfigItem {
 public:
  VelmConfigItemBool() : VelmConfigItem(kValueTypeBool) {}
  int loadInfo(const QJsonObject& info) override;
  int createInfo(QJsonObject& info) override;
  void updateValue(VelmConfigItem* other) override;

  bool value() const { return fValue; }
  void setValue(bool value) { fValue = value; }

 private:
  bool fValue = false;
};

class VelmConfigItemInt : public VelmConfigItem {
 public:
  typedef std::vector<std::pair<QString, int>> Choices;

  VelmConfigItemInt() : VelmConfigItem(kValueTypeInt) {}
  int loadInfo(const QJsonObject& info) override;
  int createInfo(QJsonObject& info) override;
  void updateValue(VelmConfigItem* other) override;

  int value() const { return fValue; }
  void setValue(int value) { fValue = value; }
  // (display name, value) in file order, or by display name ignoring case.
  const Choices& values() const { return fValues; }

 private:
  int fValue = 0;
  Choices fValues;
};
