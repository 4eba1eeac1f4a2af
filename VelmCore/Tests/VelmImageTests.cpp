// The image interface: creation by source type, argument checks and their log lines,
// clipped and unclipped transfers, bounds-failure reports, blits and the process-wide
// settings reaching the records and the tile cache manager.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "Image/CImageRecFile.h"
#include "Image/CImageRecMemory.h"
#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "NullArgumentTestSupport.h"
#include "TestImageRec.h"
#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmRect.h"

namespace velm_image_tests {
namespace {

using namespace VelmStoreTest;

// Holds one reference of an image made by the interface.
Image Adopt(__VelmImage* image) { return Image::Adopt(image); }

// The status is checked with EXPECT, so a failed creation is reported and the test goes on with
// whatever out holds.
Image Make(_VelmRect bounds, int depth, int planes, VelmImageDataSourceType kind, VelmColorSpaceType space = kVelmColorSpaceRGB,
           int alpha = 0) {
  __VelmImage* out = nullptr;
  EXPECT_EQ(VelmImageCreateWithParams2(bounds, depth, planes, space, alpha, kind, &out), 0);
  return Adopt(out);
}

// Counts captured lines containing text. Each line counts at most once, however often the text
// occurs in it.
size_t Count(const LogCapture& log, const std::string& text) {
  size_t n = 0;
  for (const std::string& line : log.Lines()) n += line.find(text) != std::string::npos;
  return n;
}

// Remembers the rectangles and arguments the interface hands to the record.
class SpyImage : public TestImageRec {
 public:
  // The record starts as a memory RGB image with no alpha. Adopt takes over the one reference that
  // new gave it.
  static CoreRef<SpyImage> Make(_VelmRect rect, int depth, int planes) {
    auto* image = new SpyImage;
    image->Initialize(rect, depth, planes, kVelmColorSpaceRGB, 0, kVelmImageDataSourceMemory, true);
    return CoreRef<SpyImage>::Adopt(image);
  }
  // Rect and flags are recorded before the bounds check, so a rejected request is still seen by
  // the test. A rect not inside bounds is refused before the base class runs.
  VelmErrorStatus Read(const _VelmRect& rect, int lo, int hi, uint8_t* buffer, int64_t stride,
                       VelmImageIOFlags flags) override {
    lastRect = rect;
    lastFlags = flags;
    if (!VelmRectInRect(rect, bounds)) return kVelmErrBadParameter;
    return TestImageRec::Read(rect, lo, hi, buffer, stride, flags);
  }
  VelmErrorStatus Write(const _VelmRect& rect, int lo, int hi, const uint8_t* buffer, int64_t stride,
                        VelmImageIOFlags flags) override {
    lastRect = rect;
    lastFlags = flags;
    if (!VelmRectInRect(rect, bounds)) return kVelmErrBadParameter;
    return TestImageRec::Write(rect, lo, hi, buffer, stride, flags);
  }
  // Records every argument and reports success without copying any pixels. The blit tests only
  // check what reaches the destination record.
  VelmErrorStatus Blit2(const _VelmRect& dstRect, CImageRec* src, const _VelmRect& srcRect, int option,
                        VelmBlitMode mode, __VelmProgress* progress) override {
    blitSource = src;
    lastRect = dstRect;
    blitSourceRect = srcRect;
    blitOption = option;
    blitMode = mode;
    blitProgress = progress;
    return kVelmNoErr;
  }
  // These starting values differ from anything a test passes, so a method that was never called
  // shows.
  _VelmRect lastRect{-1, -1, -1, -1};
  VelmImageIOFlags lastFlags = 99;
  CImageRec* blitSource = nullptr;
  _VelmRect blitSourceRect{};
  int blitOption = -1;
  VelmBlitMode blitMode = kVelmBlitModeDefault;
  __VelmProgress* blitProgress = nullptr;
};

// ---------------------------------------------------------------- creation

struct CreationCase {
  // The other fields are: the source type requested, the expected status, and the store expected
  // on success.
  int defaultType;   // -1: leave the process default alone
  int requested;
  VelmErrorStatus status;
  VelmImageDataSourceType stored;
};

class VelmImageCreation : public testing::TestWithParam<CreationCase> {
 protected:
  // The default source type is process-wide. Restoring File after every case keeps it from leaking
  // into later tests, which expect File for the plain creation form.
  void TearDown() override { VelmImageSetDefaultDataSourceType(kVelmImageDataSourceFile); }
};

// Checks which store each requested source type produces, alone or combined with a changed process
// default.
TEST_P(VelmImageCreation, ChoosesTheStoreBySourceType) {
  const CreationCase c = GetParam();
  if (c.defaultType >= 0) VelmImageSetDefaultDataSourceType(c.defaultType);
  // out starts as a non-null value, so the failure path has to clear it to nullptr.
  __VelmImage* out = reinterpret_cast<__VelmImage*>(8);
  LogCapture log;
  EXPECT_EQ(VelmImageCreateWithParams2({3, 4, 40, 30}, 16, 3, kVelmColorSpaceRGB, 0,
                                       static_cast<VelmImageDataSourceType>(c.requested), &out),
            c.status);
  Image image = Adopt(out);
  if (c.status) {
    EXPECT_EQ(out, nullptr);
    // A failed creation writes exactly one "Event (1002)" line.
    EXPECT_EQ(Count(log, "Event (1002)"), 1u);
    return;
  }
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(VelmImageGetDataSourceType(out), c.stored);
  // A single reference, the creator's, which Adopt then owns.
  EXPECT_EQ(out->RefCount(), 1);
  EXPECT_TRUE(VelmRectEqual(VelmImageGetBounds(out), {3, 4, 40, 30}));
  EXPECT_EQ(VelmImageGetDepth(out), 16);
  EXPECT_EQ(VelmImageGetNumPlanes(out), 3);
  // Three planes of 16 bits give 6 bytes per pixel, and 40 such pixels give 240 bytes per row.
  EXPECT_EQ(VelmImageGetColBytes(out), 6);
  EXPECT_EQ(VelmImageGetRowBytes(out), 240);
  EXPECT_TRUE(log.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Types, VelmImageCreation,
    testing::Values(CreationCase{-1, 0, 0, kVelmImageDataSourceFile}, CreationCase{-1, 1, 0, kVelmImageDataSourceMemory},
                    CreationCase{-1, 2, 0, kVelmImageDataSourceFile},
                    CreationCase{-1, 3, 0, kVelmImageDataSourceSolidFill},
                    CreationCase{-1, 4, 0, kVelmImageDataSourceMemMap}, CreationCase{-1, 7, 1002, {}},
                    CreationCase{1, 0, 0, kVelmImageDataSourceMemory}, CreationCase{4, 0, 0, kVelmImageDataSourceMemMap},
                    CreationCase{1, 2, 0, kVelmImageDataSourceFile}, CreationCase{3, 0, 1002, {}},
                    CreationCase{9, 0, 1002, {}}, CreationCase{1, 7, 1002, {}}));

// The plain form reports an unknown colour space, no transparency and the File source.
TEST(VelmImage, ParameterFormsAndTheirDescription) {
  __VelmImage* out = nullptr;
  ASSERT_EQ(VelmImageCreateWithParams({0, 0, 5, 6}, 8, 4, &out), 0);
  Image plain = Adopt(out);
  _VelmImageCreateParams params{};
  ASSERT_EQ(VelmImageGetCreateParams(plain.get(), &params), 0);
  EXPECT_TRUE(VelmRectEqual(params.bounds, {0, 0, 5, 6}));
  EXPECT_EQ(params.depth, 8);
  EXPECT_EQ(params.planes, 4);
  EXPECT_EQ(params.colorSpaceType, kVelmColorSpaceUnknown);
  EXPECT_EQ(params.transparency, 0);
  EXPECT_EQ(params.dataSourceType, kVelmImageDataSourceFile);

  params = {{1, 2, 3, 4}, 16, 2, kVelmColorSpaceGray, 1, kVelmImageDataSourceMemory};
  ASSERT_EQ(VelmImageCreateWithParams3(&params, &out), 0);
  Image again = Adopt(out);
  _VelmImageCreateParams back{};
  ASSERT_EQ(VelmImageGetCreateParams(again.get(), &back), 0);
  // Every field given to the struct form comes back unchanged, compared byte for byte.
  EXPECT_EQ(memcmp(&back, &params, sizeof params), 0);

  // A record without geometry: every field at its birth value.
  Image bare = Adopt(VelmImageCreate());
  // VelmImageCreate with no geometry gives the Default source, zero width and no buffer. Setting a
  // null free callback still returns 0.
  EXPECT_EQ(VelmImageGetDataSourceType(bare.get()), kVelmImageDataSourceDefault);
  EXPECT_EQ(VelmImageGetWidth(bare.get()), 0);
  EXPECT_EQ(VelmImageLockBuffer(bare.get()), nullptr);
  EXPECT_TRUE(VelmImageSetFreeCB(bare.get(), nullptr) == 0);
}

// Buffers handed to the free callback, in the order received.
std::vector<void*> gFreed;
void RecordFree(void* buffer) { gFreed.push_back(buffer); }

TEST(VelmImage, MemoryImagesOverACallersBufferHandItToTheFreeCallback) {
  gFreed.clear();
  // 6 x 2 pixels of 3 bytes: 36 bytes, owned by the test, not the image.
  std::vector<uint8_t> block(6 * 2 * 3);
  {
    __VelmImage* out = nullptr;
    ASSERT_EQ(VelmImageCreateMemory({0, 0, 6, 2}, 8, 3, kVelmColorSpaceRGB, 0, block.data(), &out), 0);
    Image image = Adopt(out);
    ASSERT_EQ(VelmImageSetFreeCB(out, RecordFree), 0);
    const std::vector<uint8_t> pixels = Pattern(block.size());
    ASSERT_EQ(VelmImageWrite(out, {0, 0, 6, 2}, 0, -1, pixels.data(), 0), 0);
    // The memory image writes straight into the caller's block.
    EXPECT_EQ(block, pixels);
    EXPECT_EQ(VelmImageLockBuffer(out), block.data());
    EXPECT_TRUE(gFreed.empty());
  }
  // Dropping the last reference at the end of the scope hands the block to the callback exactly
  // once, and not before.
  ASSERT_EQ(gFreed.size(), 1u);
  EXPECT_EQ(gFreed[0], block.data());

  LogCapture log;
  __VelmImage* out = reinterpret_cast<__VelmImage*>(8);
  // A null buffer gives 1026 and clears out.
  EXPECT_EQ(VelmImageCreateMemory({0, 0, 6, 2}, 8, 3, kVelmColorSpaceRGB, 0, nullptr, &out), 1026);
  EXPECT_EQ(out, nullptr);
  Image tiled = Make({0, 0, 4, 4}, 8, 1, kVelmImageDataSourceFile);
  // A file-backed image has no caller's buffer for the callback to free, so setting one gives
  // 1005. A null image gives 1026.
  EXPECT_EQ(VelmImageSetFreeCB(tiled.get(), RecordFree), 1005);
  EXPECT_EQ(VelmImageSetFreeCB(nullptr, RecordFree), 1026);
  // Two 1026 lines (the null buffer and the null image) and one 1005 line.
  EXPECT_EQ(Count(log, "Event (1026)"), 2u);
  EXPECT_EQ(Count(log, "Event (1005)"), 1u);
}

// ---------------------------------------------------------------- argument checks

TEST(VelmImage, NullArgumentsGiveTheirStatusOrDefaultAndOneLogLine) {
  Image image = Make({0, 0, 8, 8}, 8, 3, kVelmImageDataSourceMemory);
  __VelmImage* im = image.get();
  __VelmImage* out = nullptr;
  CImageTile* tileOut = nullptr;
  uint8_t* bytes = nullptr;
  uint8_t buffer[256] = {};
  bool flag = true;
  _VelmImageCreateParams params{};
  CImageTile tile(0, 0, 2, 2, 3, 8);
  const float colour[4] = {1, 1, 1, 1};
  const char* e1005 = "Event (1005)";
  const char* e1026 = "Event (1026)";
  // Each entry gives a call, the value it must return and the event text expected in the log.
  // GetName is the only entry with no text. The LockBuffer2 entry adds 100 if bytes was left
  // non-null, so it also checks that the out pointer is cleared. GetLensCorrectionBurned adds 100
  // if flag was cleared, so it checks that flag is left untouched. GetID, GetInternalID and
  // GetRefCon2 give -1; GetTransparency gives 1005.
  const std::vector<NullCase> cases = {
      {"CreateWithParams2", [&] { return VelmImageCreateWithParams2({0, 0, 1, 1}, 8, 1, kVelmColorSpaceGray, 0, kVelmImageDataSourceMemory, nullptr); }, 1005, e1005},
      {"CreateWithParams3", [&] { return VelmImageCreateWithParams3(nullptr, &out); }, 1005, e1005},
      {"CreateWithParams3 out", [&] { return VelmImageCreateWithParams3(&params, nullptr); }, 1005, e1005},
      {"CreateMemory", [&] { return VelmImageCreateMemory({0, 0, 1, 1}, 8, 1, kVelmColorSpaceGray, 0, buffer, nullptr); }, 1005, e1005},
      {"SetFreeCB", [&] { return VelmImageSetFreeCB(nullptr, nullptr); }, 1026, e1026},
      {"CreateFromStream", [&] { return VelmImageCreateFromStream(nullptr, &out); }, 1005, e1005},
      {"CreateFromStream out", [&] { return VelmImageCreateFromStream(nullptr, nullptr); }, 1005, e1005},
      {"SaveToStream", [&] { return VelmImageSaveToStream(nullptr, nullptr); }, 1005, e1005},
      {"GetCreateParams", [&] { return VelmImageGetCreateParams(nullptr, &params); }, 1005, e1005},
      {"GetCreateParams params", [&] { return VelmImageGetCreateParams(im, nullptr); }, 1005, e1005},
      {"Retain", [&] { return reinterpret_cast<intptr_t>(VelmImageRetain(nullptr)); }, 0, e1005},
      {"Release", [&] { VelmImageRelease(nullptr); return 0; }, 0, e1005},
      {"GetWidth", [&] { return VelmImageGetWidth(nullptr); }, 0, e1005},
      {"GetHeight", [&] { return VelmImageGetHeight(nullptr); }, 0, e1005},
      {"GetBounds", [&] { return VelmRectEqual(VelmImageGetBounds(nullptr), {0, 0, 0, 0}) ? 0 : 1; }, 0, e1005},
      {"GetDepth", [&] { return VelmImageGetDepth(nullptr); }, 0, e1005},
      {"GetPlaneBytes", [&] { return VelmImageGetPlaneBytes(nullptr); }, 0, e1005},
      {"GetColBytes", [&] { return VelmImageGetColBytes(nullptr); }, 0, e1005},
      {"GetRowBytes", [&] { return VelmImageGetRowBytes(nullptr); }, 0, e1005},
      {"GetSize", [&] { return VelmImageGetSize(nullptr); }, 0, e1005},
      {"GetNumPlanes", [&] { return VelmImageGetNumPlanes(nullptr); }, 0, e1005},
      {"GetLoPlane", [&] { return VelmImageGetLoPlane(nullptr); }, 0, e1005},
      {"GetHiPlane", [&] { return VelmImageGetHiPlane(nullptr); }, 0, e1005},
      {"GetPadding", [&] { return VelmImageGetPadding(nullptr); }, 0, e1005},
      {"SetPadding", [&] { VelmImageSetPadding(nullptr, 3); return 0; }, 0, e1005},
      {"GetRate", [&] { return static_cast<int64_t>(VelmImageGetRate(nullptr)); }, 0, e1005},
      {"SetRate", [&] { VelmImageSetRate(nullptr, 2.0); return 0; }, 0, e1005},
      {"GetType", [&] { return VelmImageGetType(nullptr); }, 0, e1005},
      {"SetType", [&] { VelmImageSetType(nullptr, 2); return 0; }, 0, e1005},
      {"GetColorSpaceType", [&] { return VelmImageGetColorSpaceType(nullptr); }, 0, e1005},
      {"SetColorSpaceType", [&] { VelmImageSetColorSpaceType(nullptr, kVelmColorSpaceRGB); return 0; }, 0, e1005},
      {"GetTransparency", [&] { return VelmImageGetTransparency(nullptr); }, 1005, e1005},
      {"SetTransparency", [&] { VelmImageSetTransparency(nullptr, 1); return 0; }, 0, e1005},
      {"GetDataSourceType", [&] { return VelmImageGetDataSourceType(nullptr); }, 0, e1005},
      {"GetID", [&] { return VelmImageGetID(nullptr); }, -1, e1005},
      {"SetID", [&] { VelmImageSetID(nullptr, 5); return 0; }, 0, e1005},
      {"GetInternalID", [&] { return VelmImageGetInternalID(nullptr); }, -1, e1005},
      {"GetRefCon", [&] { return reinterpret_cast<intptr_t>(VelmImageGetRefCon(nullptr)); }, 0, e1005},
      {"SetRefCon", [&] { VelmImageSetRefCon(nullptr, buffer); return 0; }, 0, e1005},
      {"GetRefCon2", [&] { return VelmImageGetRefCon2(nullptr); }, -1, e1005},
      {"SetRefCon2", [&] { VelmImageSetRefCon2(nullptr, 5); return 0; }, 0, e1005},
      {"GetMipLevel", [&] { return VelmImageGetMipLevel(nullptr); }, 0, e1005},
      {"SetMipLevel", [&] { VelmImageSetMipLevel(nullptr, 5); return 0; }, 0, e1005},
      {"SetPlaneBytes", [&] { VelmImageSetPlaneBytes(nullptr, 1); return 0; }, 0, e1005},
      {"GetName", [&] { return reinterpret_cast<intptr_t>(VelmImageGetName(nullptr)); }, 0, nullptr},
      {"SetName", [&] { VelmImageSetName(nullptr, CFSTR("n")); return 0; }, 0, e1005},
      {"GetLensCorrectionBurned", [&] { return VelmImageGetLensCorrectionBurned(nullptr, &flag) + (flag ? 0 : 100); }, 0, e1005},
      {"GetLensCorrectionBurned out", [&] { return VelmImageGetLensCorrectionBurned(im, nullptr); }, 1005, e1005},
      {"SetLensCorrectionBurned", [&] { return VelmImageSetLensCorrectionBurned(nullptr, 1); }, 0, e1005},
      {"SetKeepResident", [&] { return VelmImageSetKeepResident(nullptr, 1); }, 0, e1005},
      {"GetImageAdapter", [&] { return reinterpret_cast<intptr_t>(VelmImageGetImageAdapter(nullptr)); }, 0, e1005},
      {"SetImageAdapter", [&] { VelmImageSetImageAdapter(nullptr, im); return 0; }, 0, e1005},
      {"Read2", [&] { return VelmImageRead2(nullptr, {0, 0, 1, 1}, 0, -1, buffer, 0, 0); }, 1005, e1005},
      {"Read2 buffer", [&] { return VelmImageRead2(im, {0, 0, 1, 1}, 0, -1, nullptr, 0, 0); }, 1005, e1005},
      {"Write", [&] { return VelmImageWrite(nullptr, {0, 0, 1, 1}, 0, -1, buffer, 0); }, 1005, e1005},
      {"Write buffer", [&] { return VelmImageWrite(im, {0, 0, 1, 1}, 0, -1, nullptr, 0); }, 1005, e1005},
      {"Read", [&] { return VelmImageRead(nullptr, {0, 0, 1, 1}, 0, -1, buffer, 0); }, 1005, e1005},
      {"Write2", [&] { return VelmImageWrite2(nullptr, {0, 0, 1, 1}, 0, -1, buffer, 0, 0); }, 1005, e1005},
      {"ReadWithConversion", [&] { return VelmImageReadWithConversion(nullptr, {0, 0, 1, 1}, nullptr, buffer); }, 1005, e1005},
      {"WriteWithConversion", [&] { return VelmImageWriteWithConversion(nullptr, {0, 0, 1, 1}, nullptr, buffer); }, 1005, e1005},
      {"LockBuffer", [&] { return reinterpret_cast<intptr_t>(VelmImageLockBuffer(nullptr)); }, 0, e1005},
      {"UnlockBuffer", [&] { VelmImageUnlockBuffer(nullptr); return 0; }, 0, e1005},
      {"LockBuffer2", [&] { bytes = buffer; return VelmImageLockBuffer2(nullptr, {0, 0, 1, 1}, &bytes) + (bytes ? 100 : 0); }, 1005, e1005},
      {"LockBuffer2 out", [&] { return VelmImageLockBuffer2(im, {0, 0, 1, 1}, nullptr); }, 1005, e1005},
      {"UnlockBuffer2", [&] { return VelmImageUnlockBuffer2(nullptr, buffer); }, 1005, e1005},
      {"GetImage", [&] { return VelmImageGetImage(im, {0, 0, 1, 1}, nullptr); }, 1005, e1005},
      {"GetImageTile", [&] { return VelmImageGetImageTile(nullptr, tile); }, 1005, e1005},
      {"SetImageTile", [&] { return VelmImageSetImageTile(nullptr, tile); }, 1005, e1005},
      {"GetImageTile2", [&] { return VelmImageGetImageTile2(nullptr, tile, 0, -1, 0); }, 1005, e1005},
      {"SetImageTile2", [&] { return VelmImageSetImageTile2(nullptr, tile, 0, -1, 0); }, 1005, e1005},
      {"GetNativeTile", [&] { return VelmImageGetNativeTile(nullptr, 0, 0, &tileOut); }, 1005, e1005},
      {"GetNativeTile out", [&] { return VelmImageGetNativeTile(im, 0, 0, nullptr); }, 1005, e1005},
      {"GetNativeTile2", [&] { return VelmImageGetNativeTile2(nullptr, 0, 0, 0, &tileOut); }, 1005, e1005},
      {"GetTileLoaded", [&] { return VelmImageGetTileLoaded(nullptr, 0, 0); }, 0, e1005},
      {"TileInUse", [&] { return VelmImageTileInUse(nullptr); }, 0, e1005},
      {"IsTileBacked", [&] { return VelmImageIsTileBacked(nullptr); }, 0, e1005},
      {"IsContiguous", [&] { return VelmImageIsContiguous(nullptr); }, 0, e1005},
      {"Blit3 src", [&] { return VelmImageBlit3(nullptr, {0, 0, 1, 1}, im, {0, 0, 1, 1}, 1, kVelmBlitModeDefault, nullptr); }, 1005, e1005},
      {"Blit3 dst", [&] { return VelmImageBlit3(im, {0, 0, 1, 1}, nullptr, {0, 0, 1, 1}, 1, kVelmBlitModeDefault, nullptr); }, 1005, e1005},
      {"Blit", [&] { return VelmImageBlit(nullptr, {0, 0, 1, 1}, im, {0, 0, 1, 1}, kVelmBlitModeDefault); }, 1005, e1005},
      {"Blit2", [&] { return VelmImageBlit2(im, {0, 0, 1, 1}, nullptr, {0, 0, 1, 1}, kVelmBlitModeDefault, nullptr); }, 1005, e1005},
      {"Resize", [&] { return VelmImageResize(nullptr, {0, 0, 1, 1}, kVelmResizeModeKeep); }, 1005, e1005},
      {"CreateCrop", [&] { return VelmImageCreateCrop(nullptr, {0, 0, 1, 1}, &out); }, 1005, e1005},
      {"CreateCopy", [&] { return VelmImageCreateCopy(im, nullptr); }, 1005, e1005},
      {"CreateCopyAddingChannels", [&] { return VelmImageCreateCopyAddingChannels(nullptr, 1, &out); }, 1005, e1005},
      {"ConvertToPremultipliedAlpha", [&] { return VelmImageConvertToPremultipliedAlpha(nullptr); }, 1005, e1005},
      {"Fill", [&] { return VelmImageFill(nullptr, 1); }, 1005, e1005},
      {"FillColor", [&] { return VelmImageFillColor(nullptr, colour, 0, -1); }, 1005, e1005},
      {"FillTransparent", [&] { return VelmImageFillTransparent(nullptr); }, 1005, e1005},
      {"FillCheckerboard", [&] { return VelmImageFillCheckerboard(nullptr, 2, 0, 0, 0); }, 1005, e1005},
      {"Convert8000ToFFFF", [&] { VelmImageConvert8000ToFFFF(nullptr); return 0; }, 0, e1005},
      {"ConvertFFFFTo8000", [&] { VelmImageConvertFFFFTo8000(nullptr); return 0; }, 0, e1005},
      {"AdjustOrigin", [&] { VelmImageAdjustOrigin(nullptr, {1, 1}); return 0; }, 0, e1005},
      {"AdjustBounds", [&] { return VelmImageAdjustBounds(nullptr, {0, 0, 1, 1}, 0, 0); }, 1005, e1005},
      {"Purge", [&] { return VelmImagePurge(nullptr); }, 1005, e1005},
      {"Equal", [&] { return VelmImageEqual(nullptr, im); }, 0, e1005},
      {"ConvertToMask", [&] { return VelmImageConvertToMask(nullptr); }, 1005, e1005},
      {"DumpCoherenceStateTileMap", [&] { VelmImageDumpCoherenceStateTileMap(nullptr); return 0; }, 0, e1005},
      {"Dump", [&] { VelmImageDump(nullptr, nullptr, nullptr); return 0; }, 0, e1005},
      {"DumpPath", [&] { VelmImageDumpPath(nullptr, nullptr, nullptr); return 0; }, 0, e1005},
      {"DumpPathUTF8", [&] { VelmImageDumpPathUTF8(nullptr, "a", "/tmp"); return 0; }, 0, e1005},
  };
  ExpectNullCases(cases, "VelmImage.cpp");
  // None of the failing calls, including SetImageAdapter with a null image, may retain or release
  // im.
  EXPECT_EQ(im->RefCount(), 1);
  // No failing creation may have written an image into out.
  EXPECT_EQ(out, nullptr);
}

TEST(VelmImage, FieldsRoundTripThroughTheirSetters) {
  Image image = Make({0, 0, 4, 4}, 16, 4, kVelmImageDataSourceMemory);
  __VelmImage* im = image.get();
  // A negative padding is kept as given.
  VelmImageSetPadding(im, -7);
  VelmImageSetRate(im, 2.5);
  VelmImageSetType(im, 12);
  VelmImageSetColorSpaceType(im, kVelmColorSpaceCMYK);
  VelmImageSetTransparency(im, 1);
  VelmImageSetID(im, 77);
  VelmImageSetRefCon(im, &im);
  VelmImageSetRefCon2(im, 9);
  VelmImageSetMipLevel(im, 3);
  VelmImageSetName(im, CFSTR("named"));
  EXPECT_EQ(VelmImageGetPadding(im), -7);
  EXPECT_EQ(VelmImageGetRate(im), 2.5);
  EXPECT_EQ(VelmImageGetType(im), 12);
  EXPECT_EQ(VelmImageGetColorSpaceType(im), kVelmColorSpaceCMYK);
  EXPECT_EQ(VelmImageGetTransparency(im), 1);
  EXPECT_EQ(VelmImageGetID(im), 77);
  EXPECT_EQ(VelmImageGetRefCon(im), &im);
  EXPECT_EQ(VelmImageGetRefCon2(im), 9);
  EXPECT_EQ(VelmImageGetMipLevel(im), 3);
  EXPECT_TRUE(CFEqual(VelmImageGetName(im), CFSTR("named")));
  // The internal ID is assigned at creation, not through a setter, and is positive.
  EXPECT_GT(VelmImageGetInternalID(im), 0);
  bool burned = true;
  EXPECT_EQ(VelmImageSetLensCorrectionBurned(im, 1), 0);
  EXPECT_EQ(VelmImageGetLensCorrectionBurned(im, &burned), 0);
  EXPECT_TRUE(burned);
  // Retain returns the same pointer and adds one reference; Release removes it.
  EXPECT_EQ(VelmImageRetain(im), im);
  EXPECT_EQ(im->RefCount(), 2);
  VelmImageRelease(im);
  EXPECT_EQ(im->RefCount(), 1);

  Image adapter = Make({0, 0, 1, 1}, 8, 1, kVelmImageDataSourceMemory);
  VelmImageSetImageAdapter(im, adapter.get());
  EXPECT_EQ(VelmImageGetImageAdapter(im), adapter.get());
  // Setting the adapter retains it, and setting nullptr releases it again.
  EXPECT_EQ(adapter->RefCount(), 2);
  VelmImageSetImageAdapter(im, nullptr);
  EXPECT_EQ(adapter->RefCount(), 1);
}

TEST(VelmImage, PlaneBytesKeepsEveryTransferInsideThePixel) {
  // n is the plane byte count asked for; the rest are the depth, plane bytes and top plane
  // expected, and whether a 1005 line is expected.
  struct Case {
    int n;
    int depth, planeBytes, hiPlane;
    bool logged;
  } cases[] = {{1, 8, 1, 7, false}, {2, 16, 2, 3, false}, {4, 32, 4, 1, false},
               {3, 16, 2, 3, true}, {8, 16, 2, 3, true},  {0, 16, 2, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Image image = Make({0, 0, 2, 2}, 16, 4, kVelmImageDataSourceMemory);
    LogCapture log;
    VelmImageSetPlaneBytes(image.get(), c.n);
    EXPECT_EQ(Count(log, "Event (1005)"), c.logged ? 1u : 0u);
    EXPECT_EQ(VelmImageGetDepth(image.get()), c.depth);
    EXPECT_EQ(VelmImageGetPlaneBytes(image.get()), c.planeBytes);
    EXPECT_EQ(VelmImageGetHiPlane(image.get()), c.hiPlane);
    EXPECT_EQ(VelmImageGetColBytes(image.get()), 8);
    EXPECT_EQ(VelmImageGetNumPlanes(image.get()), c.hiPlane + 1);
    // Every plane of every pixel reads back what was written.
    const std::vector<uint8_t> pixels = Pattern(2 * 2 * 8);
    ASSERT_EQ(VelmImageWrite(image.get(), {0, 0, 2, 2}, 0, -1, pixels.data(), 0), 0);
    std::vector<uint8_t> back(pixels.size());
    ASSERT_EQ(VelmImageRead2(image.get(), {0, 0, 2, 2}, 0, -1, back.data(), 0, 0), 0);
    // Whatever plane size is chosen, the whole pixel round trips, so no transfer reads or writes
    // past its 8 bytes.
    EXPECT_EQ(back, pixels);
  }
}

// ---------------------------------------------------------------- transfers

TEST(VelmImage, ClippedTransfersReportTheCutAndMoveTheClip) {
  for (VelmImageDataSourceType kind : {kVelmImageDataSourceMemory, kVelmImageDataSourceFile, kVelmImageDataSourceMemMap}) {
    SCOPED_TRACE(kind);
    Image image = Make({0, 0, 100, 100}, 8, 1, kind, kVelmColorSpaceGray);
    std::vector<uint8_t> pixels(100 * 100);
    // The value at (x, y) is x + y, truncated to a byte.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 100 + i / 100);
    ASSERT_EQ(VelmImageWrite(image.get(), {0, 0, 100, 100}, 0, -1, pixels.data(), 0), 0);

    std::vector<uint8_t> buffer(400, 0xEE);
    LogCapture log;
    // The rect covers -10..9 in each direction and is clipped to 0..9. The read still returns 0
    // but logs one bounds-failure report naming the rect and the bounds.
    ASSERT_EQ(VelmImageRead2(image.get(), {-10, -10, 20, 20}, 0, -1, buffer.data(), 0, 0), 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("\n********** Begin Stack Dump - Bounds check failure - r x:-10 y:-10 w:20 h:20 "
                                  "bounds x:0 y:0 w:100 h:100\n"),
              std::string::npos)
        << log.Lines()[0];
    // The 10 x 10 clip, packed, at the start of the buffer.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) EXPECT_EQ(buffer[y * 10 + x], pixels[y * 100 + x]);
    // The 10 x 10 clip fills only the first 100 bytes, packed 10 to a row; byte 100 keeps its
    // 0xEE.
    EXPECT_EQ(buffer[100], 0xEE);

    // Wholly outside: a report, 0 and nothing read.
    log.Clear();
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    // A rect wholly outside returns 0 with one report and writes nothing.
    EXPECT_EQ(VelmImageRead2(image.get(), {200, 0, 5, 5}, 0, -1, buffer.data(), 0, 0), 0);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(buffer[0], 0xEE);

    // Writes clip the same way: the buffer's first pixel lands on the clip's.
    const std::vector<uint8_t> ones(25, 1);
    // The rect 97..101 x 98..102 clips to 3 x 2 at (97, 98); the read below checks just that clip.
    ASSERT_EQ(VelmImageWrite(image.get(), {97, 98, 5, 5}, 0, -1, ones.data(), 0), 0);
    uint8_t corner[6] = {};
    ASSERT_EQ(VelmImageRead2(image.get(), {97, 98, 3, 2}, 0, -1, corner, 0, 0), 0);
    EXPECT_EQ(std::vector<uint8_t>(corner, corner + 6), std::vector<uint8_t>(6, 1));
  }
}

// VelmImageRead and VelmImageWrite2 pass the rect to the record unclipped. The record's own
// refusal (1005 from SpyImage) comes back as is.
TEST(VelmImage, UnclippedTransfersHandTheRectangleOverUnchanged) {
  CoreRef<SpyImage> spy = SpyImage::Make({0, 0, 100, 100}, 8, 1);
  uint8_t buffer[400] = {};
  LogCapture log;
  EXPECT_EQ(VelmImageRead(spy.get(), {-10, -10, 20, 20}, 0, -1, buffer, 0), 1005);
  EXPECT_TRUE(VelmRectEqual(spy->lastRect, {-10, -10, 20, 20}));
  // VelmImageRead takes no flags and passes 0.
  EXPECT_EQ(spy->lastFlags, 0u);
  EXPECT_EQ(VelmImageWrite2(spy.get(), {90, 95, 20, 20}, 0, -1, buffer, 0, kVelmImageIOSwapBytes), 1005);
  EXPECT_TRUE(VelmRectEqual(spy->lastRect, {90, 95, 20, 20}));
  EXPECT_EQ(spy->lastFlags, kVelmImageIOSwapBytes);
  // Neither reports a bounds failure nor logs the record's answer.
  EXPECT_TRUE(log.Lines().empty());

  // A rect inside the bounds reaches the record unchanged, and Read2 passes its flags through.
  EXPECT_EQ(VelmImageRead2(spy.get(), {5, 6, 7, 8}, 0, -1, buffer, 0, kVelmImageIOSwapBytes), 0);
  EXPECT_TRUE(VelmRectEqual(spy->lastRect, {5, 6, 7, 8}));
  EXPECT_EQ(spy->lastFlags, kVelmImageIOSwapBytes);
}

TEST(VelmImage, BoundsFailureReportsAreExact) {
  LogCapture log;
  // Arguments: source rect, source bounds, destination rect, destination bounds.
  VelmImageLogBoundsFail2({-1, 2, 10, 20}, {0, 0, 5, 5}, {3, 4, 10, 20}, {0, 0, 8, 9});
  ASSERT_EQ(log.Lines().size(), 1u);
  // r and b are x + w and y + h: -1 + 10 = 9 and 2 + 20 = 22 for the source rect.
  EXPECT_NE(log.Lines()[0].find("********** Begin Stack Dump - Bounds check failure!\n"
                                "   srcRect  :(x:-1 y:2 w:10 h:20 (r:9 b:22))\n"
                                "   srcBOUNDS:(x:0 y:0 w:5 h:5 (r:5 b:5))\n"
                                "   dstRect  :(x:3 y:4 w:10 h:20 (r:13 b:24))\n"
                                "   dstBOUNDS:(x:0 y:0 w:8 h:9 (r:8 b:9))\n\n"),
            std::string::npos)
      << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("********** End Stack Dump\n"), std::string::npos);
}

TEST(VelmImage, LockedBuffersAndNativeTiles) {
  Image memory = Make({10, 20, 8, 4}, 8, 3, kVelmImageDataSourceMemory);
  uint8_t* whole = VelmImageLockBuffer(memory.get());
  ASSERT_NE(whole, nullptr);
  uint8_t* part = nullptr;
  ASSERT_EQ(VelmImageLockBuffer2(memory.get(), {12, 21, 2, 2}, &part), 0);
  // The image starts at (10, 20) and each row is 8 * 3 = 24 bytes. (12, 21) is row 1, column 2: 24
  // + 2 * 3 = 30 bytes in.
  EXPECT_EQ(part, whole + 24 + 6);
  EXPECT_EQ(VelmImageUnlockBuffer2(memory.get(), part), 0);
  // Each LockBuffer2 is matched by UnlockBuffer2, and the whole-buffer lock by UnlockBuffer, in
  // reverse order.
  VelmImageUnlockBuffer(memory.get());
  EXPECT_TRUE(VelmImageIsContiguous(memory.get()));
  EXPECT_FALSE(VelmImageIsTileBacked(memory.get()));

  // A 600 x 10 file image is tiled, so it is neither contiguous nor lockable as one buffer.
  Image tiled = Make({0, 0, 600, 10}, 8, 1, kVelmImageDataSourceFile, kVelmColorSpaceGray);
  EXPECT_FALSE(VelmImageIsContiguous(tiled.get()));
  EXPECT_EQ(VelmImageLockBuffer(tiled.get()), nullptr);
  EXPECT_FALSE(VelmImageGetTileLoaded(tiled.get(), 0, 0));
  // Asking whether the image is tile-backed loads tile (0, 0), as the next check shows.
  EXPECT_TRUE(VelmImageIsTileBacked(tiled.get()));
  EXPECT_TRUE(VelmImageGetTileLoaded(tiled.get(), 0, 0));  // made resident on the way
  EXPECT_FALSE(VelmImageTileInUse(tiled.get()));
  CImageTile* tile = nullptr;
  // With kVelmNativeTileNoLoad, tile (0, 1) is still returned and marked in use, until ReleaseUse.
  ASSERT_EQ(VelmImageGetNativeTile2(tiled.get(), 0, 1, kVelmNativeTileNoLoad, &tile), 0);
  EXPECT_TRUE(VelmImageTileInUse(tiled.get()));
  tile->ReleaseUse();
  // A tile index outside the image gives -1 and clears the out pointer.
  EXPECT_EQ(VelmImageGetNativeTile(tiled.get(), 3, 3, &tile), -1);
  EXPECT_EQ(tile, nullptr);

  // Tiles of the caller move packed between tile and image.
  CImageTile mine(598, 2, 4, 2, 1, 8);
  std::vector<uint8_t> ones(8, 1);
  // Ones at x 598..599 on rows 2 and 3.
  ASSERT_EQ(VelmImageWrite(tiled.get(), {598, 2, 2, 2}, 0, -1, ones.data(), 0), 0);
  EXPECT_EQ(VelmImageGetImageTile(tiled.get(), mine), 1005);  // reaches past the image
  CImageTile inside(596, 2, 4, 2, 1, 8);
  ASSERT_EQ(VelmImageGetImageTile(tiled.get(), inside), 0);
  // The tile's packed rows are 4 bytes. Byte 2 is (598, 2) and byte 7 is (599, 3), both inside the
  // written ones.
  EXPECT_EQ(inside.GetDataPtr()[2], 1);
  EXPECT_EQ(inside.GetDataPtr()[7], 1);
  memset(inside.GetDataPtr(), 9, 8);
  // The tile's 9s go back into the image over x 596..599, rows 2..3.
  ASSERT_EQ(VelmImageSetImageTile2(tiled.get(), inside, 0, -1, 0), 0);
  uint8_t back = 0;
  ASSERT_EQ(VelmImageRead2(tiled.get(), {599, 3, 1, 1}, 0, -1, &back, 0, 0), 0);
  EXPECT_EQ(back, 9);
}

// ---------------------------------------------------------------- blits and settings

TEST(VelmImage, BlitsReachTheDestinationRecord) {
  CoreRef<SpyImage> dst = SpyImage::Make({0, 0, 10, 10}, 8, 1);
  Image src = Make({0, 0, 20, 20}, 8, 1, kVelmImageDataSourceMemory, kVelmColorSpaceGray);
  __VelmProgress* progress = VelmProgressCreate();
  // The spy sees the source record, both rects, the option, the mode and the progress exactly as
  // given.
  EXPECT_EQ(VelmImageBlit3(src.get(), {1, 2, 3, 4}, dst.get(), {5, 6, 7, 8}, 5, kVelmBlitModeBicubic, progress), 0);
  EXPECT_EQ(dst->blitSource, src.get());
  EXPECT_TRUE(VelmRectEqual(dst->blitSourceRect, {1, 2, 3, 4}));
  EXPECT_TRUE(VelmRectEqual(dst->lastRect, {5, 6, 7, 8}));
  EXPECT_EQ(dst->blitOption, 5);
  EXPECT_EQ(dst->blitMode, kVelmBlitModeBicubic);
  EXPECT_EQ(dst->blitProgress, progress);
  EXPECT_EQ(VelmImageBlit2(src.get(), {0, 0, 1, 1}, dst.get(), {0, 0, 1, 1}, kVelmBlitModeNearest, progress), 0);
  // Blit2 has no option argument and passes 1.
  EXPECT_EQ(dst->blitOption, 1);
  EXPECT_EQ(dst->blitProgress, progress);
  EXPECT_EQ(VelmImageBlit(src.get(), {0, 0, 1, 1}, dst.get(), {0, 0, 1, 1}, kVelmBlitModeLanczos3), 0);
  EXPECT_EQ(dst->blitOption, 1);
  EXPECT_EQ(dst->blitMode, kVelmBlitModeLanczos3);
  // Blit also passes option 1, and a null progress.
  EXPECT_EQ(dst->blitProgress, nullptr);
  VelmProgressRelease(progress);

  // Between real stores: a tiled destination gets the memory image's pixels.
  Image tiled = Make({0, 0, 20, 20}, 8, 1, kVelmImageDataSourceFile, kVelmColorSpaceGray);
  const std::vector<uint8_t> pixels = Pattern(400);
  ASSERT_EQ(VelmImageWrite(src.get(), {0, 0, 20, 20}, 0, -1, pixels.data(), 0), 0);
  // With two real stores the pixels are copied, so the two images compare equal afterwards.
  ASSERT_EQ(VelmImageBlit(src.get(), {0, 0, 20, 20}, tiled.get(), {0, 0, 20, 20}, kVelmBlitModeDefault), 0);
  EXPECT_TRUE(VelmImageEqual(src.get(), tiled.get()));
  Image copy;
  {
    __VelmImage* out = nullptr;
    ASSERT_EQ(VelmImageCreateCopy(tiled.get(), &out), 0);
    copy = Adopt(out);
  }
  // The copy keeps the source's file-backed store type.
  EXPECT_EQ(VelmImageGetDataSourceType(copy.get()), kVelmImageDataSourceFile);
  EXPECT_TRUE(VelmImageEqual(copy.get(), src.get()));
  Image target = Make({0, 0, 20, 20}, 8, 1, kVelmImageDataSourceMemory, kVelmColorSpaceGray);
  // GetImage copies the region into an existing image of a different store type.
  ASSERT_EQ(VelmImageGetImage(tiled.get(), {0, 0, 20, 20}, target.get()), 0);
  EXPECT_TRUE(VelmImageEqual(target.get(), src.get()));
}

// Counts messages delivered to the listener registered below.
int gMessages = 0;
void CountMessage(_VelmImageMsg*) { ++gMessages; }

TEST(VelmImage, ProcessSettingsReachTheTileCacheManager) {
  CImageRecMgr* manager = CImageRecMgr::GetSharedInstance();
  const int64_t budget = manager->GetCacheMem();
  // The absolute budget is truncated to whole bytes: 123456789.9 gives 123456789.
  VelmImageSetCacheMemAbsolute(123456789.9);
  EXPECT_EQ(manager->GetCacheMem(), 123456789);
  VelmImageSetCacheMemPercent(25);
  // A percentage is taken of the manager's physical memory: 25 gives a quarter.
  EXPECT_EQ(manager->GetCacheMem(), manager->GetPhysicalMemory() / 4);
  // The original budget is restored directly on the manager, since the setting is process-wide.
  manager->SetCacheMemAbsolute(budget);

  VelmImageSetDumpPurgeInfo(3);
  EXPECT_EQ(VelmImageGetDumpPurgeInfo(), 3);
  VelmImageSetDumpPurgeInfo(0);
  VelmImageSetTileStoreType(kVelmTileStoreTypeNone);
  EXPECT_EQ(manager->GetStoreType(), kVelmTileStoreTypeNone);
  VelmImageSetTileStoreType(kVelmTileStoreTypeFile);
  // The store type is restored to File for later tests.
  EXPECT_EQ(manager->GetStoreType(), kVelmTileStoreTypeFile);

  gMessages = 0;
  ASSERT_EQ(VelmImageRegisterMsgListener(CountMessage, nullptr), 0);
  {
    Image tiled = Make({0, 0, 10, 10}, 8, 1, kVelmImageDataSourceFile, kVelmColorSpaceGray);
    // The fill makes the tile resident, so that the purge has a tile to drop.
    ASSERT_EQ(VelmImageFill(tiled.get(), 7), 0);
    ASSERT_EQ(VelmImagePurge(tiled.get()), 0);
    EXPECT_EQ(gMessages, 1);  // the purged tile
  }
  // Releasing the image sends a second message for the freed tile.
  EXPECT_EQ(gMessages, 2);  // and the freed one
  ASSERT_EQ(VelmImageUnRegisterMsgListener(CountMessage), 0);
  // With image tracking disabled, the total is 0, and the report prints the disabled notice
  // exactly once.
  EXPECT_EQ(VelmImageGetTotalImages(), 0);
  LogCapture log;
  VelmImageDumpImageReport();
  EXPECT_EQ(Count(log, "VelmImage tracking is DISABLED!"), 1u);
}

// ---------------------------------------------------------------- exports

TEST(VelmImage, EveryFunctionOfTheEnginesFlatInterfacesIsExported) {
  // Names that must resolve as symbols in the running process.
  static const char* const kNames[] = {
      "VelmCFAImageInfoCreate", "VelmCFAImageInfoCreateCopy", "VelmCFAImageInfoGetCurrentVersion",
      "VelmCFAImageInfoGetFixHotPixels", "VelmCFAImageInfoGetImage", "VelmCFAImageInfoGetOrientation",
      "VelmCFAImageInfoGetPattern", "VelmCFAImageInfoGetVersion", "VelmCFAImageInfoIsValid",
      "VelmCFAImageInfoRelease", "VelmCFAImageInfoRetain", "VelmCFAImageInfoSetFixHotPixels",
      "VelmCFAImageInfoSetImage", "VelmCFAImageInfoSetOrientation", "VelmCFAImageInfoSetPattern",
      "VelmCFAImageInfoSetVersion", "VelmImageAdjustBounds", "VelmImageAdjustOrigin", "VelmImageApplyGamma",
      "VelmImageBlit", "VelmImageBlit2", "VelmImageBlit3", "VelmImageConvert8000ToFFFF",
      "VelmImageConvertDataFromFloat16", "VelmImageConvertDataFromFloat32", "VelmImageConvertDataToFloat16",
      "VelmImageConvertFFFFTo8000", "VelmImageConvertToDepth", "VelmImageConvertToDepthWithTransparency",
      "VelmImageConvertToMask", "VelmImageConvertToPremultipliedAlpha", "VelmImageCorrectApsectRatio",
      "VelmImageCreatFileImageFromImage", "VelmImageCreate", "VelmImageCreateCopy",
      "VelmImageCreateCopyAddingChannels", "VelmImageCreateCopyRemoveTransparency", "VelmImageCreateCrop",
      "VelmImageCreateFromStream", "VelmImageCreateMaskImageFromImage", "VelmImageCreateMemImageFromImage",
      "VelmImageCreateMemory", "VelmImageCreateMips", "VelmImageCreateOneMip", "VelmImageCreateRGBMaskImage",
      "VelmImageCreateRotatedImage", "VelmImageCreateScaledImage", "VelmImageCreateScaledImage2",
      "VelmImageCreateScaledImageToBounds", "VelmImageCreateScaledR", "VelmImageCreateSharpendImage",
      "VelmImageCreateSubImageFromImage", "VelmImageCreateWithParams", "VelmImageCreateWithParams2",
      "VelmImageCreateWithParams3", "VelmImageDump", "VelmImageDumpCacheInfo", "VelmImageDumpCoherenceStateTileMap",
      "VelmImageDumpImageReport", "VelmImageDumpPath", "VelmImageDumpPathUTF8", "VelmImageEqual", "VelmImageEqual2",
      "VelmImageFill", "VelmImageFillCheckerboard", "VelmImageFillColor", "VelmImageFillTransparent",
      "VelmImageFlipHorizontal", "VelmImageGetBounds", "VelmImageGetColBytes", "VelmImageGetColorSpaceType",
      "VelmImageGetCreateParams", "VelmImageGetDataSourceType", "VelmImageGetDepth", "VelmImageGetDumpPurgeInfo",
      "VelmImageGetHeight", "VelmImageGetHiPlane", "VelmImageGetID", "VelmImageGetImage", "VelmImageGetImageAdapter",
      "VelmImageGetImageTile", "VelmImageGetImageTile2", "VelmImageGetInternalID", "VelmImageGetLensCorrectionBurned",
      "VelmImageGetLoPlane", "VelmImageGetMipLevel", "VelmImageGetName", "VelmImageGetNativeTile",
      "VelmImageGetNativeTile2", "VelmImageGetNumPlanes", "VelmImageGetPadding", "VelmImageGetPlaneBytes",
      "VelmImageGetRate", "VelmImageGetRefCon", "VelmImageGetRefCon2", "VelmImageGetRowBytes", "VelmImageGetSize",
      "VelmImageGetTileLoaded", "VelmImageGetTotalImages", "VelmImageGetTransparency", "VelmImageGetType",
      "VelmImageGetWidth", "VelmImageIsContiguous", "VelmImageIsTileBacked", "VelmImageLockBuffer",
      "VelmImageLockBuffer2", "VelmImageLogBoundsFail", "VelmImageLogBoundsFail2", "VelmImagePoolAcquire",
      "VelmImagePoolCreate", "VelmImagePoolRelease", "VelmImagePoolRetain", "VelmImagePoolUpdate", "VelmImagePurge",
      "VelmImageRead", "VelmImageRead2", "VelmImageReadWithConversion", "VelmImageRegisterMsgListener",
      "VelmImageRelease", "VelmImageResetImageTracking", "VelmImageResize", "VelmImageRetain", "VelmImageRotate180",
      "VelmImageRotate90CCW", "VelmImageRotate90CW", "VelmImageSaveToStream", "VelmImageSetCacheFolderPath",
      "VelmImageSetCacheMemAbsolute", "VelmImageSetCacheMemPercent", "VelmImageSetColorSpaceType",
      "VelmImageSetDefaultDataSourceType", "VelmImageSetDumpPurgeInfo", "VelmImageSetFreeCB", "VelmImageSetID",
      "VelmImageSetImageAdapter", "VelmImageSetImageTile", "VelmImageSetImageTile2", "VelmImageSetKeepResident",
      "VelmImageSetLensCorrectionBurned", "VelmImageSetMipLevel", "VelmImageSetName", "VelmImageSetPadding",
      "VelmImageSetPlaneBytes", "VelmImageSetRate", "VelmImageSetRefCon", "VelmImageSetRefCon2",
      "VelmImageSetSharpenPixelsCB", "VelmImageSetTileStoreType", "VelmImageSetTransparency", "VelmImageSetType",
      "VelmImageShutdown", "VelmImageTileInUse", "VelmImageUnRegisterMsgListener", "VelmImageUnlockBuffer",
      "VelmImageUnlockBuffer2", "VelmImageWrite", "VelmImageWrite2", "VelmImageWriteWithConversion",
      "VelmLinearImageInfoCreate", "VelmLinearImageInfoCreateCopy", "VelmLinearImageInfoGetCurrentVersion",
      "VelmLinearImageInfoGetProxyData", "VelmLinearImageInfoGetVersion", "VelmLinearImageInfoRelease",
      "VelmLinearImageInfoRetain", "VelmLinearImageInfoSetProxyData", "VelmLinearImageInfoSetVersion",
      "VelmTileAcquireUse", "VelmTileCreate", "VelmTileCreateWithInfo", "VelmTileCreateWithParams", "VelmTileDump",
      "VelmTileDumpPath", "VelmTileDumpPathUTF8", "VelmTileGetBounds", "VelmTileGetCoherenceState",
      "VelmTileGetColBytes", "VelmTileGetData", "VelmTileGetDataPtr", "VelmTileGetDepth", "VelmTileGetDirty",
      "VelmTileGetHeight", "VelmTileGetInfoCopy", "VelmTileGetNumPlanes", "VelmTileGetRowBytes",
      "VelmTileGetTextureID", "VelmTileGetWidth", "VelmTileGetX", "VelmTileGetY", "VelmTileInUse",
      "VelmTileIsTextureDirty", "VelmTileRealloc", "VelmTileRelease", "VelmTileReleaseUse", "VelmTileRetain",
      "VelmTileSetBounds", "VelmTileSetCoherenceState", "VelmTileSetColBytes", "VelmTileSetData", "VelmTileSetDepth",
      "VelmTileSetDirty", "VelmTileSetNumPlanes", "VelmTileSetRowBytes", "VelmTileSetTextureDirty",
      "VelmTileSetTextureID", "VelmTileSetX", "VelmTileSetY",
  };
  // dlopen with a null path gives a handle to the main program and the libraries it has loaded.
  // dlsym on that handle finds each name that any of them exports.
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  for (const char* name : kNames) EXPECT_NE(dlsym(self, name), nullptr) << name;
  dlclose(self);
}

}  // namespace
}  // namespace velm_image_tests
