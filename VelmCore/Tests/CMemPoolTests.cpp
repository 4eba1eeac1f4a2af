// The memory pool: blocks kept for reuse by size, the block header, balanced counts under
// concurrent use, and tiles of storage kind 3 that hold pool blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Image/CImageTile.h"
#include "Image/CMemPool.h"

namespace {

TEST(CMemPool, ReleasedBlocksServeRequestsOfTheirExactSize) {
  CMemPool* pool = CMemPool::GetSharedInstance();
  ASSERT_EQ(pool, CMemPool::GetSharedInstance());
  const int64_t used = pool->GetUsedBytes();
  uint8_t* block = pool->GetBlock(1000);
  ASSERT_NE(block, nullptr);
  memset(block, 0xAB, 1000);  // every byte is the caller's
  EXPECT_EQ(pool->GetUsedBytes(), used + 1000);
  // The header before the caller's bytes: size, item, and the caller's address again.
  uint32_t size = 0;
  memcpy(&size, block - 24, 4);
  EXPECT_EQ(size, 1000u);
  uint8_t* named = nullptr;
  memcpy(&named, block - 8, 8);
  EXPECT_EQ(named, block);
  CMemPoolItem* item = CMemPoolItem::FromData(block);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetData(), block);
  EXPECT_EQ(item->GetSize(), 1000u);

  const int64_t freeBytes = pool->GetFreeBytes();
  pool->ReleaseBlock(block);
  EXPECT_EQ(pool->GetUsedBytes(), used);
  EXPECT_EQ(pool->GetFreeBytes(), freeBytes + 1000);
  pool->ReleaseBlock(block);  // a second release changes nothing
  pool->ReleaseBlock(nullptr);
  EXPECT_EQ(pool->GetFreeBytes(), freeBytes + 1000);

  // A block of another size is not the released one (it may be one an earlier test left).
  uint8_t* other = pool->GetBlock(1001);
  EXPECT_NE(other, block);
  const int64_t freeBeforeAgain = pool->GetFreeBytes();
  uint8_t* again = pool->GetBlock(1000);
  EXPECT_EQ(again, block);
  EXPECT_EQ(pool->GetFreeBytes(), freeBeforeAgain - 1000);
  pool->ReleaseBlock(other);
  pool->ReleaseBlock(again);
  EXPECT_EQ(pool->GetUsedBytes(), used);
}

TEST(CMemPool, ConcurrentUseLeavesTheCountsBalanced) {
  CMemPool* pool = CMemPool::GetSharedInstance();
  const int64_t used = pool->GetUsedBytes();
  const int usedCount = pool->GetUsedCount();
  const int64_t total = pool->GetUsedBytes() + pool->GetFreeBytes();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([pool, t] {
      std::vector<uint8_t*> held;
      for (int i = 0; i < 400; ++i) {
        const uint32_t size = 64u << ((i + t) % 6);
        uint8_t* block = pool->GetBlock(size);
        ASSERT_NE(block, nullptr);
        memset(block, t, size);
        held.push_back(block);
        if (i % 3 == 2) {
          // Nobody else wrote into a block while this thread held it.
          for (uint8_t* b : held) EXPECT_EQ(b[0], t);
          for (uint8_t* b : held) pool->ReleaseBlock(b);
          held.clear();
        }
      }
      for (uint8_t* b : held) pool->ReleaseBlock(b);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(pool->GetUsedBytes(), used);
  EXPECT_EQ(pool->GetUsedCount(), usedCount);
  // The blocks made are kept for reuse, and reused: far fewer than the 3200 requests.
  EXPECT_GT(pool->GetUsedBytes() + pool->GetFreeBytes(), total);
  EXPECT_LT(pool->GetFreeCount(), 8 * 6 * 3 + usedCount + 64);
}

TEST(CMemPool, TilesOfKindThreeHoldPoolBlocks) {
  CMemPool* pool = CMemPool::GetSharedInstance();
  const int usedCount = pool->GetUsedCount();
  const int64_t used = pool->GetUsedBytes();
  {
    CImageTile tile(0, 0, 16, 8, 3, 8);
    tile.storageKind = kVelmTileStoragePool;
    ASSERT_EQ(tile.Realloc(), 0);
    ASSERT_NE(tile.GetDataPtr(), nullptr);
    EXPECT_EQ(tile.allocatedBytes, 16 * 8 * 3);
    EXPECT_EQ(pool->GetUsedCount(), usedCount + 1);
    EXPECT_EQ(pool->GetUsedBytes(), used + 16 * 8 * 3);
    uint8_t* first = tile.GetDataPtr();
    tile.Free();
    EXPECT_EQ(pool->GetUsedCount(), usedCount);
    // The next tile of that size gets the same block back.
    ASSERT_EQ(tile.Realloc(), 0);
    EXPECT_EQ(tile.GetDataPtr(), first);
  }
  EXPECT_EQ(pool->GetUsedCount(), usedCount);
  EXPECT_EQ(pool->GetUsedBytes(), used);
}

}  // namespace
