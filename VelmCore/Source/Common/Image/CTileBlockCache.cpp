#include "CTileBlockCache.h"

#include <cstdlib>

CTileBlockCache& CTileBlockCache::Shared() {
  // Made once and kept for the life of the process: tiles may go back after static
  // destructors have run.
  static CTileBlockCache* shared = new CTileBlockCache;
  return *shared;
}

CTileBlockCache::~CTileBlockCache() {
  for (const auto& kept : fKept) free(kept.second);
}

void CTileBlockCache::TrimLocked(int64_t extra, std::vector<void*>& gone) {
  size_t drop = 0;
  while (drop < fKept.size() && fKeptBytes + fHandedOut + extra > fLimit) {
    fKeptBytes -= static_cast<int64_t>(fKept[drop].first);
    gone.push_back(fKept[drop].second);
    ++drop;
  }
  fKept.erase(fKept.begin(), fKept.begin() + static_cast<std::ptrdiff_t>(drop));
}

void* CTileBlockCache::Take(size_t size) {
  if (size == 0) size = 1;
  std::vector<void*> gone;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    for (size_t i = fKept.size(); i-- > 0;) {
      if (fKept[i].first != size) continue;
      void* block = fKept[i].second;
      fKept.erase(fKept.begin() + static_cast<std::ptrdiff_t>(i));
      fKeptBytes -= static_cast<int64_t>(size);
      fHandedOut += static_cast<int64_t>(size);
      return block;
    }
    // A new block: kept blocks of other sizes make room for it.
    TrimLocked(static_cast<int64_t>(size), gone);
  }
  for (void* block : gone) free(block);
  void* block = malloc(size);
  if (block) {
    std::lock_guard<std::mutex> lock(fMutex);
    fHandedOut += static_cast<int64_t>(size);
  }
  return block;
}

void CTileBlockCache::Give(void* block, size_t size) {
  if (!block) return;
  if (size == 0) size = 1;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fHandedOut -= static_cast<int64_t>(size);
    if (fKeptBytes + fHandedOut + static_cast<int64_t>(size) <= fLimit) {
      fKept.emplace_back(size, block);
      fKeptBytes += static_cast<int64_t>(size);
      return;
    }
  }
  free(block);
}

void CTileBlockCache::SetLimit(int64_t bytes) {
  std::vector<void*> gone;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fLimit = bytes > 0 ? bytes : 0;
    TrimLocked(0, gone);
  }
  for (void* block : gone) free(block);
}

int64_t CTileBlockCache::GetLimit() {
  std::lock_guard<std::mutex> lock(fMutex);
  return fLimit;
}

int64_t CTileBlockCache::GetKeptBytes() {
  std::lock_guard<std::mutex> lock(fMutex);
  return fKeptBytes;
}

int CTileBlockCache::GetKeptCount() {
  std::lock_guard<std::mutex> lock(fMutex);
  return static_cast<int>(fKept.size());
}

int64_t CTileBlockCache::GetHandedOutBytes() {
  std::lock_guard<std::mutex> lock(fMutex);
  return fHandedOut;
}
