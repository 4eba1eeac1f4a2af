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

// True when range lies inside a sequence of length elements.
inline bool RangeInside(CFRange range, size_t length) {
  return range.location >= 0 && range.length >= 0 &&
         static_cast<size_t>(range.location) <= length &&
         static_cast<size_t>(range.length) <= length - static_cast<size_t>(range.location);
}

// Unicode units shared by the layer's text code.
inline bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The code point at i and its length in units; lone surrogates stand for themselves.
inline uint32_t CodePointAt(std::u16string_view text, size_t i, size_t* units) {
  if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    *units = 2;
    return 0x10000 + ((text[i] - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
  }
  *units = 1;
  return text[i];
}

// Appends c (at most U+10FFFF) as one UTF-16 unit or a surrogate pair.
inline void AppendUTF16(std::u16string& out, uint32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

// Writes c (at most U+10FFFF) as UTF-8 and returns the number of bytes (1 to 4).
inline int EncodeUTF8(uint32_t c, unsigned char out[4]) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

inline void AppendUTF8(std::string& out, uint32_t c) {
  unsigned char bytes[4];
  out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(EncodeUTF8(c, bytes)));
}

}  // namespace cf
