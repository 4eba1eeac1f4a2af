#pragma once
// Private: the object model behind every CoreFoundation reference.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "CFBase.h"

namespace cf {

// Type identifiers, fixed for the whole layer.
enum TypeID : CFTypeID {
  kTypeNotAType = 0,
  kTypeAllocator = 1,
  kTypeNull = 2,
  kTypeBoolean = 3,
  kTypeNumber = 4,
  kTypeString = 5,
  kTypeData = 6,
  kTypeArray = 7,
  kTypeDictionary = 8,
  kTypeSet = 9,
  kTypeDate = 10,
  kTypeTimeZone = 11,
  kTypeURL = 12,
  kTypeError = 13,
  kTypeBundle = 14,
  kTypeUUID = 15,
  kTypeLocale = 16,
  kTypeReadStream = 17,
  kTypeWriteStream = 18,
  kTypeCharacterSet = 19,
  kTypeCount
};

// Base of every object. The count starts at 1; immortal objects ignore retain and
// release and live in static storage.
struct Object {
  explicit Object(CFTypeID id) : typeID(id) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // Called only with an object of the same type id.
  virtual bool Equal(const Object& other) const { return this == &other; }
  virtual CFHashCode Hash() const { return static_cast<CFHashCode>(reinterpret_cast<uintptr_t>(this) >> 4); }
  // The text "%@" and CFCopyDescription show.
  virtual CFStringRef CopyDescription() const;

  const CFTypeID typeID;
  std::atomic<CFIndex> refCount{1};
  bool immortal = false;
};

inline const Object* AsObject(CFTypeRef ref) { return static_cast<const Object*>(ref); }

// The object as T when it is of type id, else nullptr.
template <class T>
inline const T* As(CFTypeRef ref, CFTypeID id) {
  const Object* object = AsObject(ref);
  return (object != nullptr && object->typeID == id) ? static_cast<const T*>(object) : nullptr;
}
template <class T>
inline T* AsMutable(CFTypeRef ref, CFTypeID id) {
  return const_cast<T*>(As<T>(ref, id));
}

// String helpers shared by the layer's sources.
CFStringRef CreateString(std::u16string chars);
CFMutableStringRef CreateMutableString(std::u16string chars);
// NULL when text is not valid UTF-8.
CFStringRef CreateStringFromUTF8(std::string_view text);
// Lone surrogates become U+FFFD.
std::string ToUTF8(CFStringRef str);
std::u16string UTF8ToUTF16(std::string_view text, bool* ok);
std::string UTF16ToUTF8(std::u16string_view chars, bool* lossless);
// The characters of a string (an empty view for NULL or a non-string).
std::u16string_view Chars(CFStringRef str);

// A hash over UTF-16 units, shared by strings and anything that hashes text.
CFHashCode HashChars(std::u16string_view chars);

}  // namespace cf
