/*
 * Keeps an image as a row-major grid of equal square tiles, each of which gets memory on first use
 * and is queued in the shared tile cache, which can purge it to the swap store. SetupTiles,
 * FreeTiles and AdjustBounds build and tear down the grid. GetNativeTile hands out one tile under
 * its use lock, loading it back, allocating it or filling it from a stored uniform pixel.
 * Transfer, Convert, Fill and Blit2 visit the tiles a rectangle touches, copy into each tile's
 * share and mark the tile dirty when writing. Locks are taken in this order: the record's mutex
 * (skipped while the image is kept resident), then tiles' use locks, then the cache.
 */
#include "CImageRecFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "CImageRecMemory.h"
#include "CImageRecMgr.h"
#include "ImageStoreBlit.h"
#include "ImageStoreRecord.h"
#include "ImageStoreTransfer.h"
#include "ImageStream.h"
#include "Base/StMutexLocker.h"
#include "VelmAccelerate/VelmAccelerate.h"
#include "VelmAccelerate/VelmBlitter.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmRect.h"

namespace {

// Holds the record's mutex unless the image is kept resident.
class GridLock {
 public:
  // The choice is made once, at construction: changing keepResident while a GridLock lives does
  // not change whether this lock holds the mutex.
  explicit GridLock(CImageRec* image) {
    if (!image->keepResident) fLocker.LockMutex(image->mutex);
  }

 private:
  StMutexLocker fLocker;
};

// Calls visit(tile, part) for each tile that rect touches, part being the tile's share of
// rect, with the tile held and its memory present. Stops at the first failure, which visit
// has trailed.
template <class Visit>
VelmErrorStatus ForEachTile(CImageRecFile& image, const _VelmRect& rect, Visit visit) {
  int firstRow, firstCol, lastRow, lastCol;
  // The range is inclusive at both ends: with tileSize 512 and bounds.x 0, a rect with x 500 and
  // width 30 gives firstCol 0 and lastCol (500 + 30 - 1) / 512 = 1, so two columns.
  image.GetTileRange(rect, firstRow, firstCol, lastRow, lastCol);
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int c = firstCol; c <= lastCol; ++c) {
      // HeldTile releases the use lock at the end of each iteration, early returns included, so
      // visit must not keep the tile beyond its call.
      CImageRecFile::HeldTile held;
      VELM_TRY(image.GetNativeTile(r, c, 0, held.tile));
      // A tile fetched with flags 0 that still has no data pointer ends the walk as out of tile
      // memory, rather than being handed to visit.
      if (!held.tile->GetDataPtr()) return VELM_TRAIL(kVelmImageErrTileNoMemory);
      // Tiles visited before a failure keep whatever visit did to them; nothing is undone.
      if (VelmErrorStatus err = visit(held.tile, VelmRectIntersect(rect, held.tile->GetBounds()))) return err;
    }
  }
  return kVelmNoErr;
}

// Tiles whose use lock the holder took, released together.
struct UsedTiles {
  UsedTiles() = default;
  // Copying is deleted, so each tile's ReleaseUse runs once, from a single owner.
  UsedTiles(const UsedTiles&) = delete;
  UsedTiles& operator=(const UsedTiles&) = delete;
  ~UsedTiles() {
    for (CImageTile* tile : tiles) tile->ReleaseUse();
  }
  std::vector<CImageTile*> tiles;
};

}  // namespace

// A size of zero or less falls back to 512. Registering with the manager here pairs with
// RemoveImage in the destructor.
CImageRecFile::CImageRecFile(int32_t size) : tileSize(size > 0 ? size : kDefaultTileSize) {
  CImageRecMgr::GetSharedInstance()->AddImage(this);
}

CImageRecFile::~CImageRecFile() {
  CImageRecMgr::GetSharedInstance()->RemoveImage(this);
  // This runs after the record has left the manager; it still takes each tile out of the cache
  // queue and announces it freed.
  FreeTiles();
}

VelmErrorStatus CImageRecFile::Create(const _VelmRect& rect, int newDepth, int planes, VelmColorSpaceType space,
                                      int newTransparency, bool allocate, CImageRec*& out) {
  return VELM_TRAIL(ImageStoreCreate<CImageRecFile>(kVelmImageDataSourceFile, rect, newDepth, planes, space,
                                                    newTransparency, allocate, out));
}

VelmErrorStatus CImageRecFile::CreateInstance(const _VelmRect& rect, int newDepth, int planes,
                                              VelmColorSpaceType space, int newTransparency, bool allocate,
                                              CImageRec*& out) {
  return VELM_TRAIL(Create(rect, newDepth, planes, space, newTransparency, allocate, out));
}

VelmErrorStatus CImageRecFile::Initialize(const _VelmRect& rect, int newDepth, int planes, VelmColorSpaceType space,
                                          int newTransparency, VelmImageDataSourceType sourceType, bool allocate) {
  // The base class runs first so that bounds, depth and planes are set before SetupTiles places
  // and sizes tiles from them.
  VELM_TRY(CImageRec::Initialize(rect, newDepth, planes, space, newTransparency, sourceType, allocate));
  VELM_TRY(SetupTiles(rect));
  return kVelmNoErr;
}

VelmErrorStatus CImageRecFile::Initialize(__VelmStream* stream) { return ImageStreamLoad(stream, *this); }

VelmErrorStatus CImageRecFile::Save(__VelmStream* stream) { return ImageStreamSave(*this, stream); }

// ---------------------------------------------------------------- the grid

VelmErrorStatus CImageRecFile::SetupTiles(const _VelmRect& rect) {
  StMutexLocker lock(mutex);
  // Rounds up: a height of 1000 with tileSize 512 gives (1000 + 511) / 512 = 2 rows. A negative
  // size counts as 0, which gives an empty grid. The int64 math keeps the checks below from
  // overflowing.
  const int64_t rows = (static_cast<int64_t>(std::max(rect.height, 0)) + tileSize - 1) / tileSize;
  const int64_t cols = (static_cast<int64_t>(std::max(rect.width, 0)) + tileSize - 1) / tileSize;
  // Tile origins must be representable, and so must the count.
  if (rows * cols > INT32_MAX || static_cast<int64_t>(rect.x) + cols * tileSize > INT32_MAX ||
      static_cast<int64_t>(rect.y) + rows * tileSize > INT32_MAX)
    return VELM_TRAIL(kVelmErrBadParameter);
  // The old grid goes before the new one is allocated, so on any failure below the record ends
  // with no grid and all counts at zero.
  if (!tiles.empty()) FreeTiles();
  // A grid that cannot be had whole is not kept in part.
  std::vector<CoreRef<CImageTile>> made;
  try {
    // Every slot starts as a null reference; the vector is allocated whole before it replaces
    // tiles.
    made.resize(static_cast<size_t>(rows * cols));
  } catch (const std::bad_alloc&) {
    return VELM_TRAIL(kVelmErrOutOfMemory);
  }
  // After the swap, made holds the old, empty vector and is destroyed on return.
  tiles.swap(made);
  tileRows = static_cast<int32_t>(rows);
  tileCols = static_cast<int32_t>(cols);
  // This fits in int32 because the product was checked above.
  tileCount = tileRows * tileCols;
  for (int r = 0; r < tileRows; ++r) {
    for (int c = 0; c < tileCols; ++c) {
      // Every tile is a full tileSize square, including those that reach past the right or bottom
      // edge.
      const _VelmRect at = GetRectForTile(r, c);
      auto tile =
          CoreRef<CImageTile>::Adopt(new (std::nothrow) CImageTile(at.x, at.y, tileSize, tileSize, Planes(), depth));
      if (!tile) {
        // FreeTiles skips null slots, so a half-built grid is torn down cleanly.
        FreeTiles();
        return VELM_TRAIL(kVelmErrOutOfMemory);
      }
      tile->storageKind = kVelmTileStorageMalloc;
      tile->parent = this;
      tile->row = r;
      tile->col = c;
      // GetIndex is row * tileCols + col: with 3 columns, tile (1, 2) lands at index 5.
      tiles[static_cast<size_t>(GetIndex(r, c))] = std::move(tile);
    }
  }
  return kVelmNoErr;
}

void CImageRecFile::SendTileMsg(int32_t msgType, CImageTile* tile) {
  _VelmImageMsg message{msgType, this, tile, nullptr};
  CImageRecMgr::GetSharedInstance()->SendMsg(message);
}

void CImageRecFile::RemoveFromCache(const std::vector<CImageTile*>& gone) {
  // An empty list skips the manager call altogether.
  if (gone.empty()) return;
  CImageRecMgr::GetSharedInstance()->RemoveTiles(gone.data(), gone.size());
}

void CImageRecFile::FreeTiles() {
  // Allocates nothing: it is the clean-up of every failure, an allocation's included.
  StMutexLocker lock(mutex);
  CImageRecMgr* manager = CImageRecMgr::GetSharedInstance();
  for (CoreRef<CImageTile>& tile : tiles) {
    if (!tile) continue;
    // No tile may stay in the cache queue once it is gone.
    CImageTile* const gone = tile.get();
    // Each tile is removed from the queue before its reference drops, so the cache is never left
    // pointing at a tile this record let go.
    manager->RemoveTiles(&gone, 1);
    SendTileMsg(kVelmImageMsgTileFreed, gone);
    tile = nullptr;
  }
  // Swapping with an empty vector releases the capacity as well, unlike clear.
  std::vector<CoreRef<CImageTile>>().swap(tiles);
  // With the counts at zero, the range checks in GetNativeTile and GetTileLoaded reject every row
  // and column.
  tileCount = tileRows = tileCols = 0;
}

_VelmRect CImageRecFile::GetRectForTile(int row, int col) const {
  // There is no clipping: with bounds.x 100 and tileSize 512, column 2 starts at x 1124.
  return _VelmRect{col * tileSize + bounds.x, row * tileSize + bounds.y, tileSize, tileSize};
}

void CImageRecFile::GetTileRange(const _VelmRect& rect, int& firstRow, int& firstCol, int& lastRow,
                                 int& lastCol) const {
  // Integer division maps image offsets to tile indices: with bounds (0, 0), a rect at y 1024 with
  // height 1 gives firstRow = lastRow = 2.
  firstRow = (rect.y - bounds.y) / tileSize;
  firstCol = (rect.x - bounds.x) / tileSize;
  lastRow = (rect.y - bounds.y + rect.height - 1) / tileSize;
  lastCol = (rect.x - bounds.x + rect.width - 1) / tileSize;
}

void CImageRecFile::AdjustTileRects() {
  for (const CoreRef<CImageTile>& tile : tiles) {
    // Recomputes each tile's place from its row and column and the current bounds; it is used
    // after the base class has moved bounds.
    if (tile) tile->SetBounds(GetRectForTile(tile->row, tile->col));
  }
}

void CImageRecFile::ResetTileParents() {
  for (const CoreRef<CImageTile>& tile : tiles) {
    if (tile) tile->parent = this;
  }
}

void CImageRecFile::AdjustOrigin(_VelmPoint origin) {
  StMutexLocker lock(mutex);
  // dx and dy are taken from the old bounds, so the tiles must move before the base class updates
  // bounds.
  const int dx = origin.x - bounds.x, dy = origin.y - bounds.y;
  for (const CoreRef<CImageTile>& tile : tiles) {
    if (tile) tile->SetBounds(tile->GetX() + dx, tile->GetY() + dy, tile->GetWidth(), tile->GetHeight());
  }
  CImageRec::AdjustOrigin(origin);
}

VelmErrorStatus CImageRecFile::AdjustBounds(const _VelmRect& rect, int lo, int hi) {
  StMutexLocker lock(mutex);
  // The grid is kept only when width, height and the plane range are all unchanged. Then the tiles
  // keep their pixels and only move to the new origin.
  const bool sameGrid = rect.width == bounds.width && rect.height == bounds.height && lo == loPlane && hi == hiPlane;
  if (sameGrid) {
    VELM_TRY(CImageRec::AdjustBounds(rect, lo, hi));
    AdjustTileRects();
    return kVelmNoErr;
  }
  // The record leaves the cache (its swap file goes) and comes back with the new grid.
  CImageRecMgr* manager = CImageRecMgr::GetSharedInstance();
  manager->RemoveImage(this);
  FreeTiles();
  manager->AddImage(this);
  // If this or SetupTiles fails, the record is left with the empty grid that FreeTiles produced.
  VELM_TRY(CImageRec::AdjustBounds(rect, lo, hi));
  VELM_TRY(SetupTiles(rect));
  return kVelmNoErr;
}

VelmErrorStatus CImageRecFile::GetTilePad(CImageRec*& out) {
  out = nullptr;
  // The pad is made once and kept for the record's life; later calls return the same record. On a
  // failure out stays null.
  if (!tilePad) {
    CImageRec* pad = nullptr;
    VELM_TRY(CImageRecMemory::Create(_VelmRect{0, 0, tileSize, tileSize}, depth, Planes(), colorSpaceType,
                                     transparency, true, pad));
    tilePad = CoreRef<CImageRec>::Adopt(pad);
  }
  out = tilePad.get();
  return kVelmNoErr;
}

// There is no single buffer: LockBuffer returns null and IsContiguous is false, so Blit2 reads
// such sources through Read instead of in place.
VelmErrorStatus CImageRecFile::LockBuffer2(_VelmRect, uint8_t*& out) {
  out = nullptr;
  return kVelmErrNotSupported;
}

// ---------------------------------------------------------------- tiles

VelmErrorStatus CImageRecFile::GetNativeTile(int row, int col, VelmImageNativeTileFlags flags, CImageTile*& out) {
  GridLock lock(this);
  out = nullptr;
  // An out-of-range request returns untrailed, with out null and no lock taken.
  if (row < 0 || col < 0 || row >= tileRows || col >= tileCols) return kVelmErrFileQueryFailed;
  CImageTile* tile = tiles[static_cast<size_t>(GetIndex(row, col))].get();
  if (!tile) return kVelmErrFileQueryFailed;
  out = tile;
  // The use lock is taken before loading, so the cache, which only tries for it, cannot purge the
  // tile mid-load. On a later error out still points at the held tile, so the caller's HeldTile
  // must release it.
  tile->AcquireUse();
  if (flags != kVelmNativeTileNoLoad) {
    VelmErrorStatus err = kVelmNoErr;
    // There are three cases: a purged tile is read back by the manager, a never-allocated tile
    // gets fresh memory, and a resident tile needs nothing.
    if (tile->allocated && !tile->GetDataPtr()) {
      err = CImageRecMgr::GetSharedInstance()->LoadTile(tile);
    } else if (!tile->allocated) {
      err = tile->Realloc();
      if (!err) {
        tile->allocated = true;
        if (tile->uniformPixelBytes > 0) {
          // From now on the memory holds the pixels: a purge keeps them in the swap store.
          tile->FillWithUniformPixel();
          tile->uniformPixelBytes = 0;
          // Marked dirty so that its first purge saves the filled pixels instead of losing them.
          tile->SetDirty(true);
        }
      }
    }
    if (err) return err;
  }
  // Each successful call queues the tile in the cache, kNoLoad calls included.
  CImageRecMgr::GetSharedInstance()->AddTile(tile);
  return kVelmNoErr;
}

bool CImageRecFile::SetUniformPixels(const _VelmRect& rect, const uint8_t* pixel) {
  GridLock lock(this);
  // colBytes must fit the tile's uniformPixel array, since that many bytes are copied into it.
  if (!pixel || rect.width < 1 || rect.height < 1 || colBytes < 1 || colBytes > static_cast<int32_t>(sizeof(CImageTile::uniformPixel))) return false;
  int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
  GetTileRange(rect, firstRow, firstCol, lastRow, lastCol);
  // The rect must lie inside one tile of the grid: with tileSize 512, a rect at x 500 with width
  // 20 spans columns 0 and 1 and is refused.
  if (firstRow != lastRow || firstCol != lastCol || firstRow < 0 || firstCol < 0 || firstRow >= tileRows ||
      firstCol >= tileCols)
    return false;
  CImageTile* tile = tiles[static_cast<size_t>(GetIndex(firstRow, firstCol))].get();
  // A tile that already has memory is refused because its memory holds the pixels. A busy tile is
  // declined rather than waited for.
  if (!tile || tile->allocated || !tile->TryAcquireUse()) return false;
  bool set = false;
  if (tile->uniformPixelBytes == 0) {
    memcpy(tile->uniformPixel, pixel, static_cast<size_t>(colBytes));
    tile->uniformPixelBytes = colBytes;
    set = true;
  } else {
    // Repeating the same pixel succeeds; a different one returns false, and the caller then writes
    // the pixels itself.
    set = tile->uniformPixelBytes == colBytes && memcmp(tile->uniformPixel, pixel, static_cast<size_t>(colBytes)) == 0;
  }
  tile->ReleaseUse();
  return set;
}

bool CImageRecFile::GetTileLoaded(int row, int col) {
  GridLock lock(this);
  if (row < 0 || col < 0 || row >= tileRows || col >= tileCols) return false;
  CImageTile* tile = tiles[static_cast<size_t>(GetIndex(row, col))].get();
  if (!tile) return false;
  tile->AcquireUse();
  // This reports whether memory is present at this moment; the cache can purge the tile once the
  // use lock drops.
  const bool loaded = tile->GetDataPtr() != nullptr;
  tile->ReleaseUse();
  return loaded;
}

bool CImageRecFile::TileInUse() {
  StMutexLocker lock(mutex);
  return std::any_of(tiles.begin(), tiles.end(), [](const CoreRef<CImageTile>& t) { return t && t->InUse(); });
}

VelmErrorStatus CImageRecFile::SetKeepResident(int keep) {
  StMutexLocker lock(mutex);
  // The flag is stored before the walk, so it stays set even if a tile below fails to load.
  keepResident = keep;
  if (!keep) return kVelmNoErr;
  for (int r = 0; r < tileRows; ++r) {
    for (int c = 0; c < tileCols; ++c) {
      HeldTile held;
      // Each tile is fetched once so that it has memory; its use lock is dropped at the end of the
      // iteration.
      VELM_TRY(GetNativeTile(r, c, 0, held.tile));
    }
  }
  return kVelmNoErr;
}

VelmErrorStatus CImageRecFile::PurgeTile(CImageTile* tile) {
  if (!tile) return VELM_TRAIL(kVelmErrBadParameter);
  // A busy tile returns kVelmErrCannotOperate untrailed, so callers can tell it apart from real
  // failures.
  if (!tile->TryAcquireUse()) return kVelmErrCannotOperate;
  const VelmErrorStatus err = PurgeHeldTile(tile);
  tile->ReleaseUse();
  return err;
}

VelmErrorStatus CImageRecFile::PurgeHeldTile(CImageTile* tile) {
  // The save must come before Free; otherwise a dirty tile's pixels would be lost.
  if (tile->dirty) {
    // Clears dirty on success; on failure the tile keeps its memory and its pixels.
    if (const VelmErrorStatus err = CImageRecMgr::GetSharedInstance()->SaveTile(tile)) return err;
  }
  // Listeners are told before Free runs.
  SendTileMsg(kVelmImageMsgTilePurged, tile);
  tile->Free();
  return kVelmNoErr;
}

VelmErrorStatus CImageRecFile::Purge() {
  StMutexLocker lock(mutex);
  VelmErrorStatus last = kVelmNoErr;
  // Purged and busy tiles alike leave the queue; a busy one comes back on its next use.
  // The purged ones stay held until then, so that the cache cannot purge them again.
  std::vector<CImageTile*> queued;
  UsedTiles held;
  try {
    queued.reserve(tiles.size());
    held.tiles.reserve(tiles.size());
  } catch (const std::bad_alloc&) {
    return VELM_TRAIL(kVelmErrOutOfMemory);
  }
  for (const CoreRef<CImageTile>& tile : tiles) {
    // A tile that never got memory has nothing to purge.
    if (!tile || !tile->allocated) continue;
    if (!tile->TryAcquireUse()) {
      last = kVelmErrCannotOperate;
      queued.push_back(tile.get());
      continue;
    }
    held.tiles.push_back(tile.get());
    last = PurgeHeldTile(tile.get());
    // A failed save stops the loop. That tile is released by held but is not in queued, so it
    // stays in the cache queue with its pixels.
    if (last != kVelmNoErr) break;
    queued.push_back(tile.get());
  }
  RemoveFromCache(queued);
  // kVelmErrCannotOperate is returned bare, like PurgeTile's; other results are trailed.
  return last == kVelmErrCannotOperate ? last : VELM_TRAIL(last);
}

uint8_t* CImageRecFile::TilePixel(CImageTile* tile, int x, int y) const {
  // Worked example: for a tile at (512, 0) with rowBytes 2048 and colBytes 4, pixel (520, 3) lies
  // 3 * 2048 + 8 * 4 = 6176 bytes in. The int64 casts keep the product from overflowing int.
  return tile->GetDataPtr() + (static_cast<int64_t>(y) - tile->GetY()) * tile->rowBytes +
         (static_cast<int64_t>(x) - tile->GetX()) * colBytes;
}

// ---------------------------------------------------------------- transfers

VelmErrorStatus CImageRecFile::Transfer(const _VelmRect& rect, int lo, int hi, uint8_t* buffer, int64_t rowBytesIn,
                                        VelmImageIOFlags flags, bool writing) {
  GridLock lock(this);
  // An empty rect is a bad parameter here, whereas Convert treats it as a success.
  if (rect.width < 1 || rect.height < 1) return kVelmErrBadParameter;
  if (writing) VELM_TRY(CheckWriteFlags(flags));
  VELM_TRY(ImageStoreCheckTransfer(*this, rect, lo, hi, buffer));
  const int64_t callerPixel = CallerPixelBytes(lo, hi, flags, writing);
  // A rowBytes of zero or less means packed rows: width 100 with callerPixel 4 gives 400.
  const int64_t callerRow = rowBytesIn > 0 ? rowBytesIn : rect.width * callerPixel;
  // Tiles whose last rows this transfer wrote or read, across the tile's whole width in
  // the image, below rows that earlier transfers reached; read ones only when the store
  // holds their pixels. Room for every tile the transfer touches is had first: without it
  // the transfer goes on and leaves its tiles to the cache.
  std::vector<CImageTile*> finished;
  bool noting = true;
  try {
    int firstRow, firstCol, lastRow, lastCol;
    GetTileRange(rect, firstRow, firstCol, lastRow, lastCol);
    finished.reserve(static_cast<size_t>(lastRow - firstRow + 1) * static_cast<size_t>(lastCol - firstCol + 1));
  } catch (const std::bad_alloc&) {
    noting = false;
  }
  const auto visit = [&](CImageTile* tile, const _VelmRect& part) {
    // This is the caller's byte for part's corner: part.x - rect.x pixels across and part.y -
    // rect.y rows down.
    uint8_t* caller = buffer + (part.x - rect.x) * callerPixel + (part.y - rect.y) * callerRow;
    uint8_t* first = TilePixel(tile, part.x, part.y);
    if (writing) {
      // The tile is marked dirty before its rows change.
      tile->SetDirty(true);
      ImageStoreWriteRows(*this, first, tile->rowBytes, part, lo, hi, caller, callerRow, flags);
    } else {
      ImageStoreReadRows(*this, first, tile->rowBytes, part, lo, hi, caller, callerRow, flags);
    }
    const _VelmRect inside = VelmRectIntersect(tile->GetBounds(), bounds);
    // Worked example: in a 1000 x 1000 image with tileSize 512, tile (0, 1) has an in-image area
    // at x 512, width 488, height 512. A part at (512, 256) of size 488 x 256 matches that area
    // cut from row 256 down, so the tile is noted.
    if (noting && part.y > inside.y && (writing || (!tile->dirty && tile->swapSlot >= 0)) &&
        VelmRectEqual(VelmRectIntersect(inside, _VelmRect{inside.x, part.y, inside.width, inside.height}), part))
      finished.push_back(tile);
    return kVelmNoErr;
  };
  // An error here returns at once, and the tiles noted so far are left to the cache.
  VELM_TRY(ForEachTile(*this, rect, visit));
  // A writer or reader going down the image in bands is done with a tile once it reached
  // its last rows. When the cache is full, such a tile goes now (a written one saved while
  // its pixels are still in the processor's caches, a read one dropped, the store having
  // its pixels) and its memory, still warm, goes to the next tile, instead of the cache
  // dropping an older tile: the tiles above stay, so that a second pass down the image
  // finds those the cache holds instead of pushing each out just before reaching it. A
  // tile used again later is read back as after any purge.
  if (!finished.empty() && !keepResident && CImageRecMgr::GetSharedInstance()->IsFull()) {
    // Each under its use lock until it has left the queue: the cache, which purges without
    // this record's mutex, finds it busy or gone, so it is purged and announced once. One
    // in use is left alone; one without memory went already (pushed out by a later tile of
    // this transfer or by another thread). A failed save keeps the tile with its pixels
    // and the transfer succeeds.
    UsedTiles held;
    // Only tiles actually purged go into this list, so busy tiles and tiles already without memory
    // stay wherever the cache has them.
    std::vector<CImageTile*> purged;
    try {
      held.tiles.reserve(finished.size());
      purged.reserve(finished.size());
    } catch (const std::bad_alloc&) {
      return kVelmNoErr;  // the cache purges them in its turn
    }
    for (CImageTile* tile : finished) {
      if (!tile->TryAcquireUse()) continue;
      held.tiles.push_back(tile);
      // Such a tile is still held until the end, so the held list releases it with the others.
      if (!tile->GetDataPtr()) continue;
      if (const VelmErrorStatus err = PurgeHeldTile(tile)) {
        // The failure is trailed but does not fail the transfer; the tile keeps its pixels and its
        // place in the queue.
        VELM_TRAIL(err);
        continue;
      }
      purged.push_back(tile);
    }
    RemoveFromCache(purged);
  }
  return kVelmNoErr;
}

VelmErrorStatus CImageRecFile::Read(const _VelmRect& rect, int lo, int hi, uint8_t* buffer, int64_t stride,
                                    VelmImageIOFlags flags) {
  // Read and Write share Transfer; the last argument selects the direction.
  return Transfer(rect, lo, hi, buffer, stride, flags, false);
}

VelmErrorStatus CImageRecFile::Write(const _VelmRect& rect, int lo, int hi, const uint8_t* buffer, int64_t stride,
                                     VelmImageIOFlags flags) {
  return Transfer(rect, lo, hi, const_cast<uint8_t*>(buffer), stride, flags, true);
}

VelmErrorStatus CImageRecFile::Convert(const _VelmRect& rect, _VelmImageConvertDesc* desc, uint8_t* caller,
                                       bool writing) {
  VELM_TRY(ImageStoreCheckConvertDesc(desc));
  // desc is checked before rect, so a bad descriptor fails even for an empty rect.
  if (rect.width < 1 || rect.height < 1) return kVelmNoErr;
  VELM_TRY(ImageStoreCheckTransfer(*this, rect, 0, -1, caller));
  return ForEachTile(*this, rect, [&](CImageTile* tile, const _VelmRect& part) -> VelmErrorStatus {
    // The caller's offsets use desc's rowBytes and pixelBytes, not this image's layout.
    uint8_t* at = caller + (part.y - rect.y) * desc->rowBytes + (part.x - rect.x) * desc->pixelBytes;
    VELM_TRY(ImageStoreConvertRows(*this, TilePixel(tile, part.x, part.y), tile->rowBytes, part, *desc, at, writing));
    // A tile is marked dirty only after its rows were converted without error.
    if (writing) tile->SetDirty(true);
    return kVelmNoErr;
  });
}

VelmErrorStatus CImageRecFile::ReadWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, uint8_t* dst) {
  return VELM_TRAIL(Convert(rect, desc, dst, false));
}

VelmErrorStatus CImageRecFile::WriteWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, const uint8_t* src) {
  return VELM_TRAIL(Convert(rect, desc, const_cast<uint8_t*>(src), true));
}

VelmErrorStatus CImageRecFile::Fill(uint8_t value) {
  StMutexLocker lock(mutex);
  for (int r = 0; r < tileRows; ++r) {
    for (int c = 0; c < tileCols; ++c) {
      HeldTile held;
      VELM_TRY(GetNativeTile(r, c, 0, held.tile));
      if (!held.tile->GetDataPtr()) return VELM_TRAIL(kVelmImageErrTileNoMemory);
      // The whole allocation is set, including the parts of edge tiles that lie outside the image.
      memset(held.tile->GetDataPtr(), value, static_cast<size_t>(held.tile->allocatedBytes));
      held.tile->SetDirty(true);
    }
  }
  return kVelmNoErr;
}

// ---------------------------------------------------------------- pull blit

VelmErrorStatus CImageRecFile::Blit2(const _VelmRect& dstRect, CImageRec* src, const _VelmRect& srcRect, int option,
                                     VelmBlitMode mode, __VelmProgress* progress) {
  if (!src) return VELM_TRAIL(kVelmErrBadParameter);
  // Both records for the whole blit, the dispatch below included.
  const ImageRecordPairLock records(this, src);
  // On every return, the destructor drops the blitter, frees the staging block and unlocks the
  // source if it was locked.
  struct SourceHold {
    CImageRec* src;
    bool locked = false;
    CoreRef<CBlitter> blitter;
    void* block = nullptr;
    ~SourceHold() {
      blitter = nullptr;
      VelmAccelerateFree(block);
      if (locked) src->UnlockBuffer();
    }
  } hold{src, false, nullptr, nullptr};
  uint8_t* srcBase = nullptr;
  // A contiguous source is read in place. Any other source has each tile's source region copied
  // into the block by Read.
  if (src->IsContiguous()) {
    srcBase = src->LockBuffer();
    if (!srcBase) return VELM_TRAIL(kVelmErrOutOfMemory);
    hold.locked = true;
  }
  const _VelmRect srcClip = VelmRectIntersect(srcRect, src->bounds);
  const _VelmRect dstClip = VelmRectIntersect(dstRect, bounds);
  // A mismatch is only logged; the blit goes on with the clipped rects.
  if (!VelmRectEqual(srcClip, srcRect) || !VelmRectEqual(dstClip, dstRect))
    LogBoundsFailure(srcRect, src->bounds, dstRect, bounds);
  if (VelmRectEmpty(srcClip) || VelmRectEmpty(dstClip)) return kVelmNoErr;

  const VelmAccelerateBlitMode filter = ImageStoreBlitFilter(mode);
  const bool sameSize = srcClip.width == dstClip.width && srcClip.height == dstClip.height;
  // The blitter takes strides as unsigned, so strides above UINT_MAX cannot go to it.
  const int64_t maxStride = UINT_MAX;
  const bool blitterServes =
      VelmBlitterSupported(filter, static_cast<unsigned>(Planes()), static_cast<unsigned>(depth)) &&
      src->depth == depth && src->colBytes == colBytes && (!srcBase || src->rowBytes <= maxStride);
  if (sameSize || !blitterServes) {
    // The base class is given bicubic in place of Lanczos3.
    const VelmBlitMode passed = mode == kVelmBlitModeLanczos3 ? kVelmBlitModeBicubic : mode;
    return VELM_TRAIL(CImageRec::Blit2(dstRect, src, srcRect, option, passed, progress));
  }

  CBlitter* made = nullptr;
  const VelmErrorStatus created =
      VelmBlitterCreate(_VelmRect{0, 0, srcClip.width, srcClip.height}, _VelmRect{0, 0, dstClip.width, dstClip.height},
                        static_cast<unsigned>(Planes()), static_cast<unsigned>(depth), filter, &made);
  // The result is adopted before the status check, so anything made is released by hold even when
  // creation failed.
  hold.blitter = CoreRef<CBlitter>::Adopt(made);
  if (created != kVelmNoErr) return VELM_TRAIL(created);
  int64_t blockBytes = 0;
  return ForEachTile(*this, dstClip, [&](CImageTile* tile, const _VelmRect& part) -> VelmErrorStatus {
    // The blitter works in coordinates relative to the clipped rects, which start at zero.
    const _VelmRect partRel{part.x - dstClip.x, part.y - dstClip.y, part.width, part.height};
    _VelmRect roi{}, filterRoi{};
    // filterRoi is the source area the filter reads, margin included; it sizes both the pointer
    // offset and the staging block.
    VELM_TRY(VelmBlitterGetSourceROI(hold.blitter.get(), partRel, &roi, &filterRoi));
    const uint8_t* source = nullptr;
    int64_t stride = 0;
    if (srcBase) {
      source = srcBase + (static_cast<int64_t>(srcClip.y) - src->bounds.y + filterRoi.y) * src->rowBytes +
               (static_cast<int64_t>(srcClip.x) - src->bounds.x + filterRoi.x) * src->colBytes;
      stride = src->rowBytes;
    } else {
      stride = static_cast<int64_t>(filterRoi.width) * src->colBytes;
      const int64_t need = stride * filterRoi.height;
      if (need <= 0 || stride > maxStride) return VELM_TRAIL(kVelmErrOutOfMemory);
      // The block only grows, and is reused for every tile that fits it.
      if (need > blockBytes) {
        VelmAccelerateFree(hold.block);
        hold.block = VelmAccelerateAlloc(static_cast<size_t>(need));
        blockBytes = hold.block ? need : 0;
        if (!hold.block) return VELM_TRAIL(kVelmErrOutOfMemory);
      }
      const _VelmRect region{srcClip.x + filterRoi.x, srcClip.y + filterRoi.y, filterRoi.width, filterRoi.height};
      // The block is sized for packed rows of filterRoi's width.
      VELM_TRY(src->Read(region, 0, -1, static_cast<uint8_t*>(hold.block), -1, kVelmImageIONone));
      source = static_cast<const uint8_t*>(hold.block);
    }
    VELM_TRY(VelmBlitterBlit(hold.blitter.get(), const_cast<uint8_t*>(source), static_cast<unsigned>(stride), roi,
                             filterRoi, TilePixel(tile, part.x, part.y),
                             static_cast<unsigned>(tile->rowBytes), partRel));
    // A tile is marked dirty only after the blitter succeeded on it.
    tile->SetDirty(true);
    return kVelmNoErr;
  });
}

// ---------------------------------------------------------------- coherence map

void CImageRecFile::DumpCoherenceStateTileMap() {
  // The five legend lines are appended to the first five grid rows, which the r < 5 check below
  // relies on.
  static const char* const kLegend[] = {
      "   ' ' = tile not yet accessed", "   's' = tile's RAM representation most recent",
      "   'v' = tile's VRAM representation most recent", "   'C' = tile's RAM and VRAM are identical (coherent)",
      "   '?' = error state. Unknown coherence value"};
  StMutexLocker lock(mutex);
  VelmLogUTF8("Coherence state for image %p\n", static_cast<void*>(this));
  // The border adds two, one for each side mark.
  const std::string border(static_cast<size_t>(tileCols) + 2, '+');
  VelmLogUTF8("%s\n", border.c_str());
  for (int r = 0; r < tileRows; ++r) {
    std::string line = "+";
    for (int c = 0; c < tileCols; ++c) {
      const CImageTile* tile = tiles[static_cast<size_t>(GetIndex(r, c))].get();
      // A null slot or an unlisted state shows as '?'.
      char mark = '?';
      if (tile) {
        switch (tile->coherenceState) {
          case kVelmTileCoherenceNone: mark = ' '; break;
          case kVelmTileCoherenceMemory: mark = 's'; break;
          case kVelmTileCoherenceTexture: mark = 'v'; break;
          case kVelmTileCoherenceCoherent: mark = 'C'; break;
          default: break;
        }
      }
      line += mark;
    }
    line += "+";
    if (r < 5) line += kLegend[r];
    VelmLogUTF8("%s\n", line.c_str());
  }
  VelmLogUTF8("%s\n", border.c_str());
}
