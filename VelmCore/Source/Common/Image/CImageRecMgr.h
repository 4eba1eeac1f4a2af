#pragma once
// The process-wide manager of the tiled records: internal image numbers, one queue of
// every resident tile (newest at the head), the bytes those tiles hold against a memory
// budget (half of the physical memory figure by default), the swap store, message
// listeners and the marker file of the cache folder.
//
// When a newly queued tile pushes the count over the budget, the oldest tiles are purged
// (dirty ones saved to the swap store first), except those of images kept resident. The
// shared manager's budget also bounds the tile blocks kept for reuse (CTileBlockCache).
//
// Lock order: a record's mutex, then the manager's, then the store's. Purging takes a
// victim tile's use lock only with a try and never a record's mutex. Listeners run on the
// thread that purges or frees, possibly with the manager's mutex held: they must not call
// back into the manager or the record.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstdint>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/CBaseList.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmMutex.h"

class CImageRec;
class CImageTile;
class CTileStore;

// Message types.
enum : int32_t {
  kVelmImageMsgTilePurged = 0,  // a tile's memory was purged
  kVelmImageMsgTileFreed = 1    // a tile was freed with its image
};

typedef struct _VelmImageMsg {
  int32_t type;
  CImageRec* image;
  CImageTile* tile;
  void* refCon;  // the listener's own value, set for each listener before its call
} _VelmImageMsg;

typedef void (*VelmImageMsgCallback)(_VelmImageMsg* message);

// Kinds of swap store.
enum : int32_t { kVelmTileStoreTypeFile = 0, kVelmTileStoreTypeNone = 1 };

class CImageRecMgr {
 public:
  static constexpr int kMaxListeners = 10;
  static constexpr const char* kMarkerFileName = "VelmTempCacheFile.txt";

  // A manager whose budget is half of physicalMemory. The process uses the shared one.
  explicit CImageRecMgr(int64_t physicalMemory);
  ~CImageRecMgr();
  CImageRecMgr(const CImageRecMgr&) = delete;
  CImageRecMgr& operator=(const CImageRecMgr&) = delete;

  // Made once, thread-safely, and kept for the life of the process.
  static CImageRecMgr* GetSharedInstance();
  // The next internal image number of the process; the first is 1.
  static int32_t GetNextInternalID();

  void SetCacheMemPercent(double percent);
  void SetCacheMemAbsolute(int64_t bytes);
  int64_t GetCacheMem();
  int64_t GetCacheMemUsed();
  // The queued tiles take the whole budget: a tile that comes in pushes an older one out.
  bool IsFull();
  int64_t GetPhysicalMemory() const { return physicalMemory; }
  int GetQueuedTileCount();

  // The swap store's cache folder; opens the marker file there.
  void SetCacheFolderPath(CFURLRef folder);
  // Null with kVelmTileStoreTypeNone, or when the store cannot be made.
  CTileStore* GetStore();
  void SetStoreType(int32_t type);
  int32_t GetStoreType();
  void SetDumpPurgeInfo(int32_t value) { dumpPurgeInfo = value; }
  int32_t GetDumpPurgeInfo() const { return dumpPurgeInfo; }

  void AddImage(CImageRec* image);
  // Takes the image's tiles out of the queue and deletes its swap file.
  void RemoveImage(CImageRec* image);
  // Queues a tile that became resident (once); may purge older tiles.
  void AddTile(CImageTile* tile);
  void RemoveTiles(CFArrayRef tiles);
  // The same for count tiles (nulls skipped); allocates nothing.
  void RemoveTiles(CImageTile* const* tiles, size_t count);
  bool IsQueued(CImageTile* tile);

  // Saves through the store and clears the tile's dirty flag. 1025 without a store (1002
  // when the store cannot be made).
  VelmErrorStatus SaveTile(CImageTile* tile);
  // Gives the tile memory again, with its saved pixels when it has a slot. A failed
  // read leaves the tile without memory, so its next use reads again.
  VelmErrorStatus LoadTile(CImageTile* tile);

  // 1003 when the table is full.
  VelmErrorStatus RegisterMsgListener(VelmImageMsgCallback callback, void* refCon);
  VelmErrorStatus UnregisterMsgListener(VelmImageMsgCallback callback);
  void SendMsg(_VelmImageMsg& message);

  // Prints the queue and the counters to standard output.
  void DumpInfo();
  // value in decimal with "," between groups of three digits.
  static void PrintComma(int64_t value, char* buffer, int size);

  // The store's shutdown, then the marker file is closed.
  VelmErrorStatus Shutdown();

 private:
  struct Listener {
    VelmImageMsgCallback callback;
    void* refCon;
  };
  void TakeOut(CImageTile* tile);
  // The shared manager gives its budget to the tile block free list (CTileBlockCache).
  void LimitTileBlocksLocked();

  static CImageRecMgr* sInstance;

  __VelmMutex* mutex = nullptr;
  CFRef<CFMutableArrayRef> images;  // not retaining the images
  CBaseList tileQueue;
  int64_t physicalMemory = 0;
  int64_t cacheMem = 0;
  int64_t cacheMemUsed = 0;
  CoreRef<CTileStore> store;
  int32_t storeType = kVelmTileStoreTypeFile;
  std::atomic<int32_t> dumpPurgeInfo{0};
  Listener listeners[kMaxListeners] = {};
  int64_t listenerCount = 0;
  int markerFd = -1;
};
