#include "CFData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CFCollections.h"
#include "CFRuntime.h"

// Bytes are either owned in a vector or, for no-copy data, the caller's buffer.
struct __CFData : cf::Object {
  __CFData(bool mutableData, CFIndex capacity) : cf::Object(cf::kTypeData), isMutable(mutableData) {
    // At least one byte of capacity keeps the byte pointer non-null when empty.
    bytes.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 1);
  }
  __CFData(const UInt8* externalBytes, CFIndex length, bool freeBytes)
      : cf::Object(cf::kTypeData),
        isMutable(false),
        external(externalBytes),
        externalLength(static_cast<size_t>(length)),
        freeExternal(freeBytes) {}
  ~__CFData() override {
    if (freeExternal) std::free(const_cast<UInt8*>(external));
  }

  const UInt8* Bytes() const { return external != nullptr ? external : bytes.data(); }
  size_t Length() const { return external != nullptr ? externalLength : bytes.size(); }

  bool Equal(const cf::Object& other) const override {
    const auto& o = static_cast<const __CFData&>(other);
    return Length() == o.Length() && (Length() == 0 || std::memcmp(Bytes(), o.Bytes(), Length()) == 0);
  }

  // The length and at most the first 80 bytes.
  CFHashCode Hash() const override {
    uint64_t h = 1469598103934665603ULL ^ Length();
    const size_t n = Length() < 80 ? Length() : 80;
    for (size_t i = 0; i < n; ++i) {
      h ^= Bytes()[i];
      h *= 1099511628211ULL;
    }
    return static_cast<CFHashCode>(h);
  }

  CFStringRef CopyDescription() const override {
    constexpr size_t kShown = 64;
    char head[96];
    std::snprintf(head, sizeof head, "<CFData %p [%zu bytes]>{0x", static_cast<const void*>(this), Length());
    std::string text = head;
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < Length() && i < kShown; ++i) {
      text.push_back(kHex[Bytes()[i] >> 4]);
      text.push_back(kHex[Bytes()[i] & 15]);
    }
    if (Length() > kShown) text += "...";
    text += "}";
    return cf::CreateStringFromUTF8(text);
  }

  const bool isMutable;
  std::vector<UInt8> bytes;
  const UInt8* external = nullptr;
  size_t externalLength = 0;
  bool freeExternal = false;
};

namespace {

const __CFData* AsData(CFTypeRef ref) { return cf::As<__CFData>(ref, cf::kTypeData); }

__CFData* AsMutableData(CFTypeRef ref) {
  __CFData* data = cf::AsMutable<__CFData>(ref, cf::kTypeData);
  return (data != nullptr && data->isMutable) ? data : nullptr;
}

bool RangeWithin(CFRange range, size_t length) {
  return range.location >= 0 && range.length >= 0 &&
         static_cast<size_t>(range.location) <= length &&
         static_cast<size_t>(range.length) <= length - static_cast<size_t>(range.location);
}

__CFData* CreateWithBytes(bool mutableData, CFIndex capacity, const UInt8* bytes, size_t length) {
  auto* data = new __CFData(mutableData, capacity > static_cast<CFIndex>(length) ? capacity : static_cast<CFIndex>(length));
  if (length > 0) data->bytes.assign(bytes, bytes + length);
  return data;
}

}  // namespace

CFTypeID CFDataGetTypeID(void) { return cf::kTypeData; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  return CreateWithBytes(false, 0, bytes, static_cast<size_t>(length));
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator) {
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  const bool freeBytes = bytesDeallocator != kCFAllocatorNull;
  if (bytes == nullptr) return new __CFData(false, 0);
  return new __CFData(bytes, length, freeBytes);
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef theData) {
  const __CFData* data = AsData(theData);
  if (data == nullptr) return nullptr;
  return CreateWithBytes(false, 0, data->Bytes(), data->Length());
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity) {
  if (capacity < 0) return nullptr;
  return new __CFData(true, capacity);
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFDataRef theData) {
  const __CFData* data = AsData(theData);
  if (data == nullptr || capacity < 0) return nullptr;
  return CreateWithBytes(true, capacity, data->Bytes(), data->Length());
}

CFIndex CFDataGetLength(CFDataRef theData) {
  const __CFData* data = AsData(theData);
  return data == nullptr ? 0 : static_cast<CFIndex>(data->Length());
}

const UInt8* CFDataGetBytePtr(CFDataRef theData) {
  const __CFData* data = AsData(theData);
  return data == nullptr ? nullptr : data->Bytes();
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData) {
  __CFData* data = AsMutableData(theData);
  return data == nullptr ? nullptr : data->bytes.data();
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer) {
  const __CFData* data = AsData(theData);
  if (data == nullptr || buffer == nullptr || !RangeWithin(range, data->Length()) || range.length == 0) return;
  std::memcpy(buffer, data->Bytes() + range.location, static_cast<size_t>(range.length));
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length) {
  __CFData* data = AsMutableData(theData);
  if (data == nullptr || length < 0) return;
  data->bytes.resize(static_cast<size_t>(length), 0);
}

void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength) {
  __CFData* data = AsMutableData(theData);
  if (data == nullptr || extraLength < 0) return;
  data->bytes.resize(data->bytes.size() + static_cast<size_t>(extraLength), 0);
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) {
  CFDataReplaceBytes(theData, CFRangeMake(CFDataGetLength(theData), 0), bytes, length);
}

void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8* newBytes, CFIndex newLength) {
  __CFData* data = AsMutableData(theData);
  if (data == nullptr || newLength < 0 || (newBytes == nullptr && newLength > 0) ||
      !RangeWithin(range, data->bytes.size()))
    return;
  // Copy first: the new bytes may lie inside this data.
  std::vector<UInt8> replacement(newBytes, newBytes + newLength);
  auto first = data->bytes.begin() + range.location;
  data->bytes.erase(first, first + range.length);
  data->bytes.insert(data->bytes.begin() + range.location, replacement.begin(), replacement.end());
}

void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range) {
  CFDataReplaceBytes(theData, range, nullptr, 0);
}
