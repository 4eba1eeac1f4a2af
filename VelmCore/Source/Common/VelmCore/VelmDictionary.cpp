/*
 * Wraps a CFDictionary in one of three modes: owning a new mutable one, reading a given immutable
 * one, or writing into a given mutable one. Reads go through fDictionary. Writes go through
 * writable(), which is null in read-only mode. Typed getters check the CFTypeID and answer a
 * default for a missing key or a value of another kind.
 */
#include "VelmDictionary.h"

#include <CoreFoundation/CFRef.h>

#include <vector>

#include "VelmErrorStatus.h"

namespace {

// A new array of the dictionary's keys or values; null when it is empty.
CFArrayRef CopyEntries(CFDictionaryRef dict, bool keys) {
  // A null dictionary counts as empty. Three entries give three slots, filled with either the keys
  // or the values, the other output left null.
  const CFIndex count = dict != nullptr ? CFDictionaryGetCount(dict) : 0;
  if (count == 0) {
    return nullptr;
  }
  std::vector<const void*> entries(static_cast<size_t>(count));
  if (keys) {
    CFDictionaryGetKeysAndValues(dict, entries.data(), nullptr);
  } else {
    CFDictionaryGetKeysAndValues(dict, nullptr, entries.data());
  }
  // kCFTypeArrayCallBacks retains each entry, so the array keeps its own references after the
  // vector is gone.
  return CFArrayCreate(kCFAllocatorDefault, entries.data(), count, &kCFTypeArrayCallBacks);
}

// The value when it is of the given kind, else null.
CFTypeRef OfType(CFTypeRef value, CFTypeID type) {
  return value != nullptr && CFGetTypeID(value) == type ? value : nullptr;
}

}  // namespace

// fDictionary adopts the new dictionary's only reference, and fMutableDictionary points at the
// same object without one of its own.
VelmDictionary::VelmDictionary()
    : fMutableDictionary(CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                   &kCFTypeDictionaryValueCallBacks)),
      fDictionary(CFRef<CFDictionaryRef>::Adopt(fMutableDictionary)),
      fOwns(true) {}

// In read-only mode fMutableDictionary stays null, so every setter traces kVelmErrCannotOperate
// and changes nothing.
VelmDictionary::VelmDictionary(CFDictionaryRef dict)
    : fMutableDictionary(nullptr),
      fDictionary(dict),
      fOwns(false) {}

// Writes land in the caller's dictionary, and since fOwns is false, destruction leaves its
// entries.
VelmDictionary::VelmDictionary(CFMutableDictionaryRef dict)
    : fMutableDictionary(dict),
      fDictionary(dict),
      fOwns(false) {}

// The cached arrays go first, and an owned dictionary is emptied before fDictionary drops it.
VelmDictionary::~VelmDictionary() {
  fKeys.reset();
  fValues.reset();
  if (fOwns && fMutableDictionary != nullptr) {
    CFDictionaryRemoveAllValues(fMutableDictionary);
  }
}

CFMutableDictionaryRef VelmDictionary::mutableDictionary() const { return fMutableDictionary; }

CFMutableDictionaryRef VelmDictionary::copyDictionary() const { return copyDictionary(fDictionary); }

CFMutableDictionaryRef VelmDictionary::copyDictionary(CFDictionaryRef dict) {
  return dict != nullptr ? CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, dict) : nullptr;
}

// Each call rebuilds the cached array and releases the previous one, so an earlier array must not
// be used after the next call. An empty dictionary gives null.
CFArrayRef VelmDictionary::getKeys() {
  fKeys.reset(CopyEntries(fDictionary, true));
  return fKeys;
}

CFArrayRef VelmDictionary::getValues() {
  fValues.reset(CopyEntries(fDictionary, false));
  return fValues;
}

bool VelmDictionary::containsKey(CFStringRef key) const {
  return fDictionary && key != nullptr && CFDictionaryContainsKey(fDictionary, key);
}

bool VelmDictionary::containsValue(CFTypeRef value) const {
  return fDictionary && value != nullptr && CFDictionaryContainsValue(fDictionary, value);
}

CFTypeRef VelmDictionary::getValue(CFStringRef key) const {
  if (!fDictionary || key == nullptr) {
    return nullptr;
  }
  return CFDictionaryGetValue(fDictionary, key);
}

// The error is traced but null is still returned, and each writer checks for it and returns
// quietly.
CFMutableDictionaryRef VelmDictionary::writable() {
  if (fMutableDictionary == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
  }
  return fMutableDictionary;
}

void VelmDictionary::setValue(CFStringRef key, CFTypeRef value) {
  CFMutableDictionaryRef dict = writable();
  if (dict == nullptr) {
    return;
  }
  if (key == nullptr || value == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  CFDictionarySetValue(dict, key, value);
}

CFDictionaryRef VelmDictionary::getDictionaryValue(CFStringRef key) const {
  return static_cast<CFDictionaryRef>(OfType(getValue(key), CFDictionaryGetTypeID()));
}

CFArrayRef VelmDictionary::getArrayValue(CFStringRef key) const {
  return static_cast<CFArrayRef>(OfType(getValue(key), CFArrayGetTypeID()));
}

void VelmDictionary::setDictionaryValue(CFStringRef key, CFDictionaryRef dict) { setValue(key, dict); }

void VelmDictionary::setArrayValue(CFStringRef key, CFArrayRef array) { setValue(key, array); }

// A value of another kind under key, such as a string, answers defaultValue just as a missing key
// does.
CFNumberRef VelmDictionary::getNumberValue(CFStringRef key, CFNumberRef defaultValue) const {
  CFTypeRef value = OfType(getValue(key), CFNumberGetTypeID());
  return value != nullptr ? static_cast<CFNumberRef>(value) : defaultValue;
}

CFStringRef VelmDictionary::getStringValue(CFStringRef key, CFStringRef defaultValue) const {
  CFTypeRef value = OfType(getValue(key), CFStringGetTypeID());
  return value != nullptr ? static_cast<CFStringRef>(value) : defaultValue;
}

void VelmDictionary::setNumberValue(CFStringRef key, CFNumberRef number) { setValue(key, number); }

void VelmDictionary::setStringValue(CFStringRef key, CFStringRef string) { setValue(key, string); }

bool VelmDictionary::getBooleanValue(CFStringRef key, bool defaultValue) const {
  CFTypeRef value = getValue(key);
  if (value == nullptr) {
    return defaultValue;
  }
  if (CFGetTypeID(value) == CFBooleanGetTypeID()) {
    return CFBooleanGetValue(static_cast<CFBooleanRef>(value));
  }
  SInt32 number = 0;
  // A number counts only when CFNumberGetValue reports an exact SInt32 conversion: 2 gives true
  // and 0 gives false. Any other kind gives defaultValue.
  if (CFGetTypeID(value) == CFNumberGetTypeID() &&
      CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number)) {
    return number != 0;
  }
  return defaultValue;
}

void VelmDictionary::setBooleanValue(CFStringRef key, bool value) {
  setValue(key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

// true means a number or boolean was found. Whether the conversion to type was exact is not
// reported.
bool VelmDictionary::readNumber(CFStringRef key, CFNumberType type, void* value) const {
  CFTypeRef stored = getValue(key);
  if (stored == nullptr) {
    return false;
  }
  if (CFGetTypeID(stored) == CFNumberGetTypeID()) {
    CFNumberGetValue(static_cast<CFNumberRef>(stored), type, value);
    return true;
  }
  if (CFGetTypeID(stored) == CFBooleanGetTypeID()) {
    // A boolean reads as the number 0 or 1.
    const SInt32 flag = CFBooleanGetValue(static_cast<CFBooleanRef>(stored)) ? 1 : 0;
    // A temporary CFNumber carries the flag so the caller's type applies: true read as
    // kCFNumberDoubleType gives 1.0.
    CFRef<CFNumberRef> number =
        CFRef<CFNumberRef>::Adopt(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &flag));
    if (!number) {
      return false;
    }
    CFNumberGetValue(number, type, value);
    return true;
  }
  return false;
}

// value must point to data of type. Writability is checked before allocating, and a failed
// CFNumberCreate is traced as out of memory.
void VelmDictionary::writeNumber(CFStringRef key, CFNumberType type, const void* value) {
  if (writable() == nullptr) {
    return;
  }
  CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(kCFAllocatorDefault, type, value));
  if (!number) {
    VELM_TRAIL(kVelmErrOutOfMemory);
    return;
  }
  setValue(key, number);
}
