// The solid-fill store: geometry without pixels.
#include <gtest/gtest.h>

#include <string>

#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "VelmCore/VelmRect.h"

namespace {

using namespace VelmStoreTest;

// A solid-fill store reports a size of 0 and keeps no pixels, so a read after a write must hand
// back the caller's bytes untouched, and both calls still return 0.
TEST(CImageRecSolidFill, ReadsLeaveTheCallersBufferAsItWas) {
  Image image = MakeStore(kVelmImageDataSourceSolidFill, {0, 0, 6, 4}, 16, 4, kVelmColorSpaceRGB, 1);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->dataSourceType, kVelmImageDataSourceSolidFill);
  EXPECT_EQ(image->size, 0);
  // Six by four pixels with four 16-bit planes is 8 bytes a pixel, so 6 * 4 * 8 = 192 bytes cover
  // the whole image.
  const std::vector<uint8_t> before = Pattern(6 * 4 * 8);
  std::vector<uint8_t> buffer = before;
  // The written pattern differs from the read buffer, so a store that kept any written pixel would
  // show it in the read that follows.
  EXPECT_EQ(image->Write(image->bounds, 0, -1, Pattern(6 * 4 * 8, 2).data(), -1, kVelmImageIOSetOpaque), 0);
  EXPECT_EQ(image->Read(image->bounds, 0, -1, buffer.data(), -1, 0), 0);
  EXPECT_EQ(buffer, before);
}

TEST(CImageRecSolidFill, HasNoBufferAndNoConversions) {
  Image image = MakeStore(kVelmImageDataSourceSolidFill, {0, 0, 6, 4}, 8, 3);
  LogCapture log;
  EXPECT_EQ(image->LockBuffer(), nullptr);
  // `at` starts out pointing at itself, a non-null value, so the later null check shows
  // LockBuffer2 cleared its out parameter rather than leaving it alone.
  uint8_t* at = reinterpret_cast<uint8_t*>(&at);
  EXPECT_EQ(image->LockBuffer2({0, 0, 1, 1}, at), 1025);
  EXPECT_EQ(at, nullptr);
  EXPECT_EQ(image->UnlockBuffer2(nullptr), 0);
  EXPECT_FALSE(image->IsContiguous());
  _VelmImageConvertDesc desc{16, kVelmImageConvertKindFloat, 3, 0, 36, 6};
  uint8_t bytes[64] = {};
  // Both conversion calls give the same status 1025 that LockBuffer2 returned.
  EXPECT_EQ(image->ReadWithConversion({0, 0, 2, 2}, &desc, bytes), 1025);
  EXPECT_EQ(image->WriteWithConversion({0, 0, 2, 2}, &desc, bytes), 1025);
  // None of these refusals logs an "Event" line.
  EXPECT_EQ(log.All().find("Event"), std::string::npos);
}

TEST(CImageRecSolidFill, RecordOperationsRunOverTheNoOpTransfers) {
  Image image = MakeStore(kVelmImageDataSourceSolidFill, {2, 3, 7, 5}, 8, 4, kVelmColorSpaceRGB, 1);
  // Fill and FillColor succeed even though the store has nothing to fill.
  EXPECT_EQ(image->Fill(9), 0);
  const float colour[] = {0.5f, 0.5f, 0.5f, 1.0f};
  EXPECT_EQ(image->FillColor(colour, 0, -1), 0);
  CImageRec* copy = nullptr;
  ASSERT_EQ(image->CreateCopy(copy), 0);
  // Adopt takes over the reference that CreateCopy handed back, so the copy is released with
  // `held`.
  Image held = Image::Adopt(copy);
  EXPECT_EQ(held->dataSourceType, kVelmImageDataSourceSolidFill);
  EXPECT_TRUE(VelmRectEqual(held->bounds, image->bounds));
  // A blit into a solid fill discards the pixels.
  Image source = MakeStore(kVelmImageDataSourceMemory, {0, 0, 7, 5}, 8, 4);
  // Blit2 is called on the solid fill with the memory image as its source, and it still returns 0.
  EXPECT_EQ(image->Blit2({2, 3, 7, 5}, source.get(), {0, 0, 7, 5}, 1, kVelmBlitModeDefault, nullptr), 0);
}

}  // namespace
