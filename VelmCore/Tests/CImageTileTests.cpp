// Tiles: geometry, pixel memory of each storage kind, flags and coherence, the use lock,
// the dictionary form, raw dumps and the record's tile transfers.
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Image/CImageTile.h"
#include "Image/CMemPool.h"
#include "ImageStoreTestSupport.h"
#include "TestRoot.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmRect.h"

namespace {

using namespace VelmStoreTest;
using Tile = CoreRef<CImageTile>;

TEST(CImageTile, ConstructionDerivesStridesAndStartsEmpty) {
  Tile tile = Tile::Adopt(new CImageTile(512, 1024, 512, 256, 4, 16));
  EXPECT_EQ(tile->colBytes, 8);
  EXPECT_EQ(tile->rowBytes, 4096);
  EXPECT_TRUE(VelmRectEqual(tile->GetBounds(), {512, 1024, 512, 256}));
  EXPECT_EQ(tile->swapSlot, -1);
  EXPECT_EQ(tile->row, -1);
  EXPECT_EQ(tile->col, -1);
  EXPECT_EQ(tile->storageKind, kVelmTileStorageData);
  EXPECT_EQ(tile->allocatedBytes, 0);
  EXPECT_EQ(tile->GetDataPtr(), nullptr);
  EXPECT_FALSE(tile->dirty || tile->textureDirty || tile->allocated || tile->InUse());
  // Setters change only their own field.
  tile->SetWidth(10);
  EXPECT_EQ(tile->rowBytes, 4096);
}

TEST(CImageTile, ReallocMakesMemoryOfEachKind) {
  const VelmTileStorageKind kinds[] = {kVelmTileStorageData, kVelmTileStorageMalloc, kVelmTileStoragePages};
  for (VelmTileStorageKind kind : kinds) {
    SCOPED_TRACE(kind);
    Tile tile = Tile::Adopt(new CImageTile(0, 0, 64, 32, 3, 8));
    tile->storageKind = kind;
    ASSERT_EQ(tile->Realloc(), 0);
    EXPECT_EQ(tile->allocatedBytes, 64 * 32 * 3);
    uint8_t* pixels = tile->GetDataPtr();
    ASSERT_NE(pixels, nullptr);
    if (kind != kVelmTileStorageMalloc) {
      EXPECT_EQ(pixels[0] | pixels[64 * 32 * 3 - 1], 0);  // zero-filled
    }
    memset(pixels, 0x5A, 64 * 32 * 3);
    EXPECT_EQ(kind == kVelmTileStorageData, tile->GetData() != nullptr);
    // The same size keeps the memory; another size replaces it.
    EXPECT_EQ(tile->Realloc(), 0);
    EXPECT_EQ(tile->GetDataPtr(), pixels);
    tile->SetHeight(64);
    ASSERT_EQ(tile->Realloc(), 0);
    EXPECT_EQ(tile->allocatedBytes, 64 * 64 * 3);
    ASSERT_NE(tile->GetDataPtr(), nullptr);
    tile->GetDataPtr()[64 * 64 * 3 - 1] = 1;
    tile->SetDirty(true);
    tile->Free();
    EXPECT_EQ(tile->allocatedBytes, 0);
    EXPECT_EQ(tile->GetDataPtr(), nullptr);
    EXPECT_EQ(tile->coherenceState, kVelmTileCoherenceNone);
  }
}

TEST(CImageTile, PoolTilesTakeMemoryPoolBlocksAndOversizedTilesGetNoMemory) {
  Tile pooled = Tile::Adopt(new CImageTile(0, 0, 8, 8, 1, 8));
  pooled->storageKind = kVelmTileStoragePool;
  const int used = CMemPool::GetSharedInstance()->GetUsedCount();
  EXPECT_EQ(pooled->Realloc(), 0);
  EXPECT_NE(pooled->GetDataPtr(), nullptr);
  EXPECT_EQ(CMemPool::GetSharedInstance()->GetUsedCount(), used + 1);
  Tile huge = Tile::Adopt(new CImageTile(0, 0, 65536, 65536, 4, 8));
  EXPECT_EQ(huge->Realloc(), -108);
  EXPECT_EQ(huge->allocatedBytes, 0);
}

TEST(CImageTile, DirtyFlagsSetTheCoherenceState) {
  Tile tile = Tile::Adopt(new CImageTile);
  const struct {
    bool dirty;
    bool texture;
    bool value;
    uint32_t state;
  } steps[] = {
      {true, false, true, kVelmTileCoherenceMemory},   {false, true, true, kVelmTileCoherenceTexture},
      {true, false, false, kVelmTileCoherenceTexture},  // clearing leaves the state
      {false, true, false, kVelmTileCoherenceTexture},  {true, false, true, kVelmTileCoherenceMemory},
  };
  for (const auto& s : steps) {
    if (s.dirty) tile->SetDirty(s.value);
    if (s.texture) tile->SetTextureDirty(s.value);
    EXPECT_EQ(tile->coherenceState, s.state);
  }
  uint32_t state = kVelmTileCoherenceMemory;
  EXPECT_EQ(memcmp(&state, "rMbd", 4), 0);
  state = kVelmTileCoherenceTexture;
  EXPECT_EQ(memcmp(&state, "rMit", 4), 0);
}

TEST(CImageTile, TheUseLockIsHeldByOneCallerAtATime) {
  Tile tile = Tile::Adopt(new CImageTile(0, 0, 4, 4, 1, 8));
  tile->AcquireUse();
  EXPECT_TRUE(tile->InUse());
  EXPECT_FALSE(tile->TryAcquireUse());
  std::atomic<bool> got{false};
  std::thread other([&] {
    tile->AcquireUse();
    got = true;
    tile->ReleaseUse();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got.load());
  tile->ReleaseUse();
  other.join();
  EXPECT_TRUE(got.load());
  EXPECT_TRUE(tile->TryAcquireUse());
  tile->ReleaseUse();
}

TEST(CImageTile, TheDictionaryFormRebuildsTheTileAndSharesItsData) {
  Tile tile = Tile::Adopt(new CImageTile(-3, 7, 20, 10, 3, 16));
  ASSERT_EQ(tile->Realloc(), 0);
  tile->GetDataPtr()[5] = 42;
  CFRef<CFMutableDictionaryRef> info = CFRef<CFMutableDictionaryRef>::Adopt(tile->GetInfoCopy());
  ASSERT_TRUE(info);
  CFDictionarySetValue(info.get(), CFSTR("--content--"), CFSTR("attached"));
  Tile copy = Tile::Adopt(new CImageTile(info.get()));
  EXPECT_TRUE(VelmRectEqual(copy->GetBounds(), tile->GetBounds()));
  EXPECT_EQ(copy->depth, 16);
  EXPECT_EQ(copy->rowBytes, tile->rowBytes);
  EXPECT_EQ(copy->colBytes, tile->colBytes);
  EXPECT_EQ(copy->planes, 0);  // not part of the form
  EXPECT_EQ(copy->GetData(), tile->GetData());
  EXPECT_EQ(copy->GetDataPtr()[5], 42);
  ASSERT_NE(copy->content, nullptr);
  EXPECT_TRUE(CFEqual(copy->content, CFSTR("attached")));
  // Without pixel data the form has no "raw".
  Tile empty = Tile::Adopt(new CImageTile(0, 0, 1, 1, 1, 8));
  CFRef<CFMutableDictionaryRef> bare = CFRef<CFMutableDictionaryRef>::Adopt(empty->GetInfoCopy());
  EXPECT_FALSE(CFDictionaryContainsKey(bare.get(), CFSTR("raw")));
}

TEST(CImageTile, DumpWritesThePixelMemoryRaw) {
  const std::string folder = VelmTest::TestRoot() + "/tiles";
  ASSERT_TRUE(VelmTest::MakeDirs(folder));
  CFRef<CFStringRef> path = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithCString(nullptr, folder.c_str(), kCFStringEncodingUTF8));
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(VelmFileMgrCreateFileSystemRepresentation(path.get(), true));
  const struct {
    int planes;
    const char* prefix;
    const char* name;
  } cases[] = {{3, "pfx", "pfx-RGB4x2x8bit.raw"}, {1, nullptr, "GRAY4x2x8bit.raw"}, {2, nullptr, "4x2x8bit.raw"}};
  for (const auto& c : cases) {
    Tile tile = Tile::Adopt(new CImageTile(0, 0, 4, 2, c.planes, 8));
    tile->storageKind = kVelmTileStorageMalloc;
    ASSERT_EQ(tile->Realloc(), 0);
    const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(tile->allocatedBytes));
    memcpy(tile->GetDataPtr(), pixels.data(), pixels.size());
    VelmTest::WriteFile(folder + "/" + c.name, "old contents that are longer than the tile");
    CFRef<CFStringRef> prefix =
        CFRef<CFStringRef>::Adopt(c.prefix ? CFStringCreateWithCString(nullptr, c.prefix, kCFStringEncodingUTF8) : nullptr);
    tile->Dump(prefix.get(), url.get());
    const std::string written = VelmTest::ReadFile(folder + "/" + c.name);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), pixels) << c.name;
  }
}

TEST(CImageTile, TheRecordMovesPixelsBetweenItselfAndATile) {
  for (VelmImageDataSourceType kind : {kVelmImageDataSourceMemory, kVelmImageDataSourceMemMap}) {
    Image image = MakeStore(kind, {10, 20, 30, 20}, 16, 3);
    const std::vector<uint8_t> pixels = Pattern(30 * 20 * 6, 9);
    ASSERT_EQ(WriteAll(image.get(), pixels), 0);
    // A tile without strides takes the image's; it is allocated and filled.
    CImageTile tile;
    tile.SetBounds(15, 25, 8, 4);
    tile.storageKind = kVelmTileStorageMalloc;
    ASSERT_EQ(image->GetImageTile(tile, 0, -1, kVelmImageIONone), 0);
    EXPECT_EQ(tile.colBytes, 6);
    EXPECT_EQ(tile.rowBytes, 48);
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(memcmp(tile.GetDataPtr() + y * 48, pixels.data() + (5 + y) * 180 + 5 * 6, 48), 0);
    // Moved one pixel right and written back: a round trip of the same bytes.
    tile.SetX(16);
    ASSERT_EQ(image->SetImageTile(tile, 0, -1, kVelmImageIONone), 0);
    std::vector<uint8_t> row(48);
    ASSERT_EQ(image->Read({16, 25, 8, 1}, 0, -1, row.data(), -1, 0), 0);
    EXPECT_EQ(memcmp(row.data(), pixels.data() + 5 * 180 + 5 * 6, 48), 0);
  }
}

TEST(CImageTile, TilesTooSmallForTheTransferAreRefused) {
  Image image = MakeStore(kVelmImageDataSourceMemory, {0, 0, 8, 8}, 8, 4);
  CImageTile tile(0, 0, 4, 4, 1, 8);  // one plane: a quarter of what a whole-pixel move needs
  tile.storageKind = kVelmTileStorageMalloc;
  EXPECT_EQ(image->GetImageTile(tile, 0, -1, kVelmImageIONone), 1005);
  EXPECT_EQ(image->SetImageTile(tile, 0, -1, kVelmImageIONone), 1005);
  EXPECT_EQ(image->GetImageTile(tile, 2, 2, kVelmImageIONone), 0);  // one plane fits
  CImageTile bare(0, 0, 4, 4, 4, 8);
  EXPECT_EQ(image->SetImageTile(bare, 0, -1, kVelmImageIONone), 1005);  // no memory at all
}

}  // namespace
