#include "VelmPreset.h"

#include <CoreFoundation/CFRef.h>

#include "VelmUtilsPropertyList.h"

namespace {

const CFStringRef kNameKey = CFSTR("presetName");
const CFStringRef kAuthorKey = CFSTR("author");
const CFStringRef kDescriptionKey = CFSTR("description");
const CFStringRef kFactoryKey = CFSTR("isFactoryPreset");
const CFStringRef kSortOrderKey = CFSTR("sortOrder");
const CFStringRef kFreeKey = CFSTR("free");
const CFStringRef kPropertiesKey = CFSTR("properties");
const CFStringRef kCommonDataKey = CFSTR("presetCommonData");

}  // namespace

VelmPreset::VelmPreset() : fPresetData(new VelmPresetData()) {}

VelmPreset::~VelmPreset() { delete fPresetData; }

void VelmPreset::initWithPresetData(CFMutableDictionaryRef dict) {
  if (dict == nullptr || fPresetData == nullptr) return;
  const VelmDictionary whole{static_cast<CFDictionaryRef>(dict)};
  CFDictionaryRef common = whole.getDictionaryValue(kCommonDataKey);
  const VelmPresetData stored{common != nullptr ? common : static_cast<CFDictionaryRef>(dict)};

  for (CFStringRef key : {kNameKey, kAuthorKey, kDescriptionKey}) {
    if (CFStringRef text = stored.getStringValue(key, nullptr)) fPresetData->setStringValue(key, text);
  }
  for (CFStringRef key : {kFactoryKey, kFreeKey}) {
    if (stored.getBooleanValue(key, false)) fPresetData->setBooleanValue(key, true);
  }
  for (CFStringRef key : {kSortOrderKey, kPropertiesKey}) {
    if (const int32_t number = stored.getIntValue(key, 0)) fPresetData->setIntValue(key, number);
  }
}

CFMutableDictionaryRef VelmPreset::presetData() {
  return fPresetData != nullptr ? fPresetData->getPresetData() : nullptr;
}

VelmErrorStatus VelmPreset::applyToImage(__VelmImage*, __VelmImage*, int, __VelmImage*, __VelmImage*, _VelmRect,
                                         int) {
  return kVelmErrNotSupported;
}

bool VelmPreset::isFactoryPreset() const {
  return fPresetData != nullptr && fPresetData->getBooleanValue(kFactoryKey, false);
}

void VelmPreset::addModuleData(CFMutableDictionaryRef dict) {
  CFMutableDictionaryRef own = presetData();
  // Storing the dictionary inside itself would make a cycle that never ends.
  if (dict == nullptr || own == nullptr || dict == own) return;
  CFDictionarySetValue(dict, kCommonDataKey, own);
}

VelmErrorStatus VelmPreset::initWithPresetRawData(CFDataRef data) {
  CFPropertyListRef parsed = nullptr;
  if (data == nullptr ||
      VelmUtilsCreatePropertyListFromData(data, kCFPropertyListMutableContainers, &parsed) != kVelmNoErr) {
    return VELM_TRAIL(kVelmErrOutOfMemory);
  }
  auto plist = CFRef<CFPropertyListRef>::Adopt(parsed);
  if (CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) return VELM_TRAIL(kVelmErrOutOfMemory);
  initWithPresetData(static_cast<CFMutableDictionaryRef>(const_cast<void*>(plist.get())));
  return kVelmNoErr;
}

VelmString VelmPreset::name() const {
  return fPresetData != nullptr ? fPresetData->getVelmStringValue(kNameKey, VelmString("")) : VelmString("");
}

void VelmPreset::setName(const VelmString& name) { fPresetData->setVelmStringValue(kNameKey, name); }

VelmString VelmPreset::author() const { return fPresetData->getVelmStringValue(kAuthorKey, VelmString("")); }

void VelmPreset::setAuthor(const VelmString& author) { fPresetData->setVelmStringValue(kAuthorKey, author); }

VelmString VelmPreset::description() const {
  return fPresetData->getVelmStringValue(kDescriptionKey, VelmString(""));
}

void VelmPreset::setDescription(const VelmString& description) {
  fPresetData->setVelmStringValue(kDescriptionKey, description);
}

void VelmPreset::setFactoryPreset(bool factory) { fPresetData->setBooleanValue(kFactoryKey, factory); }

int VelmPreset::customSortOrder() const { return fPresetData->getIntValue(kSortOrderKey, 0); }

void VelmPreset::setCustomSortOrder(int order) { fPresetData->setIntValue(kSortOrderKey, order); }

bool VelmPreset::freePreset() const { return fPresetData->getBooleanValue(kFreeKey, false); }

void VelmPreset::setFreePreset(bool free) { fPresetData->setBooleanValue(kFreeKey, free); }

int VelmPreset::properties() const { return fPresetData->getIntValue(kPropertiesKey, 0); }

void VelmPreset::setProperties(int properties) { fPresetData->setIntValue(kPropertiesKey, properties); }
