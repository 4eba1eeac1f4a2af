// The tiled store: its grid, tiles made resident on first touch, transfers across tile
// edges, fills, purges, geometry changes, per-tile resampling and the coherence map.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Image/CImageRecFile.h"
#include "Image/CImageRecMgr.h"
#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "VelmCore/VelmImageConvertData.h"
#include "VelmCore/VelmRect.h"

namespace {

using namespace VelmStoreTest;
using Tiled = CoreRef<CImageRecFile>;

// Returns an empty reference when Initialize reports a nonzero error, so callers can test the
// result with ASSERT_TRUE.
Tiled MakeTiled(_VelmRect rect, int depth, int planes, int tileSize = CImageRecFile::kDefaultTileSize,
                VelmColorSpaceType space = kVelmColorSpaceRGB, int alpha = 0) {
  auto image = Tiled::Adopt(new CImageRecFile(tileSize));
  if (image->Initialize(rect, depth, planes, space, alpha, kVelmImageDataSourceFile, true)) return Tiled();
  return image;
}

// Counts the tiles in the grid that currently hold pixel memory.
int LoadedTiles(CImageRecFile* image) {
  int n = 0;
  for (int r = 0; r < image->tileRows; ++r)
    for (int c = 0; c < image->tileCols; ++c) n += image->GetTileLoaded(r, c);
  return n;
}

TEST(CImageRecFile, TheGridCoversTheImageWithFullSizeTiles) {
  Tiled image = MakeTiled({0, 0, 1000, 600}, 8, 4);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->dataSourceType, kVelmImageDataSourceFile);
  // With 512-pixel tiles, 1000 × 600 needs 2 columns and 2 rows. The last tile still spans a full
  // 512 × 512 past the image's edge. Size is 0 because no tile is resident yet.
  EXPECT_EQ(image->tileRows, 2);
  EXPECT_EQ(image->tileCols, 2);
  EXPECT_EQ(image->tileCount, 4);
  EXPECT_EQ(image->size, 0);
  CImageTile* tile = image->tiles[3].get();
  EXPECT_TRUE(VelmRectEqual(tile->GetBounds(), {512, 512, 512, 512}));
  EXPECT_EQ(tile->row, 1);
  EXPECT_EQ(tile->col, 1);
  EXPECT_EQ(tile->parent, image.get());
  EXPECT_EQ(tile->storageKind, kVelmTileStorageMalloc);
  EXPECT_EQ(LoadedTiles(image.get()), 0);

  Tiled moved = MakeTiled({-100, 30, 1025, 512}, 16, 3);
  // A width of 1025 needs 3 columns. The third column starts at -100 + 2 × 512 = 924.
  EXPECT_EQ(moved->tileCols, 3);
  EXPECT_EQ(moved->tileRows, 1);
  EXPECT_TRUE(VelmRectEqual(moved->GetRectForTile(0, 2), {924, 30, 512, 512}));
  int r0, c0, r1, c1;
  // x 400 to 599 is 500 to 699 from the origin -100. That lies in columns 500 / 512 = 0 through
  // 699 / 512 = 1.
  moved->GetTileRange({400, 30, 200, 1}, r0, c0, r1, c1);
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(c0, 0);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(c1, 1);
}

TEST(CImageRecFile, NativeTilesAreHandedOutUnderTheirUseLock) {
  Tiled image = MakeTiled({0, 0, 1000, 600}, 8, 4);
  // A non-null sentinel shows that a failed lookup writes null back.
  CImageTile* tile = reinterpret_cast<CImageTile*>(1);
  EXPECT_EQ(image->GetNativeTile(5, 0, 0, tile), -1);
  EXPECT_EQ(tile, nullptr);
  EXPECT_EQ(image->GetNativeTile(0, 2, 0, tile), -1);  // past the last column
  EXPECT_EQ(tile, nullptr);

  // With NoLoad the tile is held under its use lock but gets no memory. It must be released before
  // it is fetched again with loading.
  ASSERT_EQ(image->GetNativeTile(1, 0, kVelmNativeTileNoLoad, tile), 0);
  EXPECT_TRUE(tile->InUse());
  EXPECT_TRUE(image->TileInUse());
  EXPECT_EQ(tile->GetDataPtr(), nullptr);  // no memory without loading
  tile->ReleaseUse();
  ASSERT_EQ(image->GetNativeTile(1, 0, 0, tile), 0);
  EXPECT_NE(tile->GetDataPtr(), nullptr);
  EXPECT_TRUE(tile->allocated);
  // A resident tile always holds a full 512 × 512 × 4 planes of one byte, even where the image
  // ends inside it.
  EXPECT_EQ(tile->allocatedBytes, 512 * 512 * 4);
  tile->ReleaseUse();
  EXPECT_FALSE(image->TileInUse());
}

TEST(CImageRecFile, WritingOnePixelTouchesOnlyItsTile) {
  Tiled image = MakeTiled({0, 0, 1000, 600}, 8, 4);
  const uint8_t pixel[] = {1, 2, 3, 4};
  // (700, 550) lies in row 550 / 512 = 1 and column 700 / 512 = 1, which is tile index 1 × 2 + 1 =
  // 3.
  ASSERT_EQ(image->Write({700, 550, 1, 1}, 0, -1, pixel, -1, 0), 0);
  EXPECT_EQ(LoadedTiles(image.get()), 1);
  EXPECT_TRUE(image->GetTileLoaded(1, 1));
  EXPECT_TRUE(image->tiles[3]->dirty);
  EXPECT_FALSE(image->tiles[0]->dirty);
  uint8_t back[4] = {};
  ASSERT_EQ(image->Read({700, 550, 1, 1}, 0, -1, back, -1, 0), 0);
  EXPECT_EQ(memcmp(back, pixel, 4), 0);
}

TEST(CImageRecFile, TransfersAcrossTileEdgesRoundTripAndAgreeWithTheWhole) {
  const struct {
    _VelmRect bounds;
    int depth, planes, tileSize;
  } cases[] = {{{0, 0, 50, 37}, 8, 3, 16}, {{-7, 5, 33, 40}, 16, 4, 8}, {{3, 3, 20, 9}, 32, 1, 16}};
  for (const auto& c : cases) {
    // Tile size and depth in one number: 16 and 8 show as 1608.
    SCOPED_TRACE(c.tileSize * 100 + c.depth);
    Tiled image = MakeTiled(c.bounds, c.depth, c.planes, c.tileSize);
    ASSERT_TRUE(image);
    const std::vector<uint8_t> whole = Pattern(static_cast<size_t>(image->rowBytes * c.bounds.height), 21);
    ASSERT_EQ(WriteAll(image.get(), whole), 0);
    EXPECT_EQ(ReadAll(image.get()), whole);
    // Parts read into place through the whole image's stride.
    std::vector<uint8_t> stitched(whole.size(), 0);
    const _VelmRect& b = c.bounds;
    // 11 × 7 parts do not line up with 8- or 16-pixel tiles, so most cross a tile edge. The last
    // part in a row or column is clipped, e.g. width 50 gives 6 at x = 44.
    for (int y = 0; y < b.height; y += 7) {
      for (int x = 0; x < b.width; x += 11) {
        const _VelmRect part{b.x + x, b.y + y, std::min(11, b.width - x), std::min(7, b.height - y)};
        // Each part lands at its own offset in the whole buffer and uses the whole image's stride,
        // so the stitched result must match byte for byte.
        uint8_t* at = stitched.data() + y * image->rowBytes + x * image->colBytes;
        ASSERT_EQ(image->Read(part, 0, -1, at, image->rowBytes, 0), 0);
      }
    }
    EXPECT_EQ(stitched, whole);
  }
}

TEST(CImageRecFile, TransferChecksMatchTheOtherStores) {
  Tiled image = MakeTiled({0, 0, 20, 20}, 16, 4, 8, kVelmColorSpaceRGB, 1);
  const uint16_t colour[] = {1, 2, 3, 4};
  // With SetOpaque on an image with alpha, the alpha reads back as 65535 whatever was written.
  ASSERT_EQ(image->Write({9, 9, 1, 1}, 0, -1, reinterpret_cast<const uint8_t*>(colour), -1, kVelmImageIOSetOpaque), 0);
  uint16_t got[4] = {};
  ASSERT_EQ(image->Read({9, 9, 1, 1}, 0, -1, reinterpret_cast<uint8_t*>(got), -1, 0), 0);
  EXPECT_EQ(got[3], 65535);
  uint8_t buffer[64] = {};
  // x 15 + 6 runs past the 20-pixel width. That, and a zero width or height, is rejected with
  // 1005.
  EXPECT_EQ(image->Read({15, 15, 6, 1}, 0, -1, buffer, -1, 0), 1005);
  EXPECT_EQ(image->Read({0, 0, 0, 1}, 0, -1, buffer, -1, 0), 1005);
  EXPECT_EQ(image->Write({0, 0, 1, 0}, 0, -1, buffer, -1, 0), 1005);
  Tiled gray = MakeTiled({0, 0, 4, 4}, 16, 2, 8, kVelmColorSpaceGray, 1);
  EXPECT_EQ(gray->Write({0, 0, 1, 1}, 0, -1, buffer, -1, kVelmImageIOSetOpaque), 1005);
  uint8_t* at = nullptr;
  // A tiled store has no single buffer: locking one fails with 1025 and the store is not
  // contiguous.
  EXPECT_EQ(image->LockBuffer2({0, 0, 1, 1}, at), 1025);
  EXPECT_EQ(image->LockBuffer(), nullptr);
  EXPECT_FALSE(image->IsContiguous());
}

TEST(CImageRecFile, ConvertingTransfersAgreeWithTheMemoryStore) {
  Tiled tiled = MakeTiled({2, 2, 21, 13}, 16, 3, 8);
  Image memory = MakeStore(kVelmImageDataSourceMemory, {2, 2, 21, 13}, 16, 3);
  // Four half-float channels per pixel, 8 bytes each, so a 21-pixel row is 21 × 8 bytes.
  std::vector<uint16_t> halves(21 * 13 * 4);
  for (size_t i = 0; i < halves.size(); ++i) halves[i] = VelmImageFloatToHalf(static_cast<float>(i % 97) / 96.0f);
  _VelmImageConvertDesc desc{16, kVelmImageConvertKindFloat, 4, 0, 21 * 8, 8};
  const uint8_t* in = reinterpret_cast<const uint8_t*>(halves.data());
  ASSERT_EQ(tiled->WriteWithConversion({2, 2, 21, 13}, &desc, in), 0);
  ASSERT_EQ(memory->WriteWithConversion({2, 2, 21, 13}, &desc, in), 0);
  EXPECT_EQ(ReadAll(tiled.get()), ReadAll(memory.get()));
  std::vector<uint8_t> a(5 * 7 * 8, 0), b(5 * 7 * 8, 0);
  // With the origin at 2 and 8-pixel tiles, the region x 6 to 10, y 5 to 11 crosses the tile edge
  // at 10 on both axes.
  desc.rowBytes = 5 * 8;
  ASSERT_EQ(tiled->ReadWithConversion({6, 5, 5, 7}, &desc, a.data()), 0);
  ASSERT_EQ(memory->ReadWithConversion({6, 5, 5, 7}, &desc, b.data()), 0);
  EXPECT_EQ(a, b);
  desc.depth = 32;
  // A 32-bit conversion read is refused with 1025.
  EXPECT_EQ(tiled->ReadWithConversion({6, 5, 5, 7}, &desc, a.data()), 1025);
}

TEST(CImageRecFile, FillMakesEveryTileResidentAndDirty) {
  Tiled image = MakeTiled({0, 0, 40, 20}, 8, 3, 16);
  ASSERT_EQ(image->Fill(0x33), 0);
  // 40 × 20 with 16-pixel tiles is 3 × 2 = 6 tiles, and the fill makes all six resident and dirty.
  EXPECT_EQ(LoadedTiles(image.get()), image->tileCount);
  for (const CoreRef<CImageTile>& tile : image->tiles) EXPECT_TRUE(tile->dirty);
  EXPECT_EQ(ReadAll(image.get()), std::vector<uint8_t>(40 * 20 * 3, 0x33));
}

TEST(CImageRecFile, PurgingKeepsBusyAndUnsavedTiles) {
  Tiled image = MakeTiled({0, 0, 32, 16}, 8, 1, 16);
  CImageTile* tile = nullptr;
  ASSERT_EQ(image->GetNativeTile(0, 0, 0, tile), 0);  // resident and clean, held
  // While this thread holds the tile, a purge from another thread fails with 1003 and the tile
  // keeps its memory.
  std::thread other([&] { EXPECT_EQ(image->PurgeTile(tile), 1003); });
  other.join();
  EXPECT_NE(tile->GetDataPtr(), nullptr);
  tile->ReleaseUse();
  // A clean tile gives its memory up; it stays allocated and is made again on use.
  EXPECT_EQ(image->PurgeTile(tile), 0);
  EXPECT_FALSE(image->GetTileLoaded(0, 0));
  EXPECT_TRUE(tile->allocated);
  // A dirty tile cannot be saved without a swap store: it keeps its pixels.
  const uint8_t value = 77;
  // (20, 3) dirties tile column 20 / 16 = 1. The purge below must keep that tile's pixels.
  ASSERT_EQ(image->Write({20, 3, 1, 1}, 0, -1, &value, -1, 0), 0);
  CImageRecMgr* manager = CImageRecMgr::GetSharedInstance();
  const int32_t storeType = manager->GetStoreType();
  // Only for the purge: the shared manager's store type is put back at once, so later tests see it
  // unchanged.
  manager->SetStoreType(kVelmTileStoreTypeNone);
  EXPECT_EQ(image->Purge(), 1025);
  manager->SetStoreType(storeType);
  EXPECT_TRUE(image->GetTileLoaded(0, 1));
  uint8_t back = 0;
  ASSERT_EQ(image->Read({20, 3, 1, 1}, 0, -1, &back, -1, 0), 0);
  EXPECT_EQ(back, 77);
  ASSERT_EQ(image->Read({0, 0, 1, 1}, 0, -1, &back, -1, 0), 0);  // reloaded
  EXPECT_TRUE(image->GetTileLoaded(0, 0));
}

TEST(CImageRecFile, KeepResidentMakesEveryTileResident) {
  Tiled image = MakeTiled({0, 0, 40, 40}, 8, 2, 16);
  ASSERT_EQ(image->SetKeepResident(1), 0);
  EXPECT_EQ(image->keepResident, 1);
  // 40 × 40 in 16-pixel tiles is 3 × 3 = 9 tiles, all made resident, none left held.
  EXPECT_EQ(LoadedTiles(image.get()), 9);
  EXPECT_FALSE(image->TileInUse());
  const std::vector<uint8_t> pixels = Pattern(40 * 40 * 2);
  ASSERT_EQ(WriteAll(image.get(), pixels), 0);
  EXPECT_EQ(ReadAll(image.get()), pixels);
}

TEST(CImageRecFile, ANewOriginMovesTheTilesANewSizeStartsAFreshGrid) {
  Tiled image = MakeTiled({0, 0, 30, 20}, 8, 3, 16);
  const std::vector<uint8_t> pixels = Pattern(30 * 20 * 3, 8);
  ASSERT_EQ(WriteAll(image.get(), pixels), 0);
  // Same size at a new origin: tile 1 (row 0, column 1) now starts at 100 + 16 = 116, and the
  // pixels move with it.
  ASSERT_EQ(image->AdjustBounds({100, -50, 30, 20}, 0, 2), 0);
  EXPECT_TRUE(VelmRectEqual(image->tiles[1]->GetBounds(), {116, -50, 16, 16}));
  EXPECT_EQ(ReadAll(image.get()), pixels);
  image->AdjustOrigin({5, 6});
  // The origin becomes (5, 6), not an offset from (100, -50). Tile 3 (row 1, column 1) sits at 5 +
  // 16, 6 + 16.
  EXPECT_TRUE(VelmRectEqual(image->tiles[3]->GetBounds(), {21, 22, 16, 16}));
  EXPECT_EQ(ReadAll(image.get()), pixels);

  // A new size discards the grid: 50 × 50 needs 4 × 4 = 16 fresh, unallocated tiles, and rowBytes
  // is 50 × 3 = 150.
  ASSERT_EQ(image->AdjustBounds({0, 0, 50, 50}, 0, 2), 0);
  EXPECT_EQ(image->tileCount, 16);
  EXPECT_EQ(LoadedTiles(image.get()), 0);
  for (const CoreRef<CImageTile>& tile : image->tiles) EXPECT_FALSE(tile->allocated);
  EXPECT_EQ(image->rowBytes, 150);
}

TEST(CImageRecFile, PullBlitsAreTheSameInTilesAsInOnePiece) {
  const struct {
    VelmBlitMode mode;
    _VelmRect dstRect;
  } cases[] = {{kVelmBlitModeBilinear, {3, 5, 37, 29}},   // resampled, tile by tile
               {kVelmBlitModeLanczos3, {0, 0, 40, 31}},
               {kVelmBlitModeNearest, {1, 2, 20, 20}},    // the record's dispatch
               {kVelmBlitModeBilinear, {4, 4, 23, 17}}};  // equal sizes: a copy
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    for (bool tiledSource : {false, true}) {
      // Each mode is blitted from both a memory source and a tiled source into a tiled and a
      // memory destination. Both destinations are filled with 9 first, so pixels outside dstRect
      // must match too.
      Image source = tiledSource ? Image(MakeTiled({0, 0, 23, 17}, 8, 4, 8).get())
                                 : MakeStore(kVelmImageDataSourceMemory, {0, 0, 23, 17}, 8, 4);
      ASSERT_EQ(WriteAll(source.get(), Pattern(23 * 17 * 4, 31)), 0);
      Tiled tiled = MakeTiled({0, 0, 40, 31}, 8, 4, 8);
      Image memory = MakeStore(kVelmImageDataSourceMemory, {0, 0, 40, 31}, 8, 4);
      ASSERT_EQ(WriteAll(tiled.get(), std::vector<uint8_t>(40 * 31 * 4, 9)), 0);
      ASSERT_EQ(WriteAll(memory.get(), std::vector<uint8_t>(40 * 31 * 4, 9)), 0);
      ASSERT_EQ(tiled->Blit2(c.dstRect, source.get(), {0, 0, 23, 17}, 1, c.mode, nullptr), 0);
      ASSERT_EQ(memory->Blit2(c.dstRect, source.get(), {0, 0, 23, 17}, 1, c.mode, nullptr), 0);
      EXPECT_EQ(ReadAll(tiled.get()), ReadAll(memory.get()));
    }
  }
}

TEST(CImageRecFile, TheCoherenceMapShowsEachTilesState) {
  // Three 16-pixel tiles in one row: one dirty, one texture-dirty, one untouched. The dump must
  // show its header, a '+' border and its legend.
  Tiled image = MakeTiled({0, 0, 48, 16}, 8, 1, 16);
  image->tiles[0]->SetDirty(true);
  image->tiles[1]->SetTextureDirty(true);
  LogCapture log;
  image->DumpCoherenceStateTileMap();
  const std::string all = log.All();
  EXPECT_NE(all.find("Coherence state for image"), std::string::npos);
  EXPECT_NE(all.find("+++++"), std::string::npos);
  EXPECT_NE(all.find("+sv +   ' ' = tile not yet accessed"), std::string::npos);
}

TEST(CImageRecFile, CopiesAndPadsKeepTheLayout) {
  Tiled image = MakeTiled({0, 0, 20, 20}, 16, 3, 8);
  ASSERT_EQ(WriteAll(image.get(), Pattern(20 * 20 * 6)), 0);
  CImageRec* copy = nullptr;
  // The copy keeps the file data source and equal pixels.
  ASSERT_EQ(image->CreateCopy(copy), 0);
  Image held = Image::Adopt(copy);
  EXPECT_EQ(held->dataSourceType, kVelmImageDataSourceFile);
  EXPECT_TRUE(image->Equal(held.get()));
  CImageRec* pad = nullptr;
  ASSERT_EQ(image->GetTilePad(pad), 0);
  CImageRec* again = nullptr;
  ASSERT_EQ(image->GetTilePad(again), 0);
  // GetTilePad hands back the same pad on each call. The pad is one 8 × 8 memory tile with 3
  // planes of 2 bytes, so colBytes is 6.
  EXPECT_EQ(pad, again);
  EXPECT_EQ(pad->dataSourceType, kVelmImageDataSourceMemory);
  EXPECT_TRUE(VelmRectEqual(pad->bounds, {0, 0, 8, 8}));
  EXPECT_EQ(pad->colBytes, 6);
}

}  // namespace
