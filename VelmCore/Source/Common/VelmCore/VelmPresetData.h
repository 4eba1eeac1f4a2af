#pragma once
// The settings dictionary of a preset: a VelmDictionary with VelmString access.
//
// The default constructor makes a new owned mutable dictionary; the other two wrap an
// existing one (retained), read-only for an immutable dictionary.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmDictionary.h"
#include "VelmString.h"

class VELM_EXPORT VelmPresetData : public VelmDictionary {
 public:
  VelmPresetData();
  explicit VelmPresetData(CFDictionaryRef dict);
  explicit VelmPresetData(CFMutableDictionaryRef dict);
  ~VelmPresetData() override;

  // The mutable dictionary, borrowed; null for a read-only wrapper.
  CFMutableDictionaryRef getPresetData() const;
  // A new mutable copy, owned by the caller; null when there is no dictionary.
  CFMutableDictionaryRef copyPresetData() const;

  // The string under key, or a copy of defaultValue when the key holds no string.
  VelmString getVelmStringValue(CFStringRef key, const VelmString& defaultValue) const;
  void setVelmStringValue(CFStringRef key, const VelmString& value);
};
