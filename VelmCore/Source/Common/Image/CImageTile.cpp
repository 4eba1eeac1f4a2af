/*
 * Implements the tile's pixel memory and the record's tile transfers. Realloc sizes the memory to
 * height × rowBytes in the storage kind that storageKind names. It goes through FreeBlock, so the
 * old block first returns to the allocator that made it. Free drops the block, the data object and
 * the content together. GetDataPtr resolves the pointer lazily for data-backed tiles, so SetData
 * and Realloc only need to clear it. The use lock is one atomic flag that AcquireUse spins on.
 * GetImageTile and SetImageTile move pixels between a record and a tile after checking that the
 * tile can hold the requested planes.
 */
#include "CImageTile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "CImageRec.h"
#include "CMemPool.h"
#include "CTileBlockCache.h"
#include "ImageDump.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmStream.h"

namespace {

// Narrows a byte count to int32, turning negatives and anything past INT32_MAX into 0 instead of
// wrapping; 3000000000 gives 0.
int32_t Int32Or0(int64_t v) { return v >= 0 && v <= INT32_MAX ? static_cast<int32_t>(v) : 0; }

// A missing key or a value that is not a number gives 0, so a partial dictionary makes a tile with
// zero fields.
int32_t GetInt(CFDictionaryRef dict, CFStringRef key) {
  const void* value = CFDictionaryGetValue(dict, key);
  int32_t out = 0;
  if (value && CFGetTypeID(value) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &out);
  return out;
}

// If the number cannot be made, the key is left unset.
void SetInt(CFMutableDictionaryRef dict, CFStringRef key, int32_t value) {
  CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
  if (number) CFDictionarySetValue(dict, key, number.get());
}

}  // namespace

CImageTile::CImageTile() = default;

CImageTile::CImageTile(int x, int y, int width, int height, int newPlanes, int newDepth)
    : planes(newPlanes), bounds{x, y, width, height}, depth(newDepth) {
  // depth is in bits and the product is taken in int64 before narrowing: 16 bits and 4 planes give
  // colBytes (16/8)*4 = 8, and 256 wide gives rowBytes 2048; depths under 8 give 0.
  const int64_t pixel = static_cast<int64_t>(newDepth / 8) * newPlanes;
  colBytes = Int32Or0(pixel);
  rowBytes = Int32Or0(pixel * width);
}

CImageTile::CImageTile(CFDictionaryRef info) {
  // A null dictionary leaves the default, empty tile.
  if (!info) return;
  bounds = _VelmRect{GetInt(info, CFSTR("tile_x")), GetInt(info, CFSTR("tile_y")), GetInt(info, CFSTR("tile_width")),
                     GetInt(info, CFSTR("tile_height"))};
  depth = GetInt(info, CFSTR("depth"));
  rowBytes = GetInt(info, CFSTR("rowbytes"));
  colBytes = GetInt(info, CFSTR("colbytes"));
  const void* raw = CFDictionaryGetValue(info, CFSTR("raw"));
  if (raw && CFGetTypeID(raw) == CFDataGetTypeID()) {
    // Shared, not copied: both tiles see the same pixels.
    SetData(static_cast<CFMutableDataRef>(const_cast<void*>(raw)));
    // allocatedBytes follows the shared data's length, so a later Realloc of the same size keeps
    // these pixels.
    allocatedBytes = Int32Or0(CFDataGetLength(data));
  }
  const void* attached = CFDictionaryGetValue(info, CFSTR("--content--"));
  content = CFRef<CFTypeRef>(attached);
}

CImageTile::~CImageTile() { Free(); }

// Each kind with its own block returns it to the allocator that made it, sized by allocatedBytes;
// with kind 0 the pointer is into data, which Free releases separately.
void CImageTile::FreeBlock() {
  if (!dataPtr) return;
  switch (storageKind) {
    case kVelmTileStorageMalloc:
      CTileBlockCache::Shared().Give(dataPtr, static_cast<size_t>(allocatedBytes));
      break;
    case kVelmTileStoragePages: VelmProcessFreeVirtualMemory(dataPtr, static_cast<size_t>(allocatedBytes)); break;
    case kVelmTileStoragePool: CMemPool::GetSharedInstance()->ReleaseBlock(dataPtr); break;
    default: break;  // kind 0: dataPtr points into data
  }
  // Cleared so a second call, or a Realloc after Free, never returns the same block twice.
  dataPtr = nullptr;
}

// The block goes before data because dataPtr may point into it; the coherence state resets because
// no copy of the pixels remains.
void CImageTile::Free() {
  FreeBlock();
  data = nullptr;
  content = nullptr;
  allocatedBytes = 0;
  coherenceState = kVelmTileCoherenceNone;
}

// Fills the first row by doubling: with 4-byte pixels and a 10-pixel row (40 bytes), the copies
// are 4, 8, 16 and then the last 12 bytes. Every later row is a copy of the first at its rowBytes
// offset. Nothing is written without memory, without a uniform pixel, or when the rows would not
// fit in allocatedBytes.
void CImageTile::FillWithUniformPixel() {
  uint8_t* memory = GetDataPtr();
  const int64_t pixel = uniformPixelBytes;
  const int64_t rowLength = static_cast<int64_t>(bounds.width) * pixel;
  if (!memory || pixel <= 0 || rowLength > rowBytes || static_cast<int64_t>(bounds.height) * rowBytes > allocatedBytes)
    return;
  memcpy(memory, uniformPixel, static_cast<size_t>(pixel));
  for (int64_t done = pixel; done < rowLength;) {
    // The step never exceeds what is already filled, so the source [0, done) and the destination
    // never overlap.
    const int64_t step = std::min(done, rowLength - done);
    memcpy(memory + done, memory, static_cast<size_t>(step));
    done += step;
  }
  for (int32_t y = 1; y < bounds.height; ++y) memcpy(memory + y * static_cast<int64_t>(rowBytes), memory, static_cast<size_t>(rowLength));
}

VelmErrorStatus CImageTile::Realloc() {
  const int64_t wanted = static_cast<int64_t>(bounds.height) * rowBytes;
  // The size must fit int32 because allocatedBytes and the pool sizes are 32-bit.
  if (wanted < 0 || wanted > INT32_MAX) return kVelmImageErrMemFull;
  const int32_t bytes = static_cast<int32_t>(wanted);
  // Same size: the memory and its pixels are kept; any other size is not carried over.
  if (bytes == allocatedBytes) return kVelmNoErr;
  // The old memory goes first, so a tile that changes size never leaks its block.
  FreeBlock();
  // Zeroed before allocating, so a failure below leaves a tile that owns nothing.
  allocatedBytes = 0;
  switch (storageKind) {
    case kVelmTileStorageData: {
      data = nullptr;
      data.reset(CFDataCreateMutable(nullptr, 0));
      if (data) {
        CFDataSetLength(data, bytes);
        // Catches CFDataSetLength failing to grow the new object.
        if (CFDataGetLength(data) != bytes) data = nullptr;
      }
      if (!data) return kVelmImageErrMemFull;
      break;
    }
    case kVelmTileStorageMalloc:
      // allocatedBytes is passed with the block to Give later, so it must stay equal to the size
      // taken here.
      dataPtr = static_cast<uint8_t*>(CTileBlockCache::Shared().Take(static_cast<size_t>(bytes)));
      if (!dataPtr) return kVelmImageErrMemFull;
      break;
    case kVelmTileStoragePages:
      dataPtr = static_cast<uint8_t*>(VelmProcessAllocateVirtualMemory(static_cast<size_t>(bytes)));
      if (!dataPtr) return kVelmImageErrMemFull;
      break;
    case kVelmTileStoragePool:
      dataPtr = CMemPool::GetSharedInstance()->GetBlock(static_cast<uint32_t>(bytes));
      if (!dataPtr) return kVelmImageErrMemFull;
      break;
    // An unknown storage kind is treated as a failed allocation.
    default:
      return kVelmImageErrMemFull;
  }
  allocatedBytes = bytes;
  return kVelmNoErr;
}

uint8_t* CImageTile::GetDataPtr() {
  // For data-backed tiles the pointer is fetched on first use and cached; SetData and Realloc
  // clear it.
  if (!dataPtr && data) dataPtr = CFDataGetMutableBytePtr(data);
  return dataPtr;
}

void CImageTile::SetData(CFMutableDataRef newData) {
  data = CFRef<CFMutableDataRef>(newData);
  // Only kind 0 clears the cached pointer; for other kinds dataPtr is their own block, which data
  // does not affect.
  if (storageKind == kVelmTileStorageData) dataPtr = nullptr;
}

void CImageTile::SetDirty(bool value) {
  dirty = value;
  // Clearing a flag leaves the coherence state as it was.
  if (value) coherenceState = kVelmTileCoherenceMemory;
}

void CImageTile::SetTextureDirty(bool value) {
  textureDirty = value;
  if (value) coherenceState = kVelmTileCoherenceTexture;
}

void CImageTile::AcquireUse() {
  // Up to 64 failed tries spin without yielding; after that it yields on each failure and never
  // gives up.
  for (int spins = 0; !TryAcquireUse();) {
    if (spins < 64) ++spins;
    else std::this_thread::yield();
  }
}

bool CImageTile::TryAcquireUse() {
  int32_t expected = 0;
  // Acquire on success pairs with the release store in ReleaseUse, so the next holder sees the
  // last holder's pixel writes.
  return useLock.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void CImageTile::ReleaseUse() { useLock.store(0, std::memory_order_release); }

// The caller owns the returned dictionary, which is null if it cannot be made. "raw" is the tile's
// data object itself, so a tile built from this dictionary shares the pixels. Content is not
// included, and neither is memory of kinds other than 0.
CFMutableDictionaryRef CImageTile::GetInfoCopy() const {
  CFMutableDictionaryRef info =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (!info) return nullptr;
  SetInt(info, CFSTR("tile_width"), bounds.width);
  SetInt(info, CFSTR("tile_height"), bounds.height);
  SetInt(info, CFSTR("tile_x"), bounds.x);
  SetInt(info, CFSTR("tile_y"), bounds.y);
  SetInt(info, CFSTR("depth"), depth);
  SetInt(info, CFSTR("rowbytes"), rowBytes);
  SetInt(info, CFSTR("colbytes"), colBytes);
  if (data) CFDictionarySetValue(info, CFSTR("raw"), data);
  return info;
}

void CImageTile::Dump(CFStringRef prefix, CFURLRef folder) {
  if (!folder) return;
  // Planes other than 1, 3 or 4 give no model name; a 3-plane 256×256 8-bit tile's name ends in
  // RGB256x256x8bit.raw.
  const char* model = planes == 1 ? "GRAY" : planes == 3 ? "RGB" : planes == 4 ? "CMYK" : "";
  char tail[128];
  snprintf(tail, sizeof tail, "%s%dx%dx%dbit.raw", model, bounds.width, bounds.height, depth);
  CFRef<CFStringRef> name = CFRef<CFStringRef>::Adopt(ImageDumpCopyFileName(prefix, tail));
  if (!name) return;
  const uint8_t* pixels = GetDataPtr();
  ImageDumpWriteFile(folder, name.get(), [&](FILE* file) -> VelmErrorStatus {
    // Without memory, the writer returns success having written nothing.
    if (!pixels || allocatedBytes <= 0) return kVelmNoErr;
    return fwrite(pixels, 1, static_cast<size_t>(allocatedBytes), file) == static_cast<size_t>(allocatedBytes)
               ? kVelmNoErr
               : kVelmErrWriteFailed;
  });
}

// ---------------------------------------------------------------- the record's tile transfers

namespace {

// Bytes the tile's memory must hold for planes lo..hi of every pixel, packed.
bool TileHolds(CImageRec& image, CImageTile& tile, int lo, int hi, VelmImageIOFlags flags, bool writing) {
  // Bytes per caller pixel come from the record; a 64×64 tile at 4 bytes per pixel needs 16384
  // bytes.
  const int64_t pixel = image.CallerPixelBytes(lo, hi, flags, writing);
  const int64_t need = static_cast<int64_t>(tile.bounds.width) * tile.bounds.height * pixel;
  return tile.GetDataPtr() != nullptr && need <= tile.allocatedBytes;
}

}  // namespace

VelmErrorStatus CImageRec::GetImageTile(CImageTile& tile, int lo, int hi, VelmImageIOFlags flags) {
  // A tile with no colBytes first takes the record's pixel layout, so Realloc sizes it from the
  // record.
  if (tile.colBytes == 0) {
    tile.colBytes = Int32Or0(colBytes);
    tile.rowBytes = Int32Or0(colBytes * tile.bounds.width);
  }
  if (VelmErrorStatus err = tile.Realloc()) return VELM_TRAIL(err);
  // A tile too small for the requested planes is refused before Read can write past its memory.
  if (!TileHolds(*this, tile, lo, hi, flags, false)) return VELM_TRAIL(kVelmErrBadParameter);
  return Read(tile.bounds, lo, hi, tile.GetDataPtr(), -1, flags);
}

// Unlike GetImageTile, this neither lays out nor allocates the tile: it must already hold the
// pixels to be written.
VelmErrorStatus CImageRec::SetImageTile(CImageTile& tile, int lo, int hi, VelmImageIOFlags flags) {
  if (!TileHolds(*this, tile, lo, hi, flags, true)) return VELM_TRAIL(kVelmErrBadParameter);
  return Write(tile.bounds, lo, hi, tile.GetDataPtr(), -1, flags);
}
