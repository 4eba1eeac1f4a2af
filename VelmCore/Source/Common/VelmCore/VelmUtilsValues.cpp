/*
 * Reads and writes typed values in CoreFoundation dictionaries and arrays through small templates
 * in an anonymous namespace. Setters go through SetNumber, SetRecord or SetObject, which skip null
 * dictionaries, keys and values. Getters go through Lookup and then GetNumber, GetRecord or
 * GetTyped, which check the stored object's type and fall back to zero or null. Each public pair
 * uses a fixed CFNumber type or record type, so a value reads back as stored only through the
 * getter that matches its setter. The remaining helpers build and compare dictionaries, copy keys,
 * and convert numbers.
 */
#include "VelmUtilsValues.h"

#include <CoreFoundation/CFRef.h>

#include <cstring>
#include <vector>

#include "CBaseCore.h"

namespace {

bool CanWrite(CFMutableDictionaryRef dict, CFStringRef key) { return dict != nullptr && key != nullptr; }

// Returns the borrowed value, or null for a null dictionary, a null key or an absent key.
CFTypeRef Lookup(CFDictionaryRef dict, CFStringRef key) {
  if (dict == nullptr || key == nullptr) {
    return nullptr;
  }
  return CFDictionaryGetValue(dict, key);
}

template <class T>
void SetNumber(CFMutableDictionaryRef dict, CFStringRef key, CFNumberType type, T value) {
  if (!CanWrite(dict, key)) {
    return;
  }
  // CFNumberCreate reads the local copy of value as the given type; the CFRef drops this
  // function's reference after the set, so the dictionary's own callbacks decide how long the
  // number lives.
  CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(kCFAllocatorDefault, type, &value));
  if (number) {
    CFDictionarySetValue(dict, key, number);
  }
}

// The stored number converted to T; a boolean reads as 0 or 1; anything else as 0.
template <class T>
T GetNumber(CFDictionaryRef dict, CFStringRef key, CFNumberType type) {
  CFTypeRef value = Lookup(dict, key);
  T result = 0;
  if (value == nullptr) {
    return result;
  }
  if (CFGetTypeID(value) == CFNumberGetTypeID()) {
    // The success result of CFNumberGetValue is ignored, so a number stored with another type
    // comes back converted, possibly with loss.
    CFNumberGetValue(static_cast<CFNumberRef>(value), type, &result);
  } else if (CFGetTypeID(value) == CFBooleanGetTypeID()) {
    // Lets a CFBoolean stored by other code read as 0 or 1 through every numeric getter.
    result = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
  }
  return result;
}

template <class T>
void SetRecord(CFMutableDictionaryRef dict, CFStringRef key, const T& value) {
  if (!CanWrite(dict, key)) {
    return;
  }
  // Copies every byte of the value as it lies in memory, padding if any, so the data reads back
  // correctly only with the same struct layout.
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(
      CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(&value), sizeof(T)));
  if (data) {
    CFDictionarySetValue(dict, key, data);
  }
}

// The record stored as raw data of exactly its size; zero-filled otherwise.
template <class T>
T GetRecord(CFDictionaryRef dict, CFStringRef key) {
  T result{};
  CFTypeRef value = Lookup(dict, key);
  // Only the length is checked, not a type tag: a 16-byte rectangle read through an 8-byte point
  // getter fails the check and yields zeros.
  if (value != nullptr && CFGetTypeID(value) == CFDataGetTypeID() &&
      CFDataGetLength(static_cast<CFDataRef>(value)) == CFIndex(sizeof(T))) {
    std::memcpy(&result, CFDataGetBytePtr(static_cast<CFDataRef>(value)), sizeof(T));
  }
  return result;
}

template <class Ref>
Ref GetTyped(CFDictionaryRef dict, CFStringRef key, CFTypeID type) {
  CFTypeRef value = Lookup(dict, key);
  // The object is borrowed, not retained, and a value of another type reads as null.
  return value != nullptr && CFGetTypeID(value) == type ? static_cast<Ref>(value) : nullptr;
}

void SetObject(CFMutableDictionaryRef dict, CFStringRef key, CFTypeRef value) {
  // A null value leaves any existing entry in place rather than removing it.
  if (CanWrite(dict, key) && value != nullptr) {
    CFDictionarySetValue(dict, key, value);
  }
}

}  // namespace

void VelmUtilsCFDictionarySetValueBool(CFMutableDictionaryRef dict, CFStringRef key, bool value) {
  // Stored as a 32-bit 1 or 0, not as a CFBoolean.
  SetNumber<SInt32>(dict, key, kCFNumberSInt32Type, value ? 1 : 0);
}

bool VelmUtilsCFDictionaryGetValueBool(CFDictionaryRef dict, CFStringRef key) {
  return GetNumber<SInt32>(dict, key, kCFNumberSInt32Type) != 0;
}

void VelmUtilsCFDictionarySetValueInt(CFMutableDictionaryRef dict, CFStringRef key, int value) {
  SetNumber<int>(dict, key, kCFNumberIntType, value);
}

int VelmUtilsCFDictionaryGetValueInt(CFDictionaryRef dict, CFStringRef key) {
  return GetNumber<int>(dict, key, kCFNumberIntType);
}

void VelmUtilsCFDictionarySetValueLongLong(CFMutableDictionaryRef dict, CFStringRef key, long long value) {
  SetNumber<long long>(dict, key, kCFNumberLongLongType, value);
}

long long VelmUtilsCFDictionaryGetValueLongLong(CFDictionaryRef dict, CFStringRef key) {
  return GetNumber<long long>(dict, key, kCFNumberLongLongType);
}

void VelmUtilsCFDictionarySetValueFloat(CFMutableDictionaryRef dict, CFStringRef key, float value) {
  SetNumber<float>(dict, key, kCFNumberFloatType, value);
}

float VelmUtilsCFDictionaryGetValueFloat(CFDictionaryRef dict, CFStringRef key) {
  return GetNumber<float>(dict, key, kCFNumberFloatType);
}

void VelmUtilsCFDictionarySetValueDouble(CFMutableDictionaryRef dict, CFStringRef key, double value) {
  SetNumber<double>(dict, key, kCFNumberDoubleType, value);
}

double VelmUtilsCFDictionaryGetValueDouble(CFDictionaryRef dict, CFStringRef key) {
  return GetNumber<double>(dict, key, kCFNumberDoubleType);
}

void VelmUtilsCFDictionarySetValuePointer(CFMutableDictionaryRef dict, CFStringRef key, const void* value) {
  // The address goes through intptr_t into a signed 64-bit number, so it only means something
  // inside the same process while the object still exists.
  SetNumber<SInt64>(dict, key, kCFNumberSInt64Type, static_cast<SInt64>(reinterpret_cast<intptr_t>(value)));
}

void* VelmUtilsCFDictionaryGetValuePointer(CFDictionaryRef dict, CFStringRef key) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(GetNumber<SInt64>(dict, key, kCFNumberSInt64Type)));
}

void VelmUtilsCFDictionarySetValueCFStringRef(CFMutableDictionaryRef dict, CFStringRef key, CFStringRef value) {
  SetObject(dict, key, value);
}

CFStringRef VelmUtilsCFDictionaryGetValueCFStringRef(CFDictionaryRef dict, CFStringRef key) {
  return GetTyped<CFStringRef>(dict, key, CFStringGetTypeID());
}

void VelmUtilsCFDictionarySetValueCFDataRef(CFMutableDictionaryRef dict, CFStringRef key, CFDataRef value) {
  SetObject(dict, key, value);
}

void VelmUtilsCFDictionarySetCFDictionary(CFMutableDictionaryRef dict, CFStringRef key, CFDictionaryRef value) {
  SetObject(dict, key, value);
}

CFDictionaryRef VelmUtilsCFDictionaryGetCFDictionary(CFDictionaryRef dict, CFStringRef key) {
  return GetTyped<CFDictionaryRef>(dict, key, CFDictionaryGetTypeID());
}

// Each expansion defines one setter and getter pair that store the record as raw data through
// SetRecord and GetRecord.
#define VELM_RECORD_ACCESSORS(Name, Type)                                                            \
  void VelmUtilsCFDictionarySetValue##Name(CFMutableDictionaryRef dict, CFStringRef key, Type value) { \
    SetRecord(dict, key, value);                                                                     \
  }                                                                                                  \
  Type VelmUtilsCFDictionaryGetValue##Name(CFDictionaryRef dict, CFStringRef key) {                  \
    return GetRecord<Type>(dict, key);                                                               \
  }

VELM_RECORD_ACCESSORS(VelmPoint, _VelmPoint)
VELM_RECORD_ACCESSORS(VelmPointF, _VelmPointF)
VELM_RECORD_ACCESSORS(VelmVec2, _VelmVec2)
VELM_RECORD_ACCESSORS(VelmVec2F, _VelmVec2F)
VELM_RECORD_ACCESSORS(VelmVec3, _VelmVec3)
VELM_RECORD_ACCESSORS(VelmVec3F, _VelmVec3F)
VELM_RECORD_ACCESSORS(VelmVec4, _VelmVec4)
VELM_RECORD_ACCESSORS(VelmVec4F, _VelmVec4F)
VELM_RECORD_ACCESSORS(VelmRect, _VelmRect)
VELM_RECORD_ACCESSORS(VelmRectF, _VelmRectF)

#undef VELM_RECORD_ACCESSORS

void VelmUtilsCFDictionarySetKeyInt(CFMutableDictionaryRef dict, int intKey, CFTypeRef value) {
  if (dict == nullptr || value == nullptr) {
    return;
  }
  // The key is a CFNumber, so a string key such as "5" does not find this entry.
  CFRef<CFNumberRef> key = CFRef<CFNumberRef>::Adopt(VelmUtilsCFNumberCreateSInt32(intKey));
  if (key) {
    CFDictionarySetValue(dict, key, value);
  }
}

CFMutableDictionaryRef VelmUtilsCFDictionaryCreateMutable2(void) {
  // The kCFType callbacks retain keys and values and compare them with CFEqual and CFHash.
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

CFMutableArrayRef VelmUtilsCFDictionaryGetKeysCopy(CFDictionaryRef dict) {
  if (dict == nullptr) {
    return nullptr;
  }
  const CFIndex count = CFDictionaryGetCount(dict);
  // A capacity of count fits exactly the keys appended below; an empty dictionary gives an empty
  // array.
  CFMutableArrayRef keys = CFArrayCreateMutable(kCFAllocatorDefault, count, &kCFTypeArrayCallBacks);
  if (keys == nullptr || count == 0) {
    return keys;
  }
  std::vector<const void*> storage(static_cast<size_t>(count));
  // Keys come out in the dictionary's internal order.
  CFDictionaryGetKeysAndValues(dict, storage.data(), nullptr);
  for (const void* key : storage) {
    CFArrayAppendValue(keys, key);
  }
  return keys;
}

bool VelmUtilsCFDictionaryEqual(CFDictionaryRef a, CFDictionaryRef b) {
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  const CFIndex count = CFDictionaryGetCount(a);
  // Equal counts plus every key of a being present in b make the key sets equal, so b need not be
  // walked separately.
  if (count != CFDictionaryGetCount(b)) {
    return false;
  }
  std::vector<const void*> keys(static_cast<size_t>(count));
  std::vector<const void*> values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(a, keys.data(), values.data());
  for (CFIndex i = 0; i < count; ++i) {
    const void* other = nullptr;
    if (!CFDictionaryGetValueIfPresent(b, keys[size_t(i)], &other) || other == nullptr ||
        !CFEqual(values[size_t(i)], other)) {
      return false;
    }
  }
  return true;
}

CFNumberRef VelmUtilsCFNumberCreateSInt32(SInt32 value) {
  // The caller owns the new number.
  return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
}

void VelmUtilsCFArrayAppendValueUInt32(CFMutableArrayRef array, UInt32 value) {
  if (array == nullptr) {
    return;
  }
  // Values above 0x7FFFFFFF wrap to negative: 4294967295 is stored as -1.
  CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(VelmUtilsCFNumberCreateSInt32(SInt32(value)));
  if (number) {
    CFArrayAppendValue(array, number);
  }
}

void VelmUtilsCFArrayRemoveValue(CFMutableArrayRef array, CFTypeRef value) {
  if (array == nullptr || value == nullptr) {
    return;
  }
  // The match uses the array's equality callback, and only the first match is removed even if
  // duplicates follow.
  const CFIndex index = CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, CFArrayGetCount(array)), value);
  if (index != kCFNotFound) {
    CFArrayRemoveValueAtIndex(array, index);
  }
}

SInt32 VelmUtilsGetIntValue(CFNumberRef number) {
  SInt32 value = 0;
  if (number != nullptr) {
    // Converted to 32 bits; the success result of the conversion is ignored.
    CFNumberGetValue(number, kCFNumberSInt32Type, &value);
  }
  return value;
}

double VelmUtilsGetDoubleValue(CFNumberRef number) {
  double value = 0.0;
  if (number != nullptr) {
    CFNumberGetValue(number, kCFNumberDoubleType, &value);
  }
  return value;
}

SInt32 VelmUtilsCFValueGetInt(CFTypeRef value) {
  if (value == nullptr) {
    return 0;
  }
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) {
    // CFStringGetIntValue parses the string's leading integer, so "42" gives 42.
    return CFStringGetIntValue(static_cast<CFStringRef>(value));
  }
  if (type == CFNumberGetTypeID()) {
    return VelmUtilsGetIntValue(static_cast<CFNumberRef>(value));
  }
  return 0;
}

// The tables are static members of CBaseCore, so the returned pointers stay valid for as long as
// the program runs.
const CFArrayCallBacks* VelmUtilsGetArrayCallbacks(void) { return &CBaseCore::sArrayCallbacks; }

const CFDictionaryValueCallBacks* VelmUtilsGetDictionaryValueCallbacks(void) {
  return &CBaseCore::sDictionaryValueCallbacks;
}
