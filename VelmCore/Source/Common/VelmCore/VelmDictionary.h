#pragma once
// Typed access with defaults to a CoreFoundation dictionary whose keys are strings and
// whose values are property-list objects.
//
// A wrapper made by the default constructor owns its dictionary and empties it when it
// is destroyed; the other constructors retain the given dictionary, read-only for an
// immutable one. Getters answer the default for an absent key (or a value of another
// kind) and log nothing; a setter on a read-only wrapper logs 1003 and stores nothing.
// Results are borrowed unless the name says copy. Not thread-safe.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include "VelmCoreExport.h"

class VELM_EXPORT VelmDictionary {
 public:
  VelmDictionary();
  explicit VelmDictionary(CFDictionaryRef dict);
  explicit VelmDictionary(CFMutableDictionaryRef dict);
  VelmDictionary(const VelmDictionary&) = delete;
  VelmDictionary& operator=(const VelmDictionary&) = delete;
  virtual ~VelmDictionary();

  // Null for a read-only wrapper.
  CFMutableDictionaryRef mutableDictionary() const;
  // New mutable copies, owned by the caller; null for a null dictionary.
  CFMutableDictionaryRef copyDictionary() const;
  static CFMutableDictionaryRef copyDictionary(CFDictionaryRef dict);

  // A new array of the keys (values) in enumeration order, kept by the wrapper until the
  // next call of the same function; null for an empty dictionary.
  CFArrayRef getKeys();
  CFArrayRef getValues();

  bool containsKey(CFStringRef key) const;
  bool containsValue(CFTypeRef value) const;

  CFTypeRef getValue(CFStringRef key) const;
  void setValue(CFStringRef key, CFTypeRef value);
  CFDictionaryRef getDictionaryValue(CFStringRef key) const;
  CFArrayRef getArrayValue(CFStringRef key) const;
  void setDictionaryValue(CFStringRef key, CFDictionaryRef dict);
  void setArrayValue(CFStringRef key, CFArrayRef array);

  CFNumberRef getNumberValue(CFStringRef key, CFNumberRef defaultValue) const;
  CFStringRef getStringValue(CFStringRef key, CFStringRef defaultValue) const;
  void setNumberValue(CFStringRef key, CFNumberRef number);
  void setStringValue(CFStringRef key, CFStringRef string);

  bool getBooleanValue(CFStringRef key, bool defaultValue) const;
  void setBooleanValue(CFStringRef key, bool value);

  // The stored number converted to T (a stored 1.7 read as int gives 1).
  template <class T, CFNumberType kType>
  T getNumberValue(CFStringRef key, T defaultValue) const {
    T value = defaultValue;
    return readNumber(key, kType, &value) ? value : defaultValue;
  }
  // Stores a new number of type kType.
  template <class T, CFNumberType kType>
  void setNumberValue(CFStringRef key, T value) {
    writeNumber(key, kType, &value);
  }

  int8_t getCharValue(CFStringRef key, int8_t defaultValue) const {
    return getNumberValue<int8_t, kCFNumberCharType>(key, defaultValue);
  }
  int16_t getShortValue(CFStringRef key, int16_t defaultValue) const {
    return getNumberValue<int16_t, kCFNumberShortType>(key, defaultValue);
  }
  int32_t getIntValue(CFStringRef key, int32_t defaultValue) const {
    return getNumberValue<int32_t, kCFNumberIntType>(key, defaultValue);
  }
  int64_t getLongValue(CFStringRef key, int64_t defaultValue) const {
    return getNumberValue<int64_t, kCFNumberLongType>(key, defaultValue);
  }
  float getFloatValue(CFStringRef key, float defaultValue) const {
    return getNumberValue<float, kCFNumberFloatType>(key, defaultValue);
  }
  double getDoubleValue(CFStringRef key, double defaultValue) const {
    return getNumberValue<double, kCFNumberDoubleType>(key, defaultValue);
  }
  void setCharValue(CFStringRef key, int8_t value) { setNumberValue<int8_t, kCFNumberCharType>(key, value); }
  void setShortValue(CFStringRef key, int16_t value) { setNumberValue<int16_t, kCFNumberShortType>(key, value); }
  void setIntValue(CFStringRef key, int32_t value) { setNumberValue<int32_t, kCFNumberIntType>(key, value); }
  void setLongValue(CFStringRef key, int64_t value) { setNumberValue<int64_t, kCFNumberLongType>(key, value); }
  void setFloatValue(CFStringRef key, float value) { setNumberValue<float, kCFNumberFloatType>(key, value); }
  void setDoubleValue(CFStringRef key, double value) { setNumberValue<double, kCFNumberDoubleType>(key, value); }

 private:
  // Reads a stored number (or boolean) as type; false when absent or of another kind.
  bool readNumber(CFStringRef key, CFNumberType type, void* value) const;
  void writeNumber(CFStringRef key, CFNumberType type, const void* value);
  // The dictionary to write to; logs 1003 for a read-only wrapper.
  CFMutableDictionaryRef writable();

  // Null for a read-only wrapper; otherwise the same object as fDictionary, which holds it.
  CFMutableDictionaryRef fMutableDictionary;
  CFRef<CFDictionaryRef> fDictionary;
  CFRef<CFArrayRef> fKeys;
  CFRef<CFArrayRef> fValues;
  bool fOwns;
};
