/*
 * Implements the shared free list. Kept blocks are threaded on a list of all blocks, from oldest
 * to newest, and on a per-size list held in fBySize; the links are written into the blocks
 * themselves. Take reuses the newest block of its size, or else trims older blocks and mallocs.
 * Give keeps a block while the limit allows, and SetLimit trims at once. Lists and counts change
 * only under fMutex, while free and malloc run after it is released.
 */
#include "CTileBlockCache.h"

#include <algorithm>
#include <cstdlib>
#include <new>

CTileBlockCache& CTileBlockCache::Shared() {
  // Made once and kept for the life of the process: tiles may go back after static
  // destructors have run.
  static CTileBlockCache* shared = new CTileBlockCache;
  return *shared;
}

CTileBlockCache::~CTileBlockCache() {
  for (Kept* block = fOldest; block;) {
    Kept* newer = block->newer;
    free(block);
    block = newer;
  }
}

bool CTileBlockCache::KeepLocked(void* memory, size_t size) {
  SizeList* list = nullptr;
  try {
    // operator[] may allocate the size's entry; a bad_alloc leaves the lists unchanged and the
    // caller frees the block.
    list = &fBySize[size];
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The links are constructed in the block's first bytes, which Take makes at least sizeof(Kept);
  // the block becomes the newest of all and of its size.
  Kept* block = new (memory) Kept{fNewest, nullptr, list->newest, nullptr, size};
  (fNewest ? fNewest->newer : fOldest) = block;
  fNewest = block;
  (list->newest ? list->newest->newerOfSize : list->oldest) = block;
  list->newest = block;
  ++fKeptCount;
  fKeptBytes += static_cast<int64_t>(size);
  return true;
}

void CTileBlockCache::UnlinkLocked(Kept* block) {
  (block->older ? block->older->newer : fOldest) = block->newer;
  (block->newer ? block->newer->older : fNewest) = block->older;
  // The lookup always finds the size, because every kept block's size has an entry. An emptied
  // size list is erased, so fBySize holds only sizes with blocks.
  const auto found = fBySize.find(block->size);
  SizeList& list = found->second;
  (block->olderOfSize ? block->olderOfSize->newerOfSize : list.oldest) = block->newerOfSize;
  (block->newerOfSize ? block->newerOfSize->olderOfSize : list.newest) = block->olderOfSize;
  if (!list.newest) fBySize.erase(found);
  --fKeptCount;
  fKeptBytes -= static_cast<int64_t>(block->size);
  ++fExamined;
}

CTileBlockCache::Kept* CTileBlockCache::TrimLocked(int64_t extra) {
  Kept* gone = nullptr;
  // Removes oldest first, whatever the size: with a limit of 100, 60 handed out, 30 kept and extra
  // 20, blocks go until 20 or fewer bytes are kept.
  while (fOldest && fKeptBytes + fHandedOut + extra > fLimit) {
    Kept* block = fOldest;
    UnlinkLocked(block);
    // The block is off both lists, so its newer link can chain it for FreeChain.
    block->newer = gone;
    gone = block;
  }
  return gone;
}

void CTileBlockCache::FreeChain(Kept* chain) {
  while (chain) {
    Kept* next = chain->newer;
    free(chain);
    chain = next;
  }
}

void* CTileBlockCache::Take(size_t size) {
  // A zero request counts as 1, matching Give's rule, so the counts balance.
  if (size == 0) size = 1;
  Kept* gone = nullptr;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    const auto found = fBySize.find(size);
    if (found != fBySize.end()) {
      Kept* block = found->second.newest;
      UnlinkLocked(block);
      // The reused block moves from kept to handed out; UnlinkLocked has already taken it off the
      // kept bytes.
      fHandedOut += static_cast<int64_t>(size);
      return block;
    }
    // A new block: kept blocks of other sizes make room for it.
    gone = TrimLocked(static_cast<int64_t>(size));
  }
  FreeChain(gone);
  // Room for the links it holds while kept.
  void* block = malloc(std::max(size, sizeof(Kept)));
  if (!block) {
    // Memory is short: the blocks kept for reuse go back first.
    {
      std::lock_guard<std::mutex> lock(fMutex);
      while (Kept* oldest = fOldest) {
        UnlinkLocked(oldest);
        oldest->newer = gone;
        gone = oldest;
      }
    }
    // With nothing kept to release, the first failure stands and null is returned.
    if (gone) {
      FreeChain(gone);
      block = malloc(std::max(size, sizeof(Kept)));
    }
  }
  if (block) {
    std::lock_guard<std::mutex> lock(fMutex);
    // Counted only on success, so a failed Take leaves fHandedOut unchanged.
    fHandedOut += static_cast<int64_t>(size);
  }
  return block;
}

void CTileBlockCache::Give(void* block, size_t size) {
  if (!block) return;
  if (size == 0) size = 1;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    // The block leaves the handed-out count before the test, so it is kept only if kept plus
    // handed out plus its own size stays within fLimit; with a zero limit nothing is kept.
    fHandedOut -= static_cast<int64_t>(size);
    if (fKeptBytes + fHandedOut + static_cast<int64_t>(size) <= fLimit && KeepLocked(block, size)) return;
  }
  free(block);
}

void CTileBlockCache::SetLimit(int64_t bytes) {
  Kept* gone = nullptr;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    // Negative limits become 0, which keeps nothing and frees every kept block now.
    fLimit = bytes > 0 ? bytes : 0;
    gone = TrimLocked(0);
  }
  FreeChain(gone);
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
  return fKeptCount;
}

int64_t CTileBlockCache::GetHandedOutBytes() {
  std::lock_guard<std::mutex> lock(fMutex);
  return fHandedOut;
}

int64_t CTileBlockCache::GetExaminedCount() {
  std::lock_guard<std::mutex> lock(fMutex);
  return fExamined;
}
