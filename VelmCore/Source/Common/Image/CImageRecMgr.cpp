/*
 * Tracks memory held by image tiles against a byte budget and purges the oldest tiles when it is
 * exceeded. AddTile puts tiles at the front of tileQueue, adds their bytes to cacheMemUsed and
 * hands the oldest eligible tiles to their images' PurgeTile until the total fits; TakeOut,
 * RemoveTiles and RemoveImage take bytes back off. Swapped tiles go through a lazily created tile
 * store in SaveTile and LoadTile, and SetCacheFolderPath opens a marker file in the cache folder.
 * One mutex guards the queue, counters, store, listener table and settings; GetSharedInstance
 * creates the process-wide instance once.
 */
#include "CImageRecMgr.h"

#include <CoreFoundation/CFRef.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "CImageRec.h"
#include "CImageTile.h"
#include "CTileBlockCache.h"
#include "CTileStoreFile.h"
#include "Base/StMutexLocker.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"

CImageRecMgr* CImageRecMgr::sInstance = nullptr;

namespace {

int64_t TileBytes(const CImageTile* tile) {
  // An int64 product, so height x rowBytes cannot overflow int; the same figure must hold when a
  // tile is added and removed for cacheMemUsed to balance.
  return static_cast<int64_t>(tile->GetHeight()) * tile->GetRowBytes();
}

// Room over the budget for tile blocks in flight: a tile gets its memory before the
// purge it causes gives an older tile's block back.
constexpr int64_t kTileBlockRoom = int64_t{8} << 20;

CImageTile* TileOf(CBaseNode* node) { return static_cast<CImageTile*>(node); }

// The physical memory figure; the machine's whole memory when the statistics cannot be
// read (the figure then has every bit set).
int64_t PhysicalMemoryFigure() {
  UInt64 figure = VelmProcessGetPhysicalMem();
  // The second query is used only when the first returns all bits set; values above INT64_MAX are
  // clamped.
  if (figure == ~UInt64{0}) figure = VelmProcessGetActualPhysicalMem();
  return figure > static_cast<UInt64>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(figure);
}

}  // namespace

CImageRecMgr::CImageRecMgr(int64_t physical)
    : mutex(VelmMutexCreate()),
      images(CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, nullptr))),
      physicalMemory(physical > 0 ? physical : 0),
      cacheMem(static_cast<int64_t>(static_cast<double>(physicalMemory) * 0.5)) {}

CImageRecMgr::~CImageRecMgr() {
  while (CBaseNode* node = tileQueue.PopBack()) (void)node;
  store = nullptr;  // the store goes before the marker file closes
  if (markerFd >= 0) ::close(markerFd);
  VelmMutexRelease(mutex);
}

CImageRecMgr* CImageRecMgr::GetSharedInstance() {
  static std::once_flag once;
  std::call_once(once, [] {
    sInstance = new CImageRecMgr(PhysicalMemoryFigure());
    StMutexLocker lock(sInstance->mutex);
    // The block limit is set from the default budget before any caller receives the instance.
    sInstance->LimitTileBlocksLocked();
  });
  return sInstance;
}

int32_t CImageRecMgr::GetNextInternalID() { return CImageRec::NextInternalID(); }

// ---------------------------------------------------------------- settings

void CImageRecMgr::SetCacheMemPercent(double percent) {
  StMutexLocker lock(mutex);
  // Example: 25 on 16,000,000,000 bytes gives 4,000,000,000. Results at or below 0 become 0, and
  // anything from 9.2e18 up is clamped, keeping the cast in range.
  const double bytes = std::trunc(percent / 100.0 * static_cast<double>(physicalMemory));
  cacheMem = bytes <= 0 ? 0 : bytes >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(bytes);
  LimitTileBlocksLocked();
}

void CImageRecMgr::SetCacheMemAbsolute(int64_t bytes) {
  StMutexLocker lock(mutex);
  // Stored as given, even negative; LimitTileBlocksLocked then treats it as 0.
  cacheMem = bytes;
  LimitTileBlocksLocked();
}

void CImageRecMgr::LimitTileBlocksLocked() {
  // Only the shared manager's tiles take their blocks from the process's free list.
  if (this != sInstance) return;
  // Budget plus 8 MiB, saturating at INT64_MAX; a 1,073,741,824 budget gives 1,082,130,432, and a
  // budget of 0 or less gives 0.
  const int64_t limit = cacheMem <= 0 ? 0 : cacheMem > INT64_MAX - kTileBlockRoom ? INT64_MAX : cacheMem + kTileBlockRoom;
  CTileBlockCache::Shared().SetLimit(limit);
}

int64_t CImageRecMgr::GetCacheMem() {
  StMutexLocker lock(mutex);
  return cacheMem;
}

int64_t CImageRecMgr::GetCacheMemUsed() {
  StMutexLocker lock(mutex);
  return cacheMemUsed;
}

bool CImageRecMgr::IsFull() {
  StMutexLocker lock(mutex);
  return cacheMemUsed >= cacheMem;
}

int CImageRecMgr::GetQueuedTileCount() {
  StMutexLocker lock(mutex);
  return tileQueue.Count();
}

void CImageRecMgr::SetStoreType(int32_t type) {
  StMutexLocker lock(mutex);
  storeType = type;
}

int32_t CImageRecMgr::GetStoreType() {
  StMutexLocker lock(mutex);
  return storeType;
}

CTileStore* CImageRecMgr::GetStore() {
  StMutexLocker lock(mutex);
  if (storeType == kVelmTileStoreTypeNone) return nullptr;
  // Created on first request; if allocation throws, store stays null and null is returned, so a
  // later call tries again.
  if (!store) {
    try {
      store = CoreRef<CTileStore>::Adopt(new CTileStoreFile);
    } catch (const std::bad_alloc&) {
      VELM_TRAIL(kVelmErrOutOfMemory);
    }
  }
  return store.get();
}

void CImageRecMgr::SetCacheFolderPath(CFURLRef folder) {
  StMutexLocker lock(mutex);
  if (CTileStore* swap = GetStore()) swap->SetCachePath(folder);
  // The old folder's marker is closed first, so at most one marker is open.
  if (markerFd >= 0) ::close(markerFd);
  markerFd = -1;
  char* raw = folder ? VelmFileMgrGetFileSystemRepresentationUTF8Copy(folder) : nullptr;
  if (!raw) return;
  const std::string path = std::string(raw) + "/" + kMarkerFileName;
  free(raw);
  // Never through a link; absent when it cannot be made.
  markerFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// ---------------------------------------------------------------- images and the queue

void CImageRecMgr::AddImage(CImageRec* image) {
  if (!image) return;
  StMutexLocker lock(mutex);
  // The list only counts the images: one that cannot be listed still works.
  try {
    // The array was created with no callbacks, so it holds raw pointers without retaining the
    // images.
    CFArrayAppendValue(images, image);
  } catch (const std::bad_alloc&) {
    VELM_TRAIL(kVelmErrOutOfMemory);
  }
}

void CImageRecMgr::TakeOut(CImageTile* tile) {
  // Only a queued tile was counted, so an unqueued one leaves cacheMemUsed alone and repeated
  // removal changes nothing.
  if (!tile->InList()) return;
  tileQueue.Remove(tile);
  cacheMemUsed -= TileBytes(tile);
}

void CImageRecMgr::RemoveImage(CImageRec* image) {
  if (!image) return;
  StMutexLocker lock(mutex);
  for (CBaseNode* node = tileQueue.Front(); node;) {
    // next is read before TakeOut unlinks the node.
    CBaseNode* next = node->Next();
    if (TileOf(node)->parent == image) TakeOut(TileOf(node));
    node = next;
  }
  if (store) store->Remove(image);
  const CFIndex at = CFArrayGetFirstIndexOfValue(images, CFRangeMake(0, CFArrayGetCount(images)), image);
  if (at >= 0) CFArrayRemoveValueAtIndex(images, at);
}

bool CImageRecMgr::IsQueued(CImageTile* tile) {
  StMutexLocker lock(mutex);
  return tile && tile->InList();
}

void CImageRecMgr::AddTile(CImageTile* tile) {
  if (!tile) return;
  StMutexLocker lock(mutex);
  if (tile->InList()) return;  // counted once
  // Bytes are counted before purging so the new tile's share drives the purge. Example: budget 100
  // MB, 98 MB used, a 4 MB tile makes 102 MB; purging one 4 MB oldest tile brings it to 98 MB and
  // the walk stops.
  cacheMemUsed += TileBytes(tile);
  // The walk starts at the back, where the oldest tiles sit; the new tile is not queued yet, so it
  // cannot purge itself. Tiles with no parent or whose image is keepResident are passed over, so
  // the total may stay above the budget.
  for (CBaseNode* node = tileQueue.Back(); node && cacheMemUsed > cacheMem;) {
    CBaseNode* newer = node->Prev();
    CImageTile* victim = TileOf(node);
    CImageRec* image = victim->parent;
    if (image && !image->keepResident) {
      if (dumpPurgeInfo) {
        char used[48];
        PrintComma(cacheMemUsed, used, sizeof used);
        VelmLogWithParams(2, CFSTR("VelmCore"), 0, CFSTR("Purging Tile (parent:%p r:%d c:%d time:%d) Cache Used:%s"),
                          static_cast<void*>(image), victim->row, victim->col, victim->time, used);
      }
      // Out of the queue whether it is purged or busy (1003); a busy tile is queued
      // again on its next use.
      TakeOut(victim);
      image->PurgeTile(victim);
    }
    node = newer;
  }
  tileQueue.PushFront(tile);
}

void CImageRecMgr::RemoveTiles(CImageTile* const* tiles, size_t count) {
  if (!tiles) return;
  StMutexLocker lock(mutex);
  for (size_t i = 0; i < count; ++i) {
    if (tiles[i]) TakeOut(tiles[i]);
  }
}

void CImageRecMgr::RemoveTiles(CFArrayRef tiles) {
  if (!tiles) return;
  StMutexLocker lock(mutex);
  for (CFIndex i = 0, n = CFArrayGetCount(tiles); i < n; ++i) {
    auto* tile = static_cast<CImageTile*>(const_cast<void*>(CFArrayGetValueAtIndex(tiles, i)));
    if (tile) TakeOut(tile);
  }
}

// ---------------------------------------------------------------- swapping

VelmErrorStatus CImageRecMgr::SaveTile(CImageTile* tile) {
  if (!tile) return VELM_TRAIL(kVelmErrBadParameter);
  CTileStore* swap = GetStore();
  // Without a store a dirty tile has nowhere to go: it keeps its memory.
  if (!swap) return GetStoreType() == kVelmTileStoreTypeNone ? kVelmErrNotSupported : VELM_TRAIL(kVelmErrOutOfMemory);
  VELM_TRY(swap->SaveTile(tile));
  // dirty is cleared only after the store has written the tile.
  tile->dirty = false;
  return kVelmNoErr;
}

VelmErrorStatus CImageRecMgr::LoadTile(CImageTile* tile) {
  if (!tile) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(tile->Realloc());
  // A negative swapSlot means nothing is held in the store for this tile, so the memory from
  // Realloc is all it needs.
  if (tile->swapSlot < 0) return kVelmNoErr;
  CTileStore* swap = GetStore();
  const VelmErrorStatus err = swap                                       ? swap->LoadTile(tile)
                              : GetStoreType() == kVelmTileStoreTypeNone ? kVelmErrNotSupported
                                                                         : kVelmErrOutOfMemory;
  if (err) {
    // Memory without its pixels would pass for the tile at its next use.
    tile->Free();
    return VELM_TRAIL(err);
  }
  return kVelmNoErr;
}

// ---------------------------------------------------------------- listeners

VelmErrorStatus CImageRecMgr::RegisterMsgListener(VelmImageMsgCallback callback, void* refCon) {
  if (!callback) return VELM_TRAIL(kVelmErrBadParameter);
  StMutexLocker lock(mutex);
  // The table is fixed at kMaxListeners entries; registering the same callback twice makes two
  // entries.
  if (listenerCount >= kMaxListeners) return VELM_TRAIL(kVelmErrCannotOperate);
  listeners[listenerCount++] = Listener{callback, refCon};
  return kVelmNoErr;
}

VelmErrorStatus CImageRecMgr::UnregisterMsgListener(VelmImageMsgCallback callback) {
  StMutexLocker lock(mutex);
  int64_t kept = 0;
  // Every entry with this callback is removed, the rest are compacted in order and the freed slots
  // cleared; an unknown callback changes nothing.
  for (int64_t i = 0; i < listenerCount; ++i) {
    if (listeners[i].callback != callback) listeners[kept++] = listeners[i];
  }
  for (int64_t i = kept; i < listenerCount; ++i) listeners[i] = Listener{};
  listenerCount = kept;
  return kVelmNoErr;
}

void CImageRecMgr::SendMsg(_VelmImageMsg& message) {
  // The table is copied under the lock and called without it, so a callback may register or
  // unregister listeners; one removed after the copy still gets this message.
  Listener table[kMaxListeners];
  int64_t count = 0;
  {
    StMutexLocker lock(mutex);
    count = listenerCount;
    for (int64_t i = 0; i < count; ++i) table[i] = listeners[i];
  }
  for (int64_t i = 0; i < count; ++i) {
    message.refCon = table[i].refCon;
    table[i].callback(&message);
  }
}

// ---------------------------------------------------------------- reports and shutdown

void CImageRecMgr::PrintComma(int64_t value, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  char digits[32];
  const int n = snprintf(digits, sizeof digits, "%" PRId64, value);
  char out[48];
  int o = 0;
  for (int i = 0; i < n; ++i) {
    // A comma before every group of three characters counted from the right.
    if (i > 0 && (n - i) % 3 == 0 && !(i == 1 && digits[0] == '-')) out[o++] = ',';
    out[o++] = digits[i];
  }
  out[o] = '\0';
  snprintf(buffer, static_cast<size_t>(size), "%s", out);
}

void CImageRecMgr::DumpInfo() {
  StMutexLocker lock(mutex);
  printf("---------- Begin Dump -----------\n");
  int64_t sum = 0;
  for (CBaseNode* node = tileQueue.Front(); node; node = node->Next()) {
    CImageTile* tile = TileOf(node);
    const CImageRec* image = tile->parent;
    const int64_t bytes = TileBytes(tile);
    sum += bytes;
    printf("imageid - %d tileid - %d tilesize %d width %d height %d\n", image ? image->internalID : 0, tile->swapSlot,
           static_cast<int>(bytes), image ? image->bounds.width : 0, image ? image->bounds.height : 0);
  }
  char budget[48], used[48], total[48], count[48];
  PrintComma(cacheMem, budget, sizeof budget);
  PrintComma(cacheMemUsed, used, sizeof used);
  // sum recomputes the queued bytes so it can be compared with cacheMemUsed.
  PrintComma(sum, total, sizeof total);
  PrintComma(tileQueue.Count(), count, sizeof count);
  printf("mCacheMem %s mCacheMemUsed %s newCacheMem %s numtiles %s\n", budget, used, total, count);
  printf("---------- End Dump -----------\n");
  fflush(stdout);
}

VelmErrorStatus CImageRecMgr::Shutdown() {
  StMutexLocker lock(mutex);
  VelmErrorStatus status = kVelmNoErr;
  if (CTileStore* swap = GetStore()) status = swap->Shutdown();
  if (markerFd >= 0) {
    // A close error is reported only when the store shut down without one.
    if (::close(markerFd) != 0 && status == kVelmNoErr) status = errno;
    markerFd = -1;
  }
  return VELM_TRAIL(status);
}
