// Images derived through the image interface: sub-images and store copies, masks,
// transparency removal, scaling, turns and flips, depth conversions, mips, gamma curves and
// the sharpen hook, on memory, tiled and memory-mapped images.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "NullArgumentTestSupport.h"
#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmRect.h"

namespace drev_utils_tests {
namespace {

using VelmStoreTest::Image;
using VelmStoreTest::Pattern;

Image Make(_VelmRect bounds, int depth, int planes, VelmImageDataSourceType kind,
           VelmColorSpaceType space = kVelmColorSpaceRGB, int alpha = 0) {
  __VelmImage* out = nullptr;
  EXPECT_EQ(VelmImageCreateWithParams2(bounds, depth, planes, space, alpha, kind, &out), 0);
  return Image::Adopt(out);
}

std::vector<uint8_t> Pixels(CImageRec* image, int lo = 0, int hi = -1) {
  const int planes = (hi < 0 ? image->hiPlane : hi) - lo + 1;
  std::vector<uint8_t> bytes(static_cast<size_t>(image->bounds.width) * image->bounds.height * planes * image->planeBytes);
  EXPECT_EQ(VelmImageRead2(image, image->bounds, lo, hi, bytes.data(), 0, 0), 0);
  return bytes;
}

Image Filled(_VelmRect bounds, int depth, int planes, VelmImageDataSourceType kind, int alpha = 0, unsigned seed = 1) {
  Image image = Make(bounds, depth, planes, kind, planes == 1 ? kVelmColorSpaceGray : kVelmColorSpaceRGB, alpha);
  const std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(image->rowBytes * bounds.height), seed);
  EXPECT_EQ(VelmImageWrite(image.get(), bounds, 0, -1, bytes.data(), 0), 0);
  return image;
}

// Runs a creating call and takes its image.
Image Take(VelmErrorStatus expected, const std::function<VelmErrorStatus(__VelmImage**)>& call) {
  __VelmImage* out = reinterpret_cast<__VelmImage*>(8);
  EXPECT_EQ(call(&out), expected);
  return Image::Adopt(out);
}

class Derived : public testing::TestWithParam<VelmImageDataSourceType> {};

TEST_P(Derived, SubImagesAndStoreCopiesKeepThePixels) {
  const VelmImageDataSourceType kind = GetParam();
  Image image = Filled({5, 7, 40, 30}, 8, 3, kind);
  Image sub = Take(0, [&](__VelmImage** out) { return VelmImageCreateSubImageFromImage(image.get(), {10, 10, 20, 5}, out); });
  EXPECT_TRUE(VelmRectEqual(sub->bounds, {10, 10, 20, 5}));
  EXPECT_EQ(sub->dataSourceType, kind);
  std::vector<uint8_t> part(20 * 5 * 3);
  ASSERT_EQ(VelmImageRead2(image.get(), {10, 10, 20, 5}, 0, -1, part.data(), 0, 0), 0);
  EXPECT_EQ(Pixels(sub.get()), part);

  for (VelmImageDataSourceType store : {kVelmImageDataSourceMemory, kVelmImageDataSourceFile}) {
    Image copy = Take(0, [&](__VelmImage** out) {
      return store == kVelmImageDataSourceMemory ? VelmImageCreateMemImageFromImage(image.get(), out)
                                                 : VelmImageCreatFileImageFromImage(image.get(), out);
    });
    EXPECT_EQ(copy->dataSourceType, store);
    EXPECT_EQ(copy.get() == image.get(), kind == store);
    EXPECT_TRUE(VelmRectEqual(copy->bounds, image->bounds));
    EXPECT_EQ(Pixels(copy.get()), Pixels(image.get()));
  }
  EXPECT_EQ(image->RefCount(), 1);
}

TEST_P(Derived, MasksAndTransparencyRemoval) {
  const VelmImageDataSourceType kind = GetParam();
  Image rgb = Filled({0, 0, 9, 4}, 16, 3, kind);
  Image mask = Take(0, [&](__VelmImage** out) { return VelmImageCreateMaskImageFromImage(rgb.get(), out); });
  EXPECT_EQ(VelmImageGetNumPlanes(mask.get()), 1);
  EXPECT_EQ(mask->colorSpaceType, kVelmColorSpaceGray);
  EXPECT_EQ(mask->dataSourceType, kVelmImageDataSourceMemory);
  EXPECT_EQ(Pixels(mask.get()), Pixels(rgb.get(), 0, 0));
  // A one-plane image is its own mask, and becomes RGB with an opaque alpha.
  Image same = Take(0, [&](__VelmImage** out) { return VelmImageCreateMaskImageFromImage(mask.get(), out); });
  EXPECT_EQ(same.get(), mask.get());
  Image gray = Filled({0, 0, 9, 4}, 16, 1, kind);
  Image wide = Take(0, [&](__VelmImage** out) { return VelmImageCreateRGBMaskImage(gray.get(), out); });
  EXPECT_EQ(VelmImageGetNumPlanes(wide.get()), 4);
  EXPECT_EQ(wide->transparency, 1);
  EXPECT_EQ(wide->colorSpaceType, kVelmColorSpaceRGB);
  EXPECT_EQ(wide->dataSourceType, kind);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(Pixels(wide.get(), p, p), Pixels(gray.get()));
  EXPECT_EQ(Pixels(wide.get(), 3, 3), std::vector<uint8_t>(9 * 4 * 2, 0xFF));
  Image itself = Take(0, [&](__VelmImage** out) { return VelmImageCreateRGBMaskImage(rgb.get(), out); });
  EXPECT_EQ(itself.get(), rgb.get());

  Image rgba = Filled({0, 0, 9, 4}, 8, 4, kind, 1);
  Image opaque = Take(0, [&](__VelmImage** out) { return VelmImageCreateCopyRemoveTransparency(rgba.get(), out); });
  EXPECT_EQ(VelmImageGetNumPlanes(opaque.get()), 3);
  EXPECT_EQ(opaque->transparency, 0);
  EXPECT_EQ(Pixels(opaque.get()), Pixels(rgba.get(), 0, 2));
  Image twoPlanes = Filled({0, 0, 9, 4}, 8, 2, kind, 1);
  Image kept = Take(0, [&](__VelmImage** out) { return VelmImageCreateCopyRemoveTransparency(twoPlanes.get(), out); });
  EXPECT_EQ(VelmImageGetNumPlanes(kept.get()), 2);
  EXPECT_EQ(kept->transparency, 0);
  EXPECT_EQ(Pixels(kept.get()), Pixels(twoPlanes.get()));
  Image none = Take(0, [&](__VelmImage** out) { return VelmImageCreateCopyRemoveTransparency(rgb.get(), out); });
  EXPECT_EQ(none.get(), rgb.get());
}

// Pixel (x, y) of an image as bytes.
std::vector<uint8_t> PixelAt(CImageRec* image, int x, int y) {
  std::vector<uint8_t> p(static_cast<size_t>(image->colBytes));
  EXPECT_EQ(VelmImageRead2(image, {x, y, 1, 1}, 0, -1, p.data(), 0, 0), 0);
  return p;
}

TEST_P(Derived, TurnsAndFlipsMovePixelsAndUndoEachOther) {
  const VelmImageDataSourceType kind = GetParam();
  Image small = Filled({0, 0, 3, 2}, 8, 3, kind);
  Image cw = Take(0, [&](__VelmImage** out) { return VelmImageCreateRotatedImage(small.get(), kVelmImageRotate90CW, out); });
  EXPECT_TRUE(VelmRectEqual(cw->bounds, {0, 0, 2, 3}));
  EXPECT_EQ(cw->dataSourceType, kind);
  EXPECT_EQ(PixelAt(cw.get(), 0, 0), PixelAt(small.get(), 0, 1));
  Image ccw = Take(0, [&](__VelmImage** out) { return VelmImageRotate90CCW(small.get(), kind, out); });
  EXPECT_EQ(PixelAt(ccw.get(), 0, 0), PixelAt(small.get(), 2, 0));
  Image half = Take(0, [&](__VelmImage** out) { return VelmImageRotate180(small.get(), kind, out); });
  EXPECT_EQ(PixelAt(half.get(), 2, 1), PixelAt(small.get(), 0, 0));
  Image same = Take(0, [&](__VelmImage** out) { return VelmImageCreateRotatedImage(small.get(), 7, out); });
  EXPECT_EQ(same.get(), small.get());

  // Four clockwise turns, a turn and its inverse, two half turns and two flips give the
  // image back, origin included, into every store.
  Image image = Filled({-4, 9, 300, 70}, 16, 4, kind);
  const std::vector<uint8_t> original = Pixels(image.get());
  using Step = VelmErrorStatus (*)(__VelmImage*, VelmImageDataSourceType, __VelmImage**);
  const std::vector<std::vector<Step>> cycles = {{VelmImageRotate90CW, VelmImageRotate90CW, VelmImageRotate90CW, VelmImageRotate90CW},
                                                 {VelmImageRotate90CW, VelmImageRotate90CCW},
                                                 {VelmImageRotate180, VelmImageRotate180},
                                                 {VelmImageFlipHorizontal, VelmImageFlipHorizontal}};
  for (const auto& cycle : cycles) {
    for (VelmImageDataSourceType target : {kVelmImageDataSourceMemory, kVelmImageDataSourceFile, kVelmImageDataSourceMemMap}) {
      Image current = image;
      for (Step step : cycle) current = Take(0, [&](__VelmImage** out) { return step(current.get(), target, out); });
      EXPECT_EQ(current->dataSourceType, target);
      EXPECT_TRUE(VelmRectEqual(current->bounds, image->bounds));
      EXPECT_TRUE(Pixels(current.get()) == original);
    }
  }
  Image flipped = Take(0, [&](__VelmImage** out) { return VelmImageFlipHorizontal(image.get(), kind, out); });
  EXPECT_EQ(PixelAt(flipped.get(), -4, 10), PixelAt(image.get(), 295, 10));
}

TEST_P(Derived, DepthConversions) {
  const VelmImageDataSourceType kind = GetParam();
  Image narrow = Make({2, 3, 4, 1}, 8, 2, kind, kVelmColorSpaceGray, 1);
  const uint8_t samples[8] = {0, 1, 2, 127, 128, 200, 254, 255};
  ASSERT_EQ(VelmImageWrite(narrow.get(), narrow->bounds, 0, -1, samples, 0), 0);
  Image wide = Take(0, [&](__VelmImage** out) { return VelmImageConvertToDepth(narrow.get(), 16, out); });
  EXPECT_EQ(wide->depth, 16);
  EXPECT_EQ(wide->transparency, 1);
  EXPECT_TRUE(VelmRectEqual(wide->bounds, {2, 3, 4, 1}));
  EXPECT_EQ(wide->dataSourceType, kVelmImageDataSourceFile);  // the process default
  const std::vector<uint8_t> w = Pixels(wide.get());
  uint16_t first[8];
  memcpy(first, w.data(), 16);
  EXPECT_EQ(first[1], 257);
  EXPECT_EQ(first[7], 65535);
  Image back = Take(0, [&](__VelmImage** out) { return VelmImageConvertToDepth(wide.get(), 8, out); });
  EXPECT_EQ(Pixels(back.get()), std::vector<uint8_t>(samples, samples + 8));
  const uint16_t high[2] = {65535, 511};
  Image sixteen = Make({0, 0, 2, 1}, 16, 1, kind, kVelmColorSpaceGray);
  ASSERT_EQ(VelmImageWrite(sixteen.get(), sixteen->bounds, 0, -1, high, 0), 0);
  Image eight = Take(0, [&](__VelmImage** out) { return VelmImageConvertToDepth(sixteen.get(), 8, out); });
  EXPECT_EQ(Pixels(eight.get()), (std::vector<uint8_t>{255, 1}));
  Image same = Take(0, [&](__VelmImage** out) { return VelmImageConvertToDepth(sixteen.get(), 16, out); });
  EXPECT_EQ(same.get(), sixteen.get());
  LogCapture log;
  Image none = Take(1020, [&](__VelmImage** out) { return VelmImageConvertToDepth(narrow.get(), 32, out); });
  EXPECT_FALSE(none);
  EXPECT_TRUE(log.Lines().empty());

  // RGBA copies: colour converted, alpha converted or opaque.
  Image rgb = Make({0, 0, 2, 1}, 8, 3, kind);
  const uint8_t colour[6] = {1, 2, 3, 255, 128, 0};
  ASSERT_EQ(VelmImageWrite(rgb.get(), rgb->bounds, 0, -1, colour, 0), 0);
  Image rgba = Take(0, [&](__VelmImage** out) { return VelmImageConvertToDepthWithTransparency(rgb.get(), 16, out); });
  EXPECT_EQ(VelmImageGetNumPlanes(rgba.get()), 4);
  EXPECT_EQ(rgba->transparency, 1);
  uint16_t converted[8];
  memcpy(converted, Pixels(rgba.get()).data(), 16);
  EXPECT_EQ(std::vector<uint16_t>(converted, converted + 8),
            (std::vector<uint16_t>{257, 514, 771, 65535, 65535, 32896, 0, 65535}));
  Image again = Take(0, [&](__VelmImage** out) { return VelmImageConvertToDepthWithTransparency(rgba.get(), 8, out); });
  EXPECT_EQ(Pixels(again.get()), (std::vector<uint8_t>{1, 2, 3, 255, 255, 128, 0, 255}));
  Image itself = Take(0, [&](__VelmImage** out) { return VelmImageConvertToDepthWithTransparency(again.get(), 8, out); });
  EXPECT_EQ(itself.get(), again.get());
  Image refused = Take(1020, [&](__VelmImage** out) { return VelmImageConvertToDepthWithTransparency(narrow.get(), 16, out); });
  EXPECT_FALSE(refused);
  Image thirtyTwo = Take(1020, [&](__VelmImage** out) { return VelmImageConvertToDepthWithTransparency(rgb.get(), 32, out); });
  EXPECT_TRUE(log.Lines().empty());
}

TEST_P(Derived, MipsAreEachOneBlitOfTheSource) {
  const VelmImageDataSourceType kind = GetParam();
  Image image = Filled({30, 40, 1000, 600}, 8, 3, kind);
  CFArrayRef made = nullptr;
  const VelmErrorStatus err = VelmImageCreateMips(image.get(), &made);
  auto mips = CFRef<CFArrayRef>::Adopt(made);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(CFArrayGetCount(mips), 11);
  EXPECT_EQ(CFArrayGetValueAtIndex(mips, 0), image.get());
  const int sizes[][2] = {{1000, 600}, {500, 300}, {250, 150}, {125, 75}, {63, 38}, {31, 19},
                          {16, 9},     {8, 5},     {4, 2},     {2, 1},    {1, 1}};
  for (CFIndex level = 1; level < 11; ++level) {
    SCOPED_TRACE(level);
    auto* mip = static_cast<CImageRec*>(const_cast<void*>(CFArrayGetValueAtIndex(mips, level)));
    EXPECT_EQ(mip->RefCount(), 1);
    EXPECT_TRUE(VelmRectEqual(mip->bounds, {0, 0, sizes[level][0], sizes[level][1]}));
    EXPECT_EQ(mip->dataSourceType, kind);
    Image direct = Make({0, 0, sizes[level][0], sizes[level][1]}, 8, 3, kind);
    ASSERT_EQ(VelmImageBlit(image.get(), image->bounds, direct.get(), direct->bounds, kVelmBlitModeBilinear), 0);
    EXPECT_TRUE(Pixels(mip) == Pixels(direct.get()));
  }
  mips = nullptr;
  EXPECT_EQ(image->RefCount(), 1);
  Image one = Take(0, [&](__VelmImage** out) { return VelmImageCreateOneMip(image.get(), 12, out); });
  EXPECT_TRUE(VelmRectEqual(one->bounds, {0, 0, 1, 1}));
}

TEST_P(Derived, ScaledImages) {
  const VelmImageDataSourceType kind = GetParam();
  Image image = Filled({0, 0, 100, 80}, 8, 3, kind);
  Image same = Take(0, [&](__VelmImage** out) { return VelmImageCreateScaledImage(image.get(), out, 0.995f); });
  EXPECT_EQ(same.get(), image.get());
  EXPECT_EQ(image->RefCount(), 2);
  same = Image();
  Image half = Take(0, [&](__VelmImage** out) { return VelmImageCreateScaledImage(image.get(), out, 0.5f); });
  EXPECT_TRUE(VelmRectEqual(half->bounds, {0, 0, 50, 40}));
  Image direct = Make({0, 0, 50, 40}, 8, 3, kind);
  ASSERT_EQ(VelmImageBlit(image.get(), image->bounds, direct.get(), direct->bounds, kVelmBlitModeBilinear), 0);
  EXPECT_EQ(Pixels(half.get()), Pixels(direct.get()));
  Image bounded = Take(0, [&](__VelmImage** out) { return VelmImageCreateScaledImageToBounds(image.get(), {0, 0, 50, 40}, kVelmBlitModeBilinear, out); });
  EXPECT_EQ(Pixels(bounded.get()), Pixels(direct.get()));
  LogCapture log;
  Image refused = Take(1006, [&](__VelmImage** out) { return VelmImageCreateScaledImageToBounds(image.get(), {1, 0, 50, 40}, kVelmBlitModeBilinear, out); });
  EXPECT_FALSE(refused);
  EXPECT_NE(log.All().find("Event (1006)"), std::string::npos);
}

TEST_P(Derived, GammaCurvesOfSixteenBitImages) {
  const VelmImageDataSourceType kind = GetParam();
  Image image = Filled({0, 0, 64, 8}, 16, 4, kind, 1);
  const std::vector<uint8_t> before = Pixels(image.get());
  ASSERT_EQ(VelmImageApplyGamma(image.get(), kVelmGammaEncodeSRGB), 0);
  EXPECT_NE(Pixels(image.get()), before);
  ASSERT_EQ(VelmImageApplyGamma(image.get(), kVelmGammaEncodeSRGBInverse), 0);
  const std::vector<uint8_t> after = Pixels(image.get());
  for (size_t i = 0; i < before.size(); i += 2) {
    uint16_t a, b;
    memcpy(&a, &before[i], 2);
    memcpy(&b, &after[i], 2);
    if ((i / 2) % 4 == 3) {
      EXPECT_EQ(a, b);  // the alpha plane is left alone
    } else {
      EXPECT_LE(std::abs(a - b), 8) << i;
    }
  }
  // One sample against the curve itself.
  const uint16_t mid[4] = {32768, 0, 65535, 100};
  ASSERT_EQ(VelmImageWrite(image.get(), {0, 0, 1, 1}, 0, -1, mid, 0), 0);
  ASSERT_EQ(VelmImageApplyGamma(image.get(), kVelmGammaEncode22), 0);
  uint16_t got[4];
  ASSERT_EQ(VelmImageRead2(image.get(), {0, 0, 1, 1}, 0, -1, got, 0, 0), 0);
  EXPECT_EQ(got[0], static_cast<uint16_t>(std::trunc(std::pow(32768 / 65535.0f, 1 / 2.2f) * 65535.0f)));
  EXPECT_EQ(got[1], 0);
  EXPECT_EQ(got[2], 65535);
  EXPECT_EQ(got[3], 100);

  LogCapture log;
  Image eight = Make({0, 0, 2, 2}, 8, 3, kind);
  EXPECT_EQ(VelmImageApplyGamma(eight.get(), 0), 1006);
  EXPECT_EQ(VelmImageApplyGamma(image.get(), 4), 1006);
  EXPECT_EQ(VelmImageApplyGamma(nullptr, 0), 1006);
  EXPECT_EQ(log.Lines().size(), 5u);  // each found and trailed by the interface; the null once
  // Fewer than three colour planes: those there are.
  Image grayAlpha = Make({0, 0, 1, 1}, 16, 2, kind, kVelmColorSpaceGray, 1);
  const uint16_t ga[2] = {32768, 32768};
  ASSERT_EQ(VelmImageWrite(grayAlpha.get(), grayAlpha->bounds, 0, -1, ga, 0), 0);
  ASSERT_EQ(VelmImageApplyGamma(grayAlpha.get(), kVelmGammaEncode22Inverse), 0);
  ASSERT_EQ(VelmImageRead2(grayAlpha.get(), grayAlpha->bounds, 0, -1, got, 0, 0), 0);
  EXPECT_EQ(got[0], static_cast<uint16_t>(std::trunc(std::pow(32768 / 65535.0f, 2.2f) * 65535.0f)));
  EXPECT_EQ(got[1], 32768);
}

TEST(DrevUtils, EachGammaKindFollowsItsCurve) {
  // The curves, written out: single precision for kinds 0 and 1, double for the sRGB pair.
  const auto curve = [](int kind, float x) -> float {
    switch (kind) {
      case 0: return std::pow(x, 1.0f / 2.2f);
      case 1: return std::pow(x, 2.2f);
      case 2: return static_cast<float>(x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(double(x), 1 / 2.4) - 0.055);
      default: return static_cast<float>(x <= 12.92 * 0.0031308 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
    }
  };
  const uint16_t samples[] = {0, 1, 100, 203, 204, 2651, 2652, 20000, 32768, 50000, 65534, 65535};
  const int count = static_cast<int>(std::size(samples));
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    Image image = Make({0, 0, count, 1}, 16, 3, kVelmImageDataSourceMemory);
    std::vector<uint16_t> pixels;
    for (uint16_t v : samples) pixels.insert(pixels.end(), {v, v, v});
    ASSERT_EQ(VelmImageWrite(image.get(), image->bounds, 0, -1, pixels.data(), 0), 0);
    ASSERT_EQ(VelmImageApplyGamma(image.get(), kind), 0);
    std::vector<uint16_t> back(pixels.size());
    ASSERT_EQ(VelmImageRead2(image.get(), image->bounds, 0, -1, back.data(), 0, 0), 0);
    for (int i = 0; i < count; ++i) {
      const float mapped = curve(kind, samples[i] / 65535.0f) * 65535.0f;
      const uint16_t expected = static_cast<uint16_t>(std::min(65535.0f, std::trunc(mapped)));
      for (int p = 0; p < 3; ++p) EXPECT_EQ(back[3 * i + p], expected) << samples[i];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, Derived,
                         testing::Values(kVelmImageDataSourceMemory, kVelmImageDataSourceFile,
                                         kVelmImageDataSourceMemMap),
                         [](const testing::TestParamInfo<VelmImageDataSourceType>& info) {
                           return std::string(info.param == kVelmImageDataSourceFile ? "Tiled"
                                                                                     : VelmStoreTest::StoreName(info.param));
                         });

// ---------------------------------------------------------------- the rest

struct SharpenCall {
  __VelmImage* image;
  void* settings;
  bool flag;
  __VelmImage** out;
  int extra;
  double more;
} gSharpen;

VelmErrorStatus RecordSharpen(__VelmImage* image, void* settings, bool flag, __VelmImage** out, va_list more) {
  gSharpen = {image, settings, flag, out, va_arg(more, int), va_arg(more, double)};
  return 1234;
}

TEST(DrevUtils, TheSharpenHookReceivesEveryArgument) {
  Image image = Make({0, 0, 2, 2}, 8, 1, kVelmImageDataSourceMemory);
  __VelmImage* out = nullptr;
  int settings = 0;
  ASSERT_EQ(VelmImageCreateSharpendImage(image.get(), &settings, true, &out, 5, 2.5), 0);
  EXPECT_EQ(out, image.get());  // no hook: the image itself
  VelmImageRelease(out);
  VelmImageSetSharpenPixelsCB(RecordSharpen);
  LogCapture log;
  EXPECT_EQ(VelmImageCreateSharpendImage(image.get(), &settings, true, &out, 42, 0.75), 1234);
  VelmImageSetSharpenPixelsCB(nullptr);
  EXPECT_EQ(gSharpen.image, image.get());
  EXPECT_EQ(gSharpen.settings, &settings);
  EXPECT_TRUE(gSharpen.flag);
  EXPECT_EQ(gSharpen.out, &out);
  EXPECT_EQ(gSharpen.extra, 42);
  EXPECT_EQ(gSharpen.more, 0.75);
  EXPECT_NE(log.All().find("Event (1234)"), std::string::npos);
  EXPECT_EQ(VelmImageCreateSharpendImage(nullptr, &settings, true, &out), 1026);
  EXPECT_EQ(image->RefCount(), 1);
}

TEST(DrevUtils, ScaledRectanglesEqualityAndAspect) {
  const struct {
    _VelmRect rect;
    float scale;
    _VelmRect expected;
  } cases[] = {{{0, 0, 100, 100}, 0.995f, {0, 0, 100, 100}}, {{0, 0, 100, 100}, 0.5f, {0, 0, 50, 50}},
               {{10, 10, 100, 100}, 0.5f, {5, 5, 50, 50}},   {{0, 0, 1, 1}, 0.1f, {0, 0, 1, 1}},
               {{0, 0, 3, 3}, 0.1f, {0, 0, 1, 1}},           {{-7, 3, 10, 4}, 2.0f, {-14, 6, 20, 8}}};
  for (const auto& c : cases) EXPECT_TRUE(VelmRectEqual(VelmImageCreateScaledR(c.rect, c.scale), c.expected));

  Image a = Make({0, 0, 4, 3}, 8, 3, kVelmImageDataSourceMemory);
  Image b = Make({0, 0, 4, 3}, 8, 3, kVelmImageDataSourceFile);
  Image c = Make({0, 0, 4, 3}, 8, 4, kVelmImageDataSourceMemory);
  Image d = Make({1, 0, 4, 3}, 8, 3, kVelmImageDataSourceMemory);
  ASSERT_EQ(VelmImageFill(a.get(), 1), 0);
  EXPECT_TRUE(VelmImageEqual2(a.get(), b.get()));  // pixels are not compared
  EXPECT_FALSE(VelmImageEqual2(a.get(), c.get()));
  EXPECT_FALSE(VelmImageEqual2(a.get(), d.get()));
  LogCapture log;
  EXPECT_FALSE(VelmImageEqual2(a.get(), nullptr));
  EXPECT_EQ(log.Lines().size(), 1u);  // the null handle's depth already differs

  int w = 30, h = 20;
  EXPECT_TRUE(VelmImageCorrectApsectRatio(a.get(), &w, &h));  // both wide
  EXPECT_EQ(w, 30);
  Image tall = Make({0, 0, 3, 4}, 8, 3, kVelmImageDataSourceMemory);
  EXPECT_FALSE(VelmImageCorrectApsectRatio(tall.get(), &w, &h));
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 30);
  EXPECT_TRUE(VelmImageCorrectApsectRatio(nullptr, &w, &h));
}

TEST(DrevUtils, NullArgumentsOfDerivedImages) {
  Image image = Make({0, 0, 2, 2}, 8, 3, kVelmImageDataSourceMemory);
  __VelmImage* im = image.get();
  __VelmImage* out = nullptr;
  CFArrayRef array = nullptr;
  const std::vector<NullCase> cases = {
      {"sub image", [&] { return VelmImageCreateSubImageFromImage(nullptr, {0, 0, 1, 1}, &out); }, 1005, "Event (1005)"},
      {"sub image out", [&] { return VelmImageCreateSubImageFromImage(im, {0, 0, 1, 1}, nullptr); }, 1005, "Event (1005)"},
      {"memory copy", [&] { return VelmImageCreateMemImageFromImage(nullptr, &out); }, 1005, "Event (1005)"},
      {"tiled copy", [&] { return VelmImageCreatFileImageFromImage(im, nullptr); }, 1005, "Event (1005)"},
      {"mask", [&] { return VelmImageCreateMaskImageFromImage(nullptr, &out); }, 1005, "Event (1005)"},
      {"RGB mask", [&] { return VelmImageCreateRGBMaskImage(nullptr, &out); }, 1005, "Event (1005)"},
      {"remove transparency", [&] { return VelmImageCreateCopyRemoveTransparency(nullptr, &out); }, 1026, "Event (1026)"},
      {"scaled", [&] { return VelmImageCreateScaledImage(nullptr, &out, 0.5f); }, 1005, "Event (1005)"},
      {"scaled 2", [&] { return VelmImageCreateScaledImage2(im, 1, kVelmBlitModeBilinear, nullptr, 0.5f); }, 1005, "Event (1005)"},
      {"scaled to bounds", [&] { return VelmImageCreateScaledImageToBounds(nullptr, {0, 0, 1, 1}, kVelmBlitModeBilinear, &out); }, 1005, "Event (1005)"},
      {"rotated", [&] { return VelmImageCreateRotatedImage(nullptr, 2, &out); }, 1026, "Event (1026)"},
      {"rotated out", [&] { return VelmImageCreateRotatedImage(im, 2, nullptr); }, 1026, "Event (1026)"},
      {"clockwise", [&] { return VelmImageRotate90CW(nullptr, kVelmImageDataSourceMemory, &out); }, 1005, "Event (1005)"},
      {"anticlockwise", [&] { return VelmImageRotate90CCW(im, kVelmImageDataSourceMemory, nullptr); }, 1005, "Event (1005)"},
      {"half turn", [&] { return VelmImageRotate180(nullptr, kVelmImageDataSourceMemory, &out); }, 1005, "Event (1005)"},
      {"flip", [&] { return VelmImageFlipHorizontal(nullptr, kVelmImageDataSourceMemory, &out); }, 1005, "Event (1005)"},
      {"depth", [&] { return VelmImageConvertToDepth(nullptr, 16, &out); }, 1005, "Event (1005)"},
      {"depth with transparency", [&] { return VelmImageConvertToDepthWithTransparency(im, 16, nullptr); }, 1005, "Event (1005)"},
      {"mips", [&] { return VelmImageCreateMips(nullptr, &array); }, 1005, "Event (1005)"},
      {"mips out", [&] { return VelmImageCreateMips(im, nullptr); }, 1005, "Event (1005)"},
      {"one mip", [&] { return VelmImageCreateOneMip(nullptr, 1, &out); }, 1005, "Event (1005)"},
      {"sharpen out", [&] { return VelmImageCreateSharpendImage(im, nullptr, false, nullptr); }, 1005, "Event (1005)"},
  };
  ExpectNullCases(cases);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(im->RefCount(), 1);
}

}  // namespace
}  // namespace drev_utils_tests
