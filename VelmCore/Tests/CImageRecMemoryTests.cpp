// The memory store: its own buffer and a caller's block, sizing, locks and creation.
#include <gtest/gtest.h>

#include <string>

#include "ImageStoreTestSupport.h"
#include "LogCapture.h"

namespace {

using namespace VelmStoreTest;

// With allocate set to false the record starts with no buffer, which lets the caller-block tests
// attach their own memory.
CoreRef<CImageRecMemory> MakeMemory(_VelmRect rect, int depth, int planes, bool allocate = true) {
  CImageRec* out = nullptr;
  EXPECT_EQ(CImageRecMemory::Create(rect, depth, planes, kVelmColorSpaceRGB, 0, allocate, out), 0);
  return CoreRef<CImageRecMemory>::Adopt(static_cast<CImageRecMemory*>(out));
}

// gFreed is global, so each test that reads it clears it first. It collects every block handed to
// the free callback.
std::vector<void*> gFreed;
void RecordFree(void* block) { gFreed.push_back(block); }

TEST(CImageRecMemory, CreationAllocatesHeightTimesRowBytes) {
  CoreRef<CImageRecMemory> image = MakeMemory({0, 0, 30, 20}, 16, 3);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->dataSourceType, kVelmImageDataSourceMemory);
  EXPECT_NE(image->buffer, nullptr);
  EXPECT_TRUE(image->ownsBuffer);
  // At 16 bits and 3 planes a pixel is 6 bytes, so a row is 30 * 6 = 180 bytes and the buffer is
  // 180 * 20 = 3600 bytes.
  EXPECT_EQ(image->size, 20 * 30 * 6);
  EXPECT_TRUE(image->IsContiguous());
  EXPECT_EQ(image->LockBuffer(), image->buffer);

  CImageRec* copy = nullptr;
  // CreateInstance makes a record of the same memory store type, even though its geometry and
  // colour space differ from the source.
  ASSERT_EQ(image->CreateInstance({0, 0, 4, 4}, 8, 1, kVelmColorSpaceGray, 0, true, copy), 0);
  Image held = Image::Adopt(copy);
  EXPECT_EQ(held->dataSourceType, kVelmImageDataSourceMemory);
  EXPECT_NE(dynamic_cast<CImageRecMemory*>(held.get()), nullptr);
}

TEST(CImageRecMemory, AllocateBufferKeepsTheBlockWhileTheSizeStays) {
  CoreRef<CImageRecMemory> image = MakeMemory({0, 0, 64, 64}, 8, 4);
  uint8_t* before = image->buffer;
  EXPECT_EQ(image->AllocateBuffer(), 0);
  EXPECT_EQ(image->buffer, before);
  // Same byte count, other geometry: the block stays too.
  EXPECT_EQ(image->AdjustBounds({0, 0, 128, 32}, 0, 3), 0);
  EXPECT_EQ(image->buffer, before);
  EXPECT_EQ(image->rowBytes, 512);
}

TEST(CImageRecMemory, AdjustBoundsResizesItsOwnBuffer) {
  CoreRef<CImageRecMemory> image = MakeMemory({0, 0, 10, 10}, 8, 3);
  ASSERT_EQ(image->AdjustBounds({5, 5, 100, 50}, 0, 2), 0);
  // The new size follows width, height and planes only: 100 * 50 * 3 = 15000 bytes, whatever the
  // origin (5, 5).
  EXPECT_EQ(image->size, 100 * 50 * 3);
  const std::vector<uint8_t> pixels = Pattern(100 * 50 * 3);
  ASSERT_EQ(WriteAll(image.get(), pixels), 0);
  EXPECT_EQ(ReadAll(image.get()), pixels);
  // An empty geometry gives the buffer up.
  ASSERT_EQ(image->AdjustBounds({0, 0, 0, 0}, 0, 2), 0);
  EXPECT_EQ(image->buffer, nullptr);
  EXPECT_EQ(image->size, 0);
  uint8_t byte = 0;
  // After the buffer is released, a transfer has nothing to read and answers 1002.
  EXPECT_EQ(image->Read({0, 0, 1, 1}, 0, -1, &byte, -1, 0), 1002);
}

TEST(CImageRecMemory, ACallersBlockIsNeverResizedNorFreed) {
  gFreed.clear();
  std::vector<uint8_t> block(8 * 4 * 3, 0);
  {
    CoreRef<CImageRecMemory> image = MakeMemory({0, 0, 8, 4}, 8, 3, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->buffer, nullptr);
    image->SetCallerBuffer(block.data());
    image->SetFreeCB(RecordFree);
    EXPECT_FALSE(image->ownsBuffer);

    const std::vector<uint8_t> pixels = Pattern(block.size());
    ASSERT_EQ(WriteAll(image.get(), pixels), 0);
    EXPECT_EQ(block, pixels);  // the pixels are the caller's bytes

    LogCapture log;
    // A caller's block cannot grow, so the resize is refused with -50, the event is logged and the
    // record keeps its old geometry and pointer.
    EXPECT_EQ(image->AdjustBounds({0, 0, 16, 16}, 0, 2), -50);
    EXPECT_NE(log.All().find("Event (-50)"), std::string::npos);
    // The record keeps the geometry its block was made for.
    EXPECT_EQ(image->bounds.width, 8);
    EXPECT_EQ(image->rowBytes, 24);
    EXPECT_EQ(image->buffer, block.data());
    EXPECT_EQ(image->Resize({0, 0, 16, 16}, kVelmResizeModeGeometryOnly), -50);
    EXPECT_EQ(image->bounds.height, 4);
    // The free callback has not run while the record is alive.
    EXPECT_TRUE(gFreed.empty());
  }
  ASSERT_EQ(gFreed.size(), 1u);
  // Destroying the record hands the caller's block to the callback exactly once.
  EXPECT_EQ(gFreed[0], block.data());
}

TEST(CImageRecMemory, LockBuffer2PointsAtTheRectangleInImageCoordinates) {
  CoreRef<CImageRecMemory> image = MakeMemory({100, 200, 10, 10}, 16, 3);
  uint8_t* at = nullptr;
  ASSERT_EQ(image->LockBuffer2({103, 205, 2, 2}, at), 0);
  // Relative to the origin (100, 200), the rectangle starts 5 rows and 3 pixels in. With rowBytes
  // 10 * 6 = 60 and 6-byte pixels, the offset is 300 + 18 = 318.
  EXPECT_EQ(at, image->buffer + 5 * 60 + 3 * 6);
  EXPECT_EQ(image->UnlockBuffer2(at), 0);
  // Outside the image there is no pixel to point at.
  EXPECT_EQ(image->LockBuffer2({3, 5, 2, 2}, at), 1005);
  // A failed lock also clears the output pointer, so a caller cannot go on using the address from
  // the previous lock.
  EXPECT_EQ(at, nullptr);
}

TEST(CImageRecMemory, WithoutABufferTransfersAnswer1002Unlogged) {
  CoreRef<CImageRecMemory> image = MakeMemory({0, 0, 4, 4}, 8, 1, false);
  uint8_t bytes[16] = {};
  LogCapture log;
  // With no buffer, Read and Write both answer 1002, and the check below shows that neither writes
  // anything to the log.
  EXPECT_EQ(image->Read({0, 0, 4, 4}, 0, -1, bytes, -1, 0), 1002);
  EXPECT_EQ(image->Write({0, 0, 4, 4}, 0, -1, bytes, -1, 0), 1002);
  EXPECT_EQ(log.All().find("Event"), std::string::npos);
}

TEST(CImageRecMemory, RecordOperationsRunOverTheStore) {
  CoreRef<CImageRecMemory> image = MakeMemory({0, 0, 5, 3}, 8, 3);
  ASSERT_EQ(image->Fill(0x7C), 0);
  // Fill sets every byte of the 5 * 3 * 3 = 45 to the value.
  EXPECT_EQ(ReadAll(image.get()), std::vector<uint8_t>(45, 0x7C));
  CImageRec* copy = nullptr;
  ASSERT_EQ(image->CreateCopy(copy), 0);
  Image held = Image::Adopt(copy);
  EXPECT_TRUE(image->Equal(held.get()));
}

}  // namespace
