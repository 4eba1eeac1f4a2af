#pragma once
// The process-wide pool of raw memory blocks behind tile storage kind 3. A released block
// is kept and handed out again to a request of exactly its size; blocks are never given
// back to the system while the process runs.
//
// Each block is a 24-byte header followed by the caller's bytes: the size (uint32, then 4
// bytes of padding), the owning item's address and the address of the caller's bytes (the
// header's address + 24). The caller holds the address of its bytes; the pool finds the
// item 16 bytes before it.
//
// Threads: any. Every operation holds the pool's mutex; the one instance is made once,
// thread-safely, and kept for the life of the process.
#include <cstdint>

#include "VelmCore/CBaseList.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmMutex.h"

class CMemPoolItem : public CBaseNode {
 public:
  static constexpr int64_t kHeaderBytes = 24;

  CMemPoolItem() = default;
  ~CMemPoolItem() override;

  // Makes the block and its header: 0, or -108 when memory cannot be had.
  VelmErrorStatus Alloc(uint32_t size);
  // 0 without a block.
  uint32_t GetSize() const;
  // The caller's bytes; null without a block.
  uint8_t* GetData() const;
  // The item that owns the caller's bytes at data (read from the block's header).
  static CMemPoolItem* FromData(uint8_t* data);

 private:
  friend class CMemPool;
  uint8_t* fBlock = nullptr;
  bool fHandedOut = false;
};

class CMemPool {
 public:
  static CMemPool* GetSharedInstance();

  // size usable bytes, or null when no block can be had.
  uint8_t* GetBlock(uint32_t size);
  // Keeps the block for reuse; null and addresses of no block of this pool are ignored.
  void ReleaseBlock(uint8_t* data);

  int64_t GetUsedBytes();
  int64_t GetFreeBytes();
  int GetUsedCount();
  int GetFreeCount();

 private:
  CMemPool();
  ~CMemPool() = delete;

  static CMemPool* sInstance;

  CBaseList usedList;
  CBaseList freeList;
  __VelmMutex* mutex = nullptr;
  int64_t usedBytes = 0;
  int64_t freeBytes = 0;
};
