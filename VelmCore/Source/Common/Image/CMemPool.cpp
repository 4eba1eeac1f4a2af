/*
 * Implements the shared exact-size pool. Each item owns one malloc'd block with a 24-byte header,
 * and the pool moves items between a used list and a free list under its mutex. GetBlock reuses
 * the first free item of the requested size or makes a new one. ReleaseBlock finds the item
 * through the header, checks it, and puts it at the front of the free list so it is found first.
 */
#include "CMemPool.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "Base/StMutexLocker.h"
#include "VelmCore/VelmImageTypes.h"

CMemPool* CMemPool::sInstance = nullptr;

namespace {

// Header layout: the size at 0, the item at 8 and the caller's address at 16, with the caller's
// bytes at 24; so 24 - 8 = 16 and 24 - 16 = 8.
constexpr int64_t kItemOffset = 16;  // from the caller's bytes back to the item's address
constexpr int64_t kDataOffset = 8;   // back to the header's copy of the caller's address

}  // namespace

// ---------------------------------------------------------------- items

CMemPoolItem::~CMemPoolItem() { free(fBlock); }

// Any earlier block is freed first. The header is zeroed so that padding bytes 4 to 7 are defined,
// then it is filled.
VelmErrorStatus CMemPoolItem::Alloc(uint32_t size) {
  free(fBlock);
  fBlock = static_cast<uint8_t*>(malloc(static_cast<size_t>(size) + kHeaderBytes));
  if (!fBlock) return kVelmImageErrMemFull;
  uint8_t* data = fBlock + kHeaderBytes;
  CMemPoolItem* self = this;
  memset(fBlock, 0, kHeaderBytes);
  memcpy(fBlock, &size, sizeof size);
  memcpy(fBlock + 8, &self, sizeof self);
  memcpy(fBlock + 16, &data, sizeof data);
  return kVelmNoErr;
}

uint32_t CMemPoolItem::GetSize() const {
  uint32_t size = 0;
  if (fBlock) memcpy(&size, fBlock, sizeof size);
  return size;
}

uint8_t* CMemPoolItem::GetData() const { return fBlock ? fBlock + kHeaderBytes : nullptr; }

CMemPoolItem* CMemPoolItem::FromData(uint8_t* data) {
  // The header names the caller's bytes once more: a pointer into no block of ours fails.
  uint8_t* named = nullptr;
  memcpy(&named, data - kDataOffset, sizeof named);
  // A pointer whose preceding bytes do not hold its own address is rejected before the item
  // pointer is read.
  if (named != data) return nullptr;
  CMemPoolItem* item = nullptr;
  memcpy(&item, data - kItemOffset, sizeof item);
  return item;
}

// ---------------------------------------------------------------- the pool

CMemPool::CMemPool() : mutex(VelmMutexCreate()) {}

CMemPool* CMemPool::GetSharedInstance() {
  static std::once_flag once;
  std::call_once(once, [] { sInstance = new CMemPool; });
  return sInstance;
}

uint8_t* CMemPool::GetBlock(uint32_t size) {
  StMutexLocker lock(mutex);
  // The search is linear in free items and needs the exact size: a 4096-byte request never takes a
  // free 8192-byte block.
  for (CBaseNode* node = freeList.Front(); node; node = node->Next()) {
    auto* item = static_cast<CMemPoolItem*>(node);
    if (item->GetSize() != size) continue;
    freeList.Remove(item);
    usedList.PushBack(item);
    item->fHandedOut = true;
    usedBytes += size;
    freeBytes -= size;
    return item->GetData();
  }
  // nothrow, so a failure returns null like a failed malloc.
  auto* item = new (std::nothrow) CMemPoolItem;
  if (!item) return nullptr;
  if (item->Alloc(size)) {
    delete item;
    return nullptr;
  }
  // A new block adds to usedBytes only; freeBytes changes when a block moves between the lists.
  usedList.PushBack(item);
  item->fHandedOut = true;
  usedBytes += size;
  return item->GetData();
}

void CMemPool::ReleaseBlock(uint8_t* data) {
  if (!data) return;
  StMutexLocker lock(mutex);
  CMemPoolItem* item = CMemPoolItem::FromData(data);
  // A block goes back once.
  if (!item || item->GetData() != data || !item->fHandedOut) return;
  item->fHandedOut = false;
  usedList.Remove(item);
  freeList.PushFront(item);
  usedBytes -= item->GetSize();
  freeBytes += item->GetSize();
}

int64_t CMemPool::GetUsedBytes() {
  StMutexLocker lock(mutex);
  return usedBytes;
}

int64_t CMemPool::GetFreeBytes() {
  StMutexLocker lock(mutex);
  return freeBytes;
}

int CMemPool::GetUsedCount() {
  StMutexLocker lock(mutex);
  return usedList.Count();
}

int CMemPool::GetFreeCount() {
  StMutexLocker lock(mutex);
  return freeList.Count();
}
