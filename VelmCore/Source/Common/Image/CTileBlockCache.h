#pragma once
// The process-wide free list behind tile storage kind 1 (malloc blocks). A tile's block
// comes from Take and goes back through Give; a given-back block is kept for the next
// request of exactly its size (the most recently given first, its pages still warm), as
// long as the blocks kept plus the blocks handed out stay within the limit, and freed
// otherwise. The shared tile cache sets the limit to its memory budget plus a little room
// for the tiles in flight (a tile gets its memory before the cache purges an older one),
// so eviction and reload reuse blocks instead of returning them to the system and faulting
// new pages in. Without a limit (0, at start) nothing is kept.
//
// Kept blocks are grouped by size, and each block carries its own links (in its first
// bytes, which is why a block is never smaller than a link): Take, Give and the freeing of
// the oldest block each take constant time, however many blocks are kept.
//
// Threads: any. One mutex guards the lists and the counts; it is a leaf lock (nothing is
// called with it held), so callers may hold the tile cache's or a record's mutex.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

class CTileBlockCache {
 public:
  CTileBlockCache() = default;
  // Frees the blocks kept; blocks handed out stay their holders'.
  ~CTileBlockCache();
  CTileBlockCache(const CTileBlockCache&) = delete;
  CTileBlockCache& operator=(const CTileBlockCache&) = delete;

  // The process's list, which the tiles use.
  static CTileBlockCache& Shared();

  // A block of size bytes (at least 1), or null when memory cannot be had even once every
  // block kept has gone back to the system. The bytes are not initialised.
  void* Take(size_t size);
  // Gives back a block of size bytes from Take; null is ignored.
  void Give(void* block, size_t size);
  // Keeps at most bytes in blocks kept plus handed out; blocks over it are freed now.
  void SetLimit(int64_t bytes);

  int64_t GetLimit();
  int64_t GetKeptBytes();
  int GetKeptCount();
  int64_t GetHandedOutBytes();
  // How many kept blocks Take and the freeing of old blocks have looked at, in all: one
  // for each block reused or freed, whatever else is kept.
  int64_t GetExaminedCount();

 private:
  // The links a kept block holds in its first bytes.
  struct Kept {
    Kept* older;
    Kept* newer;         // among all kept blocks
    Kept* olderOfSize;
    Kept* newerOfSize;   // among those of its size
    size_t size;
  };
  struct SizeList {
    Kept* oldest = nullptr;
    Kept* newest = nullptr;
  };

  // Keeps block (size bytes) as the newest, of all and of its size; false (nothing kept)
  // when the size's list cannot be made.
  bool KeepLocked(void* block, size_t size);
  // Takes block off both lists.
  void UnlinkLocked(Kept* block);
  // Takes the oldest kept blocks off the lists until kept + handed out + extra fit the
  // limit, and returns them chained through newer; the caller frees them (FreeChain)
  // after unlocking.
  Kept* TrimLocked(int64_t extra);
  static void FreeChain(Kept* chain);

  std::mutex fMutex;
  Kept* fOldest = nullptr;
  Kept* fNewest = nullptr;
  std::unordered_map<size_t, SizeList> fBySize;  // sizes with a block kept
  int fKeptCount = 0;
  int64_t fLimit = 0;
  int64_t fKeptBytes = 0;
  int64_t fHandedOut = 0;
  int64_t fExamined = 0;
};
