#pragma once
// A square (or any) rectangle of pixels in image coordinates with its own pixel memory: the
// tiles of the tiled record and the tiles of the tile interface. The memory is one of four
// kinds (CoreFoundation data, a malloc block, virtual-memory pages, a memory pool block);
// a spin lock marks the tile in use; dirty flags and a coherence state tell which copy of
// the pixels (memory or video) is newest.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstdint>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/CBaseNode.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmGeometryTypes.h"

class CImageRec;

enum VelmTileStorageKind : int32_t {
  kVelmTileStorageData = 0,     // CoreFoundation mutable data
  kVelmTileStorageMalloc = 1,   // malloc block, kept for reuse by CTileBlockCache
  kVelmTileStoragePages = 2,    // virtual-memory pages
  kVelmTileStoragePool = 3      // memory pool block
};

// Coherence states, the four bytes read as a native integer.
enum : uint32_t {
  kVelmTileCoherenceNone = 0,
  kVelmTileCoherenceMemory = 0x64624d72,    // "rMbd": the memory copy is newest
  kVelmTileCoherenceTexture = 0x74694d72,   // "rMit": the video copy is newest
  kVelmTileCoherenceCoherent = 0x7469436f   // both copies are identical
};

class CImageTile : public CBaseCore, public CBaseNode {
 public:
  CImageTile();
  // rowBytes and colBytes follow from width, planes and depth.
  CImageTile(int x, int y, int width, int height, int planes, int depth);
  // The dictionary form: "tile_width", "tile_height", "tile_x", "tile_y", "depth",
  // "rowbytes", "colbytes", "raw" (the pixel data, shared) and "--content--".
  explicit CImageTile(CFDictionaryRef info);
  ~CImageTile() override;

  // Makes the pixel memory hold height x rowBytes bytes of the tile's storage kind.
  // -108 when it cannot be had (the tile then has none).
  VelmErrorStatus Realloc();
  // Gives the pixel memory and the content back.
  void Free();
  // Fills the pixel memory, row by row, with the pixel the tile holds before it first has
  // memory (uniformPixel).
  void FillWithUniformPixel();

  CFMutableDataRef GetData() const { return data; }
  uint8_t* GetDataPtr();
  // Retains the new data object, releases the old one.
  void SetData(CFMutableDataRef newData);

  int32_t GetX() const { return bounds.x; }
  void SetX(int32_t v) { bounds.x = v; }
  int32_t GetY() const { return bounds.y; }
  void SetY(int32_t v) { bounds.y = v; }
  int32_t GetWidth() const { return bounds.width; }
  void SetWidth(int32_t v) { bounds.width = v; }
  int32_t GetHeight() const { return bounds.height; }
  void SetHeight(int32_t v) { bounds.height = v; }
  void SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) { bounds = _VelmRect{x, y, w, h}; }
  void SetBounds(_VelmRect r) { bounds = r; }
  _VelmRect GetBounds() const { return bounds; }
  int32_t GetDepth() const { return depth; }
  void SetDepth(int32_t v) { depth = v; }
  int32_t GetRowBytes() const { return rowBytes; }
  void SetRowBytes(int32_t v) { rowBytes = v; }
  int32_t GetColBytes() const { return colBytes; }
  void SetColBytes(int32_t v) { colBytes = v; }
  // Setting either flag also makes its copy the newest in the coherence state.
  void SetDirty(bool value);
  void SetTextureDirty(bool value);

  // The use lock: held while a caller works on the pixel memory.
  void AcquireUse();
  bool TryAcquireUse();
  void ReleaseUse();
  bool InUse() const { return useLock.load(std::memory_order_acquire) != 0; }

  // A new mutable dictionary in the dictionary form.
  CFMutableDictionaryRef GetInfoCopy() const;
  // Writes the first allocatedBytes bytes of pixel memory raw into folder, named from the
  // prefix, the colour model and the geometry; failures are not reported.
  void Dump(CFStringRef prefix, CFURLRef folder);

  // ---- fields, in declaration order ----
  CFRef<CFMutableDataRef> data;
  CFRef<CFTypeRef> content;
  uint8_t* dataPtr = nullptr;
  int32_t allocatedBytes = 0;
  int32_t planes = 0;
  _VelmRect bounds{0, 0, 0, 0};
  int32_t depth = 0;
  int32_t rowBytes = 0;
  int32_t colBytes = 0;
  int32_t swapSlot = -1;
  bool textureDirty = false;
  bool dirty = false;
  bool allocated = false;
  // The pixel every pixel of the tile holds until it first has memory, colBytes bytes (0:
  // none): a uniform tile costs nothing until it is used. Set under the record's mutex.
  int32_t uniformPixelBytes = 0;
  uint8_t uniformPixel[64] = {};
  std::atomic<int32_t> useLock{0};
  CImageRec* parent = nullptr;
  int32_t storageKind = kVelmTileStorageData;
  int32_t row = -1;
  int32_t col = -1;
  int32_t time = 0;
  int32_t textureID = 0;
  uint32_t coherenceState = kVelmTileCoherenceNone;

 private:
  // Gives back the pixel memory of the current kind (not data).
  void FreeBlock();
};
