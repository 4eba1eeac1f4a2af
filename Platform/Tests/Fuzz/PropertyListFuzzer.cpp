// libFuzzer target for the property-list readers. Any input must either parse or fail
// with an error; whatever parses must write in both forms, and a written form must read
// back and write again to the same bytes.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

CFRef<CFDataRef> Write(CFPropertyListRef plist, CFPropertyListFormat format) {
  return CFRef<CFDataRef>::Adopt(CFPropertyListCreateData(nullptr, plist, format, 0, nullptr));
}

bool SameBytes(CFDataRef a, CFDataRef b) {
  return CFDataGetLength(a) == CFDataGetLength(b) &&
         std::memcmp(CFDataGetBytePtr(a), CFDataGetBytePtr(b), static_cast<size_t>(CFDataGetLength(a))) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size > (1u << 20)) return 0;
  const CFOptionFlags options = size % 3;  // immutable, mutable containers, or containers and leaves
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(
      CFDataCreateWithBytesNoCopy(nullptr, bytes, static_cast<CFIndex>(size), kCFAllocatorNull));
  CFErrorRef error = nullptr;
  CFRef<CFTypeRef> plist = CFRef<CFTypeRef>::Adopt(CFPropertyListCreateWithData(nullptr, data, options, nullptr, &error));
  const CFRef<CFErrorRef> heldError = CFRef<CFErrorRef>::Adopt(error);
  if (!plist) {
    if (error == nullptr) std::abort();  // a failure always says why
    return 0;
  }
  if (error != nullptr) std::abort();
  for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    CFRef<CFDataRef> first = Write(plist, format);
    if (!first) std::abort();
    CFRef<CFTypeRef> again = CFRef<CFTypeRef>::Adopt(
        CFPropertyListCreateWithData(nullptr, first, kCFPropertyListImmutable, nullptr, nullptr));
    if (!again) std::abort();
    CFRef<CFDataRef> second = Write(again, format);
    if (!second || !SameBytes(first, second)) std::abort();
  }
  return 0;
}
