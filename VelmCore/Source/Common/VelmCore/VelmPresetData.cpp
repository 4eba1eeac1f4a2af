#include "VelmPresetData.h"

VelmPresetData::VelmPresetData() = default;

VelmPresetData::VelmPresetData(CFDictionaryRef dict) : VelmDictionary(dict) {}

VelmPresetData::VelmPresetData(CFMutableDictionaryRef dict) : VelmDictionary(dict) {}

VelmPresetData::~VelmPresetData() = default;

CFMutableDictionaryRef VelmPresetData::getPresetData() const { return mutableDictionary(); }

CFMutableDictionaryRef VelmPresetData::copyPresetData() const { return copyDictionary(); }

VelmString VelmPresetData::getVelmStringValue(CFStringRef key, const VelmString& defaultValue) const {
  CFStringRef text = getStringValue(key, nullptr);
  return text != nullptr ? VelmString(text) : defaultValue;
}

void VelmPresetData::setVelmStringValue(CFStringRef key, const VelmString& value) {
  setStringValue(key, value.toCFString());
}
