#pragma once
// The property the image stream fuzz target checks, shared with the unit test that replays
// its corpus: a stream either reads into an image or gets a status and no image; an image
// that reads saves, and the saved stream reads back to the same pixels, which it keeps
// through the swap store when purged.
//
// Every header is read, under a tile-byte limit of kTileBytesLimit (one tile of 64-byte
// pixels) and a tile cache of kCacheBytes, which holds the two images of a round trip. The limit is the oracle:
// a header whose image takes more bytes of tiles than the limit (its grid of 512-pixel
// tiles, as the tiled record holds it) must be refused, with nothing made; any other input
// may hold at its peak no more than its own copy, its tiles, the reader's two work blocks of
// one stream tile each and kAllowance. Reading must be linear work: at most kAllocationsPerByte
// allocations for each input byte plus kAllocationsPerTile for each tile (of the stream's
// grid and the record's), and at most kAllocatedPerByte bytes allocated for each input byte
// beyond its tiles, work blocks and kAllowance. The heap is measured through the
// sanitizers' allocation hooks (in a build without them nothing is measured); the fuzz
// target also bounds the thread's time for the whole check (VELM_IMAGE_STREAM_TIME_BOUND).
#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmRect.h"

extern "C" {
// The sanitizers' allocator interface; null without a sanitizer.
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                                    void (*onFree)(const volatile void*));
__attribute__((weak)) size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}

namespace VelmImageStreamCheck {

// kLimited: refused, its tiles being beyond the limit.
enum Outcome { kRefused = 0, kAccepted = 1, kBroken = -1, kLimited = 2 };

constexpr int64_t kTileBytesLimit = int64_t{16} << 20;
constexpr int64_t kCacheBytes = int64_t{40} << 20;
constexpr int64_t kAllowance = int64_t{1} << 20;
constexpr uint64_t kAllocationsPerByte = 4;
constexpr uint64_t kAllocationsPerTile = 64;
constexpr uint64_t kAllocatedPerByte = 64;
constexpr int64_t kRecordTileSize = 512;
constexpr int64_t kStreamTileSize = 256;

// What the heap does on this thread while a meter runs.
struct Figures {
  bool measured = false;  // false without the allocation hooks
  int64_t peakHeap = 0;   // bytes held at most, beyond those at the start
  uint64_t allocations = 0;
  uint64_t allocatedBytes = 0;
};

class HeapMeter;
inline thread_local HeapMeter* tMeter = nullptr;

// Measures the allocations of this thread while it lives.
class HeapMeter {
 public:
  HeapMeter() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_get_allocated_size != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    fFigures.measured = installed;
    tMeter = this;
  }
  ~HeapMeter() { tMeter = nullptr; }
  HeapMeter(const HeapMeter&) = delete;
  HeapMeter& operator=(const HeapMeter&) = delete;
  const Figures& Get() const { return fFigures; }

 private:
  static void OnMalloc(const volatile void*, size_t size) {
    HeapMeter* meter = tMeter;
    if (meter == nullptr) return;
    meter->fLive += static_cast<int64_t>(size);
    meter->fFigures.peakHeap = std::max(meter->fFigures.peakHeap, meter->fLive);
    ++meter->fFigures.allocations;
    meter->fFigures.allocatedBytes += size;
  }
  static void OnFree(const volatile void* pointer) {
    if (tMeter == nullptr) return;
    tMeter->fLive -= static_cast<int64_t>(__sanitizer_get_allocated_size(pointer));
  }

  int64_t fLive = 0;
  Figures fFigures;
};

// The process-wide settings of the check while it lives; the earlier ones after.
class Settings {
 public:
  Settings()
      : fLimit(VelmImageGetStreamTileBytesLimit()),
        fCache(CImageRecMgr::GetSharedInstance()->GetCacheMem()) {
    VelmImageSetStreamTileBytesLimit(kTileBytesLimit);
    VelmImageSetCacheMemAbsolute(static_cast<double>(kCacheBytes));
  }
  ~Settings() {
    VelmImageSetStreamTileBytesLimit(fLimit);
    CImageRecMgr::GetSharedInstance()->SetCacheMemAbsolute(fCache);
  }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

 private:
  int64_t fLimit;
  int64_t fCache;
};

inline int32_t HeaderField(const uint8_t* bytes, int index) {
  int32_t value;
  memcpy(&value, bytes + 4 * index, 4);
  return value;
}

// What the header announces: the bytes of the record's tiles and of one stream tile, and
// the tiles of both grids; all 0 for a header without a size (too short, or a width,
// height or pixel that is not positive).
struct Announced {
  int64_t tileBytes = 0, streamTileBytes = 0, tiles = 0;
};

inline Announced Announce(const uint8_t* bytes, size_t size) {
  Announced a;
  if (size < 28) return a;
  const int64_t width = HeaderField(bytes, 1), height = HeaderField(bytes, 2);
  const int64_t pixel = int64_t{HeaderField(bytes, 3) / 8} * HeaderField(bytes, 6);
  if (width < 1 || height < 1 || pixel < 1) return a;
  const auto cells = [&](int64_t side) { return ((width + side - 1) / side) * ((height + side - 1) / side); };
  // A pixel is at most 2^28 x 2^31 bytes and a grid at most 2^46 tiles of 2^18 pixels.
  const __int128 recordBytes = static_cast<__int128>(cells(kRecordTileSize)) * (kRecordTileSize * kRecordTileSize) *
                               static_cast<__int128>(pixel);
  const __int128 streamBytes = static_cast<__int128>(kStreamTileSize * kStreamTileSize) * pixel;
  a.tileBytes = recordBytes > INT64_MAX ? INT64_MAX : static_cast<int64_t>(recordBytes);
  a.streamTileBytes = streamBytes > INT64_MAX ? INT64_MAX : static_cast<int64_t>(streamBytes);
  a.tiles = cells(kRecordTileSize) + cells(kStreamTileSize);
  return a;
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

// True when what reading an input of size bytes cost keeps to the bounds above.
inline bool WithinBounds(const Figures& read, const Announced& announced, size_t size, VelmErrorStatus status) {
  if (!read.measured) return true;
  const bool limited = announced.tileBytes > kTileBytesLimit;
  // Beyond the limit nothing is made: the work blocks and the grid come after the check.
  const int64_t tiles = limited ? 0 : announced.tileBytes;
  const int64_t blocks = limited ? 0 : 2 * announced.streamTileBytes;
  // The input's own copy (the stream's data) is held too.
  const bool heap = read.peakHeap <= static_cast<int64_t>(size) + tiles + blocks + kAllowance;
  const uint64_t tileCount = limited ? 0 : static_cast<uint64_t>(announced.tiles);
  const bool work =
      read.allocations <= kAllocationsPerByte * size + kAllocationsPerTile * tileCount + kAllowance / 1024 &&
      read.allocatedBytes <= kAllocatedPerByte * size + static_cast<uint64_t>(tiles + blocks + kAllowance);
  if (!heap || !work)
    std::fprintf(stderr,
                 "image stream of %zu bytes (status %d, %lld bytes of tiles announced): peak heap %lld; %llu "
                 "allocations, %llu bytes allocated\n",
                 size, static_cast<int>(status), static_cast<long long>(announced.tileBytes),
                 static_cast<long long>(read.peakHeap), static_cast<unsigned long long>(read.allocations),
                 static_cast<unsigned long long>(read.allocatedBytes));
  return heap && work;
}

#ifdef VELM_IMAGE_STREAM_TIME_BOUND
// The thread's time, generous: far beyond what linear work takes in a sanitized build.
inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
constexpr double kSecondsConstant = 1.0;
constexpr double kSecondsPerKiB = 0.01;
constexpr double kSecondsPerTileMiB = 0.25;  // read, saved, read again and compared
#endif

inline Outcome CheckImage(const uint8_t* bytes, size_t size, const Announced& announced, Figures& read) {
  VelmErrorStatus status = kVelmNoErr;
  __VelmImage* image = nullptr;
  {
    HeapMeter meter;
    image = ReadImage(bytes, size, status);
    read = meter.Get();
  }
  if (!WithinBounds(read, announced, size, status)) {
    if (image) VelmImageRelease(image);
    return kBroken;
  }
  if (announced.tileBytes > kTileBytesLimit) {
    // 1006 when the header or the records' count fails first.
    if (image) VelmImageRelease(image);
    return image == nullptr && status == kVelmErrOutOfMemory   ? kLimited
           : image == nullptr && status == kVelmErrCorruptData ? kRefused
                                                               : kBroken;
  }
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
      // Purged, the tiles go through the swap store and come back the same.
      if (!first.empty() && first == Pixels(back) && VelmRectEqual(VelmImageGetBounds(image), VelmImageGetBounds(back)) &&
          VelmImagePurge(back) == kVelmNoErr && first == Pixels(back))
        outcome = kAccepted;
    }
    if (back) VelmImageRelease(back);
  }
  VelmStreamRelease(stream);
  CFRelease(saved);
  VelmImageRelease(image);
  return outcome;
}

// figures: when not null, what reading the input cost.
inline Outcome Check(const uint8_t* bytes, size_t size, Figures* figures = nullptr) {
#ifdef VELM_IMAGE_STREAM_TIME_BOUND
  const double start = ThreadSeconds();
#endif
  const Settings settings;
  const Announced announced = Announce(bytes, size);
  Figures read;
  const Outcome outcome = CheckImage(bytes, size, announced, read);
  if (figures != nullptr) *figures = read;
#ifdef VELM_IMAGE_STREAM_TIME_BOUND
  const double seconds = ThreadSeconds() - start;
  const double tileMiB = announced.tileBytes > kTileBytesLimit ? 0 : static_cast<double>(announced.tileBytes) / (1 << 20);
  if (seconds > kSecondsConstant + kSecondsPerKiB * static_cast<double>(size) / 1024 + kSecondsPerTileMiB * tileMiB) {
    std::fprintf(stderr, "image stream of %zu bytes (%.1f MiB of tiles): %.3f s\n", size, tileMiB, seconds);
    return kBroken;
  }
#endif
  return outcome;
}

}  // namespace VelmImageStreamCheck
