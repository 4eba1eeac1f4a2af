/*
 * Implements CFData over one internal type that either owns its bytes in a vector or points at a
 * caller's buffer without copying. Public functions check their argument through AsData or
 * AsMutableData. When that check fails they return a neutral result (NULL, 0 or no change), so
 * immutable data never reaches a mutating path. Copying bytes and changing the length run inside
 * Allocating, which turns a thrown std::exception into a false return and leaves the data as it
 * was. Appending and deleting are forms of CFDataReplaceBytes, which does the range check, the
 * aliasing copy and the move of the tail.
 */
#include "CFData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "CFCollections.h"
#include "CFRuntime.h"

// Bytes are either owned in a vector or, for no-copy data, the caller's buffer.
struct __CFData : cf::Object {
  explicit __CFData(bool mutableData) : cf::Object(cf::kTypeData), isMutable(mutableData) {
    // One byte of capacity keeps the byte pointer non-null when empty.
    bytes.reserve(1);
  }
  // No-copy data is always immutable. Its vector stays empty, and Bytes and Length read the
  // external pointer instead.
  __CFData(const UInt8* externalBytes, CFIndex length, bool freeBytes)
      : cf::Object(cf::kTypeData),
        isMutable(false),
        external(externalBytes),
        externalLength(static_cast<size_t>(length)),
        freeExternal(freeBytes) {}
  ~__CFData() override {
    // The buffer is freed only when the deallocator was not kCFAllocatorNull, and it must then
    // come from malloc for free to be valid.
    if (freeExternal) std::free(const_cast<UInt8*>(external));
  }

  // The external pointer decides which storage is live. No-copy data made from a NULL buffer uses
  // the vector form instead.
  const UInt8* Bytes() const { return external != nullptr ? external : bytes.data(); }
  size_t Length() const { return external != nullptr ? externalLength : bytes.size(); }

  bool Equal(const cf::Object& other) const override {
    const auto& o = static_cast<const __CFData&>(other);
    // Length is compared first, so memcmp runs only on equal, non-zero lengths.
    return Length() == o.Length() && (Length() == 0 || std::memcmp(Bytes(), o.Bytes(), Length()) == 0);
  }

  // The length and at most the first 80 bytes.
  CFHashCode Hash() const override {
    // The length is mixed into the seed before each byte is xored in and multiplied. Data that
    // differ only after byte 80 share a hash but still compare unequal through Equal.
    uint64_t h = 1469598103934665603ULL ^ Length();
    const size_t n = Length() < 80 ? Length() : 80;
    for (size_t i = 0; i < n; ++i) {
      h ^= Bytes()[i];
      h *= 1099511628211ULL;
    }
    return static_cast<CFHashCode>(h);
  }

  CFStringRef CopyDescription() const override {
    // At most 64 bytes are shown, two lowercase hex digits each, followed by "..." when more
    // exist. For example, bytes 0x0a 0xff read {0x0aff}.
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

// Immutable data is rejected as well as other types, so every mutator ignores data made by the
// immutable constructors.
__CFData* AsMutableData(CFTypeRef ref) {
  __CFData* data = cf::AsMutable<__CFData>(ref, cf::kTypeData);
  return (data != nullptr && data->isMutable) ? data : nullptr;
}

// Runs a change that allocates; false, with the data as it was, when memory runs out
// (no exception leaves the layer).
template <class Change>
bool Allocating(Change change) {
  // Catching std::exception covers the std::bad_alloc and std::length_error that vector growth can
  // throw.
  try {
    change();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// NULL when the bytes cannot be had.
__CFData* CreateWithBytes(bool mutableData, const UInt8* bytes, size_t length) {
  // For length 0 the assign is skipped, so a NULL bytes pointer with zero length gives empty data.
  auto* data = new __CFData(mutableData);
  if (length > 0 && !Allocating([&] { data->bytes.assign(bytes, bytes + length); })) {
    delete data;
    return nullptr;
  }
  return data;
}

}  // namespace

CFTypeID CFDataGetTypeID(void) { return cf::kTypeData; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  // A negative length, or a NULL buffer with a non-zero length, gives NULL. NULL with length 0
  // gives empty data.
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  return CreateWithBytes(false, bytes, static_cast<size_t>(length));
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator) {
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  // Any deallocator other than kCFAllocatorNull means free() on release; the allocator passed in
  // is not itself called.
  const bool freeBytes = bytesDeallocator != kCFAllocatorNull;
  // Here length is 0, so a NULL buffer becomes ordinary empty data with nothing to free later.
  if (bytes == nullptr) return new __CFData(false);
  return new __CFData(bytes, length, freeBytes);
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef theData) {
  const __CFData* data = AsData(theData);
  if (data == nullptr) return nullptr;
  // A copy always owns its bytes, which detaches it from the caller's buffer behind no-copy data.
  return CreateWithBytes(false, data->Bytes(), data->Length());
}

// The capacity is a hint only: mutable data grows as needed.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity) {
  if (capacity < 0) return nullptr;
  return new __CFData(true);
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFDataRef theData) {
  const __CFData* data = AsData(theData);
  if (data == nullptr || capacity < 0) return nullptr;
  // Bytes from either storage form are copied into an owned vector; capacity is checked only for
  // its sign.
  return CreateWithBytes(true, data->Bytes(), data->Length());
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
  // Mutable data always uses the vector, so data() is the live buffer. The pointer goes stale when
  // a later call grows the data.
  return data == nullptr ? nullptr : data->bytes.data();
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer) {
  const __CFData* data = AsData(theData);
  // A range outside the data, or an empty one, copies nothing.
  if (data == nullptr || buffer == nullptr || !cf::RangeInside(range, data->Length()) || range.length == 0) return;
  std::memcpy(buffer, data->Bytes() + range.location, static_cast<size_t>(range.length));
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length) {
  __CFData* data = AsMutableData(theData);
  if (data == nullptr || length < 0) return;
  // Resizing zero-fills growth and truncates when shorter; on allocation failure the length stays
  // as it was.
  Allocating([&] { data->bytes.resize(static_cast<size_t>(length), 0); });
}

void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength) {
  __CFData* data = AsMutableData(theData);
  if (data == nullptr || extraLength < 0) return;
  Allocating([&] { data->bytes.resize(data->bytes.size() + static_cast<size_t>(extraLength), 0); });
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) {
  // Appending replaces the empty range at the end. For a NULL or non-data argument the length
  // reads 0, and the check in CFDataReplaceBytes then ignores the call.
  CFDataReplaceBytes(theData, CFRangeMake(CFDataGetLength(theData), 0), bytes, length);
}

void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8* newBytes, CFIndex newLength) {
  __CFData* data = AsMutableData(theData);
  if (data == nullptr || newLength < 0 || (newBytes == nullptr && newLength > 0) ||
      !cf::RangeInside(range, data->bytes.size()))
    return;
  // New bytes from inside this data are copied first: growing may move the buffer.
  std::vector<UInt8> ownCopy;
  // std::less gives a total order over unrelated pointers, which the built-in < does not. The
  // whole capacity is tested because growth reallocates the entire buffer.
  const std::less<const UInt8*> before;
  if (newLength > 0 && !before(newBytes, data->bytes.data()) &&
      before(newBytes, data->bytes.data() + data->bytes.capacity())) {
    if (!Allocating([&] { ownCopy.assign(newBytes, newBytes + newLength); })) return;
    newBytes = ownCopy.data();
  }
  const size_t location = static_cast<size_t>(range.location);
  const size_t oldLength = static_cast<size_t>(range.length);
  const size_t count = static_cast<size_t>(newLength);
  const size_t size = data->bytes.size();
  if (count > oldLength) {
    // A failed growth leaves the data as it was.
    if (!Allocating([&] { data->bytes.resize(size + (count - oldLength)); })) return;
  }
  UInt8* bytes = data->bytes.data();
  // The tail after the replaced range moves to its new place before the new bytes are written, and
  // memmove handles the overlap. For example, size 10, range {2,3} and 5 new bytes: the vector
  // grows to 12, bytes 5..9 move to 7..11, and the new bytes go to 2..6.
  std::memmove(bytes + location + count, bytes + location + oldLength, size - location - oldLength);
  if (count > 0) std::memcpy(bytes + location, newBytes, count);
  // Shrinking comes after the move, so the tail is already in place when the vector is cut.
  if (count < oldLength) data->bytes.resize(size - (oldLength - count));
}

void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range) {
  // Deleting replaces the range with no bytes.
  CFDataReplaceBytes(theData, range, nullptr, 0);
}
