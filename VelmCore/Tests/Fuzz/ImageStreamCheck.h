#pragma once
// The property the image stream fuzz target checks, shared with the unit test that replays
// its corpus: a stream either reads into an image or gets a status and no image; an image
// that reads saves, and the saved stream reads back to the same pixels.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmRect.h"

namespace VelmImageStreamCheck {

enum Outcome { kRefused = 0, kAccepted = 1, kBroken = -1, kSkipped = 2 };

// Headers claiming more than this many pixels or bytes are skipped, so runs stay in memory.
constexpr int64_t kMaxPixels = int64_t{64} << 20;
constexpr int64_t kMaxBytes = int64_t{64} << 20;

inline int32_t HeaderField(const uint8_t* bytes, int index) {
  int32_t value;
  memcpy(&value, bytes + 4 * index, 4);
  return value;
}

inline __VelmImage* ReadImage(const uint8_t* bytes, size_t size, VelmErrorStatus& status) {
  CFDataRef data = CFDataCreate(nullptr, bytes, static_cast<CFIndex>(size));
  __VelmStream* stream = VelmStreamCreateForData(data);
  CFRelease(data);
  __VelmImage* image = reinterpret_cast<__VelmImage*>(1);
  status = VelmStreamOpen(stream);
  if (status == kVelmNoErr) status = VelmImageCreateFromStream(stream, &image);
  else image = nullptr;
  VelmStreamRelease(stream);
  return image;
}

inline std::vector<uint8_t> Pixels(__VelmImage* image) {
  std::vector<uint8_t> bytes(static_cast<size_t>(VelmImageGetRowBytes(image) * VelmImageGetHeight(image)));
  if (VelmImageRead2(image, VelmImageGetBounds(image), 0, -1, bytes.data(), 0, 0) != kVelmNoErr) bytes.clear();
  return bytes;
}

inline Outcome Check(const uint8_t* bytes, size_t size) {
  if (size >= 28) {
    const int64_t pixels = int64_t{HeaderField(bytes, 1)} * HeaderField(bytes, 2);
    const int64_t pixelBytes = int64_t{HeaderField(bytes, 3) / 8} * HeaderField(bytes, 6);
    if (pixels > kMaxPixels || (pixelBytes > 0 && pixels > kMaxBytes / pixelBytes)) return kSkipped;
  }
  VelmErrorStatus status = kVelmNoErr;
  __VelmImage* image = ReadImage(bytes, size, status);
  if (status != kVelmNoErr) return image == nullptr ? kRefused : kBroken;
  if (image == nullptr) return kBroken;

  Outcome outcome = kBroken;
  CFMutableDataRef saved = CFDataCreateMutable(nullptr, 0);
  __VelmStream* stream = VelmStreamCreateForData(saved);
  if (VelmStreamOpen(stream) == kVelmNoErr && VelmImageSaveToStream(image, stream) == kVelmNoErr) {
    VelmErrorStatus again = kVelmNoErr;
    __VelmImage* back = ReadImage(CFDataGetBytePtr(saved), static_cast<size_t>(CFDataGetLength(saved)), again);
    if (again == kVelmNoErr && back) {
      const std::vector<uint8_t> first = Pixels(image);
      if (!first.empty() && first == Pixels(back) && VelmRectEqual(VelmImageGetBounds(image), VelmImageGetBounds(back)))
        outcome = kAccepted;
    }
    if (back) VelmImageRelease(back);
  }
  VelmStreamRelease(stream);
  CFRelease(saved);
  VelmImageRelease(image);
  return outcome;
}

}  // namespace VelmImageStreamCheck
