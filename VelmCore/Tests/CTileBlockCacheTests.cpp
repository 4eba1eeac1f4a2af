// The free list of tile blocks: blocks come back by size within the limit, the oldest go
// first when the limit or a new size needs room, and each take or give looks at one block
// however many are kept; through the tile cache, purged tiles give their blocks to the
// next tile and an image's end leaves them for the next image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "Image/CImageRecFile.h"
#include "Image/CImageRecMgr.h"
#include "Image/CTileBlockCache.h"
#include "ImageStoreTestSupport.h"

namespace c_tile_block_cache_tests {
namespace {

using namespace VelmStoreTest;

TEST(CTileBlockCache, GivenBlocksServeTheNextRequestOfTheirSizeWithinTheLimit) {
  CTileBlockCache cache;
  // Without a limit nothing is kept.
  void* lone = cache.Take(100);
  ASSERT_NE(lone, nullptr);
  cache.Give(lone, 100);
  EXPECT_EQ(cache.GetKeptCount(), 0);
  EXPECT_EQ(cache.GetHandedOutBytes(), 0);

  cache.SetLimit(1000);
  void* a = cache.Take(300);
  void* b = cache.Take(300);
  void* c = cache.Take(200);
  ASSERT_TRUE(a && b && c);
  memset(a, 1, 300);  // every byte is the caller's
  EXPECT_EQ(cache.GetHandedOutBytes(), 800);
  cache.Give(a, 300);
  cache.Give(b, 300);
  EXPECT_EQ(cache.GetKeptBytes(), 600);
  EXPECT_EQ(cache.GetHandedOutBytes(), 200);
  // The last given first, and only to its own size.
  EXPECT_EQ(cache.Take(300), b);
  EXPECT_EQ(cache.Take(300), a);
  EXPECT_EQ(cache.GetKeptCount(), 0);
  cache.Give(nullptr, 300);
  EXPECT_EQ(cache.GetHandedOutBytes(), 800);

  // Kept plus handed out never passes the limit: a request of a new size makes room by
  // freeing the oldest kept blocks, and a block over the limit is freed when given.
  cache.Give(a, 300);
  cache.Give(b, 300);
  void* big = cache.Take(500);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(cache.GetKeptBytes(), 300);
  EXPECT_EQ(cache.Take(300), b);  // a, the older, went
  EXPECT_EQ(cache.GetHandedOutBytes(), 1000);
  cache.Give(big, 500);
  cache.Give(b, 300);
  cache.Give(c, 200);
  EXPECT_EQ(cache.GetKeptBytes(), 1000);
  EXPECT_EQ(cache.GetHandedOutBytes(), 0);
  // A lower limit frees the oldest at once.
  cache.SetLimit(500);
  EXPECT_EQ(cache.GetKeptBytes(), 500);
  EXPECT_EQ(cache.GetKeptCount(), 2);
  EXPECT_EQ(cache.Take(200), c);
  EXPECT_EQ(cache.Take(300), b);
  cache.Give(b, 300);
  cache.Give(c, 200);
  void* over = cache.Take(600);  // past the limit: served, the kept ones make way
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(cache.GetKeptCount(), 0);
  cache.Give(over, 600);
  EXPECT_EQ(cache.GetKeptCount(), 0);
  EXPECT_EQ(cache.GetHandedOutBytes(), 0);
}

TEST(CTileBlockCache, TakingLooksAtOneBlockHoweverManyAreKept) {
  CTileBlockCache cache;
  cache.SetLimit(int64_t{1} << 30);
  constexpr int kMany = 20000;
  void* big = cache.Take(4096);
  std::vector<void*> small;
  for (int i = 0; i < kMany; ++i) small.push_back(cache.Take(64));
  ASSERT_TRUE(big && std::find(small.begin(), small.end(), nullptr) == small.end());
  cache.Give(big, 4096);  // the oldest kept
  for (void* block : small) cache.Give(block, 64);
  ASSERT_EQ(cache.GetKeptCount(), kMany + 1);
  EXPECT_EQ(cache.GetExaminedCount(), 0);

  // Each take: the block it hands out, or none when no block of the size is kept.
  struct Step {
    size_t size;
    void* want;  // null: a new block
  };
  const Step steps[] = {{4096, big}, {100, nullptr}, {64, small.back()}, {64, small[kMany - 2]}, {4096, nullptr}};
  int64_t looked = 0;
  std::vector<std::pair<void*, size_t>> taken;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.size);
    void* block = cache.Take(step.size);
    ASSERT_NE(block, nullptr);
    if (step.want) {
      EXPECT_EQ(block, step.want);
      ++looked;
    }
    EXPECT_EQ(cache.GetExaminedCount(), looked);
    taken.emplace_back(block, step.size);
  }
  EXPECT_EQ(cache.GetKeptCount(), kMany - 2);
  for (const auto& [block, size] : taken) cache.Give(block, size);
  EXPECT_EQ(cache.GetKeptCount(), kMany + 3);
  EXPECT_EQ(cache.GetExaminedCount(), looked);

  // A lower limit frees the oldest blocks, whatever their sizes, one look each: the ten
  // oldest of 64 bytes.
  cache.SetLimit(cache.GetKeptBytes() - 10 * 64);
  EXPECT_EQ(cache.GetExaminedCount(), looked + 10);
  EXPECT_EQ(cache.GetKeptCount(), kMany + 3 - 10);
  // The newest of each size still come first.
  EXPECT_EQ(cache.Take(4096), taken.back().first);
  EXPECT_EQ(cache.Take(64), taken[3].first);
  EXPECT_EQ(cache.GetExaminedCount(), looked + 12);
  cache.Give(taken.back().first, 4096);
  cache.Give(taken[3].first, 64);
}

// The shared cache's budget bounds the shared list; purged tiles hand their blocks on.
class TileBlocksThroughTheCache : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = CImageRecMgr::GetSharedInstance();
    budget = manager->GetCacheMem();
  }
  void TearDown() override { manager->SetCacheMemAbsolute(budget); }
  CImageRecMgr* manager = nullptr;
  int64_t budget = 0;
};

constexpr int kTile = 32;
constexpr int64_t kTileBytes = kTile * kTile * 4;

CoreRef<CImageRecFile> MakeTiled(int width, int height) {
  auto image = CoreRef<CImageRecFile>::Adopt(new CImageRecFile(kTile));
  if (image->Initialize({0, 0, width, height}, 8, 4, kVelmColorSpaceRGB, 1, kVelmImageDataSourceFile, true))
    return {};
  return image;
}

TEST_F(TileBlocksThroughTheCache, EvictionAndReloadReuseTheSameBlocks) {
  CTileBlockCache& blocks = CTileBlockCache::Shared();
  manager->SetCacheMemAbsolute(3 * kTileBytes);
  EXPECT_EQ(blocks.GetLimit(), 3 * kTileBytes + (int64_t{8} << 20));
  const int64_t handedOut = blocks.GetHandedOutBytes();
  {
    CoreRef<CImageRecFile> image = MakeTiled(4 * kTile, 3 * kTile);  // 12 tiles, 4 fit
    ASSERT_TRUE(image);
    const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(image->rowBytes * image->bounds.height), 8);
    std::set<uint8_t*> seen;
    // Every pass goes through every tile while the budget holds three: each purge gives
    // its block to the next tile, so a handful of blocks serves them all.
    for (int pass = 0; pass < 3; ++pass) {
      if (pass == 0) ASSERT_EQ(WriteAll(image.get(), pixels), 0);
      else ASSERT_EQ(ReadAll(image.get()), pixels) << pass;
      for (const CoreRef<CImageTile>& tile : image->tiles)
        if (tile->dataPtr != nullptr) seen.insert(tile->dataPtr);
      EXPECT_LE(blocks.GetHandedOutBytes() - handedOut, 4 * kTileBytes);
      EXPECT_LE(blocks.GetKeptBytes() + blocks.GetHandedOutBytes(), blocks.GetLimit());
    }
    EXPECT_LE(seen.size(), 5u);
    // A purged tile's block is the next tile's.
    CImageTile* tile = nullptr;
    ASSERT_EQ(image->GetNativeTile(0, 0, 0, tile), 0);
    uint8_t* block = tile->dataPtr;
    tile->ReleaseUse();
    ASSERT_EQ(image->PurgeTile(tile), 0);
    EXPECT_EQ(tile->dataPtr, nullptr);
    ASSERT_EQ(image->GetNativeTile(0, 0, 0, tile), 0);
    EXPECT_EQ(tile->dataPtr, block);
    tile->ReleaseUse();
    EXPECT_EQ(ReadAll(image.get()), pixels);
  }
  // The image's end keeps its tiles' blocks for the next one, within the limit.
  EXPECT_EQ(blocks.GetHandedOutBytes(), handedOut);
  EXPECT_GE(blocks.GetKeptBytes(), 3 * kTileBytes);
  EXPECT_LE(blocks.GetKeptBytes() + blocks.GetHandedOutBytes(), blocks.GetLimit());
  // A smaller budget gives the blocks over it back.
  manager->SetCacheMemAbsolute(0);
  EXPECT_EQ(blocks.GetLimit(), 0);
  EXPECT_EQ(blocks.GetKeptCount(), 0);
}

}  // namespace
}  // namespace c_tile_block_cache_tests
