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
// Threads: any. One mutex guards the list and the counts; it is a leaf lock (nothing is
// called with it held), so callers may hold the tile cache's or a record's mutex.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class CTileBlockCache {
 public:
  CTileBlockCache() = default;
  // Frees the blocks kept; blocks handed out stay their holders'.
  ~CTileBlockCache();
  CTileBlockCache(const CTileBlockCache&) = delete;
  CTileBlockCache& operator=(const CTileBlockCache&) = delete;

  // The process's list, which the tiles use.
  static CTileBlockCache& Shared();

  // A block of size bytes (at least 1), or null when memory cannot be had. The bytes are
  // not initialised.
  void* Take(size_t size);
  // Gives back a block of size bytes from Take; null is ignored.
  void Give(void* block, size_t size);
  // Keeps at most bytes in blocks kept plus handed out; blocks over it are freed now.
  void SetLimit(int64_t bytes);

  int64_t GetLimit();
  int64_t GetKeptBytes();
  int GetKeptCount();
  int64_t GetHandedOutBytes();

 private:
  // Takes the oldest kept blocks off the list until kept + handed out + extra fit the
  // limit; the caller frees them after unlocking.
  void TrimLocked(int64_t extra, std::vector<void*>& gone);

  std::mutex fMutex;
  std::vector<std::pair<size_t, void*>> fKept;  // oldest first
  int64_t fLimit = 0;
  int64_t fKeptBytes = 0;
  int64_t fHandedOut = 0;
};
