/*
 * Wraps a 16-byte identifier in a runtime object whose bytes are fixed at construction. The bytes
 * are drawn at random through libuuid, passed in one by one or as a CFUUIDBytes struct, or parsed
 * from text. Equality compares all 16 bytes, and text forms come from uuid_unparse_upper, so they
 * are always upper case.
 */
#include "CFUUID.h"

#include <uuid/uuid.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "CFRuntime.h"

struct __CFUUID : cf::Object {
  explicit __CFUUID(const std::array<UInt8, 16>& value) : cf::Object(cf::kTypeUUID), bytes(value) {}

  // The cast is unchecked, so other must be a UUID object.
  bool Equal(const cf::Object& other) const override { return bytes == static_cast<const __CFUUID&>(other).bytes; }
  // The hash is the first sizeof(CFHashCode) bytes read as one word. Identifiers that differ only
  // in later bytes collide, though Equal still tells them apart.
  CFHashCode Hash() const override {
    CFHashCode hash = 0;
    std::memcpy(&hash, bytes.data(), sizeof hash);
    return hash;
  }
  CFStringRef CopyDescription() const override {
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "<CFUUID %p> ", static_cast<const void*>(this));
    return cf::CreateStringFromUTF8(prefix + Text());
  }

  std::string Text() const {
    // 36 characters plus the terminating NUL.
    char text[37];
    uuid_unparse_upper(bytes.data(), text);
    return text;
  }

  const std::array<UInt8, 16> bytes;
};

namespace {

const __CFUUID* AsUUID(CFTypeRef ref) { return cf::As<__CFUUID>(ref, cf::kTypeUUID); }

}  // namespace

CFTypeID CFUUIDGetTypeID(void) { return cf::kTypeUUID; }

CFUUIDRef CFUUIDCreate(CFAllocatorRef) {
  std::array<UInt8, 16> bytes;
  uuid_generate_random(bytes.data());
  return new __CFUUID(bytes);
}

CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3, UInt8 byte4,
                                UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9, UInt8 byte10,
                                UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14, UInt8 byte15) {
  return new __CFUUID({byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9, byte10, byte11, byte12,
                       byte13, byte14, byte15});
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) {
  std::array<UInt8, 16> value;
  std::memcpy(value.data(), &bytes, value.size());
  return new __CFUUID(value);
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef uuidStr) {
  if (CFGetTypeID(uuidStr) != cf::kTypeString) return nullptr;
  std::string text = cf::ToUTF8(uuidStr);
  // Braces are stripped only when both enclose exactly 36 characters; uuid_parse then checks the
  // digits and hyphens.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return nullptr;
  std::array<UInt8, 16> value;
  if (uuid_parse(text.c_str(), value.data()) != 0) return nullptr;
  return new __CFUUID(value);
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid) {
  const __CFUUID* object = AsUUID(uuid);
  return object == nullptr ? nullptr : cf::CreateStringFromUTF8(object->Text());
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
  CFUUIDBytes bytes{};
  // A ref that is not a UUID gives all-zero bytes.
  if (const __CFUUID* object = AsUUID(uuid)) std::memcpy(&bytes, object->bytes.data(), sizeof bytes);
  return bytes;
}
