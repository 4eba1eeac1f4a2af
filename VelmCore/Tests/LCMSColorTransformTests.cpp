// Colour transforms of images and colours against transforms the tests make themselves with
// Little CMS (same profiles, formats, mapped intent, black-point compensation): the row and
// banded image transforms byte for byte over formats, thread counts, band splits, stores
// and in-place conversion; single colours and soft proofs; progress and cancel; the
// failure table; conversions and blits between two records in opposite directions at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ColorTransformTestSupport.h"
#include "ImageStoreTestSupport.h"
#include "TestImageRec.h"
#include "LogCapture.h"
#include "VelmCore/VelmColorProfile.h"
#include "VelmCore/VelmProgress.h"

namespace {

using namespace ColorTransformTest;
using namespace VelmStoreTest;

using LCMSColorTransformTest = ProfilesTest;

struct Format {
  const char* name;
  VelmColorSpaceType space;
  int planes;
  int alpha;
  cmsUInt32Number format8, format16;
};

const Format kGray{"gray", kVelmColorSpaceGray, 1, 0, TYPE_GRAY_8, TYPE_GRAY_16};
const Format kGrayA{"gray+alpha", kVelmColorSpaceGray, 2, 1, TYPE_GRAYA_8, TYPE_GRAYA_16};
const Format kRGB{"RGB", kVelmColorSpaceRGB, 3, 0, TYPE_RGB_8, TYPE_RGB_16};
const Format kRGBA{"RGBA", kVelmColorSpaceRGB, 4, 1, TYPE_RGBA_8, TYPE_RGBA_16};
const Format kCMYK{"CMYK", kVelmColorSpaceCMYK, 4, 0, TYPE_CMYK_8, TYPE_CMYK_16};

// Each conversion runs at 8 and 16 bits and at three heights, over five thread counts and both
// store kinds. Every result must equal, byte for byte, one transform made directly with Little CMS
// from the same profiles, formats, mapped intent and flags.
TEST_F(LCMSColorTransformTest, ImageTransformsEqualLittleCMS) {
  // The intent is given as the product's number (1 or 2). Only the reference transform maps it
  // through intentToLCMSIntent, so both sides must agree on that mapping.
  const struct {
    Format from, to;
    IImageColorProfile *source, *target;
    VelmColorProfileRenderIntent intent;
  } conversions[] = {
      {kGray, kGray, gray22.get(), gray18.get(), 1},   {kGrayA, kGrayA, gray22.get(), gray18.get(), 2},
      {kRGB, kRGB, srgb.get(), display.get(), 2},      {kRGBA, kRGBA, srgb.get(), display.get(), 1},
      {kRGB, kRGBA, srgb.get(), display.get(), 2},     {kCMYK, kRGB, cmyk.get(), srgb.get(), 2},
      {kRGB, kCMYK, srgb.get(), cmyk.get(), 1},
  };
  // Heights around 1000 give row counts that the thread counts divide differently. For example,
  // 1000 rows divide by 8 evenly, while 999 and 1001 leave 7 and 1 rows over.
  const int width = 5;
  int checked = 0;
  for (const auto& c : conversions) {
    for (int depth : {8, 16}) {
      // The depth picks the 8- or 16-bit Little CMS format code of each layout. It also sets the
      // bytes per sample (1 or 2) used by every index below.
      const cmsUInt32Number inFormat = depth == 8 ? c.from.format8 : c.from.format16;
      const cmsUInt32Number outFormat = depth == 8 ? c.to.format8 : c.to.format16;
      const int bytes = depth / 8;
      for (int height : {999, 1000, 1001}) {
        // The source pattern is seeded with the height, so each height converts different pixels.
        // The destination is pre-filled with a second pattern (seed 77), so bytes the conversion
        // should leave alone can be told from converted ones.
        const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(width * height * c.from.planes * bytes), height);
        const std::vector<uint8_t> other = Pattern(static_cast<size_t>(width * height * c.to.planes * bytes), 77);
        std::vector<uint8_t> want = other;
        {
          // The destination keeps what the transform does not write (its own alpha).
          const size_t n = static_cast<size_t>(width) * height;
          // The reference writes into a copy of the pre-filled destination, so samples it does not
          // produce keep the destination's old bytes.
          std::vector<uint8_t> direct(want);
          cmsHTRANSFORM t = cmsCreateTransform(c.source->GetNativeProfileRef(), inFormat, c.target->GetNativeProfileRef(),
                                               outFormat, LCMSColorProfile::intentToLCMSIntent(c.intent), 0x2000);
          ASSERT_NE(t, nullptr) << c.from.name << "->" << c.to.name;
          cmsDoTransform(t, pixels.data(), direct.data(), static_cast<cmsUInt32Number>(n));
          cmsDeleteTransform(t);
          want = direct;
          // When both layouts carry alpha, the expected alpha is the source's. (i + 1) * planes *
          // bytes - bytes is the offset of a pixel's last sample; for 16-bit RGBA pixel 0 that is
          // 1 * 4 * 2 - 2 = 6, bytes 6 and 7. For RGB to RGBA the source has no alpha, so the
          // destination's own alpha stays.
          if (c.from.alpha && c.to.alpha) {
            for (size_t i = 0; i < n; ++i)
              std::memcpy(&want[(i + 1) * c.to.planes * bytes - bytes], &pixels[(i + 1) * c.from.planes * bytes - bytes],
                          bytes);
          }
        }
        for (int threads : {1, 2, 3, 8, 12}) {
          for (VelmImageDataSourceType kind : {kVelmImageDataSourceMemory, kVelmImageDataSourceFile}) {
            // Each run gets fresh stores, so nothing from an earlier thread count or store kind
            // can leak into the comparison.
            Image src = MakeStore(kind, {0, 0, width, height}, depth, c.from.planes, c.from.space, c.from.alpha);
            Image dst = MakeStore(kind, {0, 0, width, height}, depth, c.to.planes, c.to.space, c.to.alpha);
            ASSERT_EQ(WriteAll(src.get(), pixels), 0);
            ASSERT_EQ(WriteAll(dst.get(), other), 0);
            ASSERT_EQ(c.source->ConvertProfile(c.target, src.get(), dst.get(), {0, 0, width, height}, threads, c.intent), 0);
            ASSERT_EQ(ReadAll(dst.get()), want) << c.from.name << "->" << c.to.name << " depth " << depth << " height "
                                                << height << " threads " << threads << " " << StoreName(kind);
            ++checked;
            // In place.
            if (c.from.planes == c.to.planes && c.from.space == c.to.space && kind == kVelmImageDataSourceMemory) {
              ASSERT_EQ(c.source->ConvertProfile(c.target, src.get(), src.get(), {0, 0, width, height}, threads, c.intent), 0);
              ASSERT_EQ(ReadAll(src.get()), want) << "in place " << c.from.name << " threads " << threads;
            }
          }
        }
      }
    }
  }
  // 7 conversions × 2 depths × 3 heights × 5 thread counts × 2 store kinds = 420 checks. The
  // in-place checks are not counted.
  EXPECT_EQ(checked, 7 * 2 * 3 * 5 * 2);
}

// The alpha sample travels with the transform on every path (memory rows, tiles of the
// same grid, tiles in place, row buffers between unlike stores or grids), between 8 and
// 16 bits both ways; the colours equal a direct transform, and pixels outside the
// rectangle stay as they were.
TEST_F(LCMSColorTransformTest, AlphaTravelsExactlyOnEveryPath) {
  const int width = 150, height = 1010;
  // The rectangle covers x 3 to 142 and y 5 to 1007 of a 150 × 1010 image. This leaves untouched
  // columns and rows on every side.
  const _VelmRect rect{3, 5, 140, 1003};  // across tile edges, rows cut at both ends
  const VelmColorProfileRenderIntent kRelative = kVelmColorProfileRenderIntentRelativeColorimetric;
  // There is a memory store and tiled file records on two grids, 64 and 512. The paths from 64 to
  // 512 and between memory and tiles therefore cannot copy whole tiles.
  enum Kind { kMemory, kTiled64, kTiled512 };
  // An Initialize that returns nonzero yields an empty Image. The caller catches this with
  // ASSERT_TRUE(src && dst).
  const auto make = [&](Kind kind, int depth) {
    if (kind == kMemory) return MakeStore(kVelmImageDataSourceMemory, {0, 0, width, height}, depth, 4, kVelmColorSpaceRGB, 1);
    auto* tiled = new CImageRecFile(kind == kTiled64 ? 64 : 512);
    Image image = Image::Adopt(tiled);
    if (tiled->Initialize({0, 0, width, height}, depth, 4, kVelmColorSpaceRGB, 1, kVelmImageDataSourceFile, true))
      return Image();
    return image;
  };
  const struct {
    Kind from, to;
    bool inPlace;
  } paths[] = {{kMemory, kMemory, false}, {kMemory, kMemory, true},   {kTiled64, kTiled64, false},
               {kTiled64, kTiled64, true}, {kTiled64, kTiled512, false}, {kMemory, kTiled64, false},
               {kTiled64, kMemory, false}};
  int checked = 0;
  // All four depth pairs are covered: same depth both ways, and widening and narrowing.
  for (const auto& [fromDepth, toDepth] : {std::pair{8, 8}, std::pair{16, 16}, std::pair{8, 16}, std::pair{16, 8}}) {
    const int inBytes = fromDepth / 8, outBytes = toDepth / 8;
    const size_t count = static_cast<size_t>(width) * height;
    const std::vector<uint8_t> pixels = Pattern(count * 4 * inBytes, fromDepth + toDepth);
    const std::vector<uint8_t> other = Pattern(count * 4 * outBytes, 91);
    // Colours of a transform without alpha copying; alpha converted as the samples are.
    const std::vector<uint8_t> direct =
        Direct(srgb->GetNativeProfileRef(), inBytes == 1 ? TYPE_RGBA_8 : TYPE_RGBA_16, display->GetNativeProfileRef(),
               outBytes == 1 ? TYPE_RGBA_8 : TYPE_RGBA_16, LCMSColorProfile::intentToLCMSIntent(kRelative), pixels,
               count, 4 * outBytes);
    // Both buffers are sized count * 4 * outBytes, so their indexes agree pixel for pixel.
    ASSERT_EQ(direct.size(), other.size());
    std::vector<uint8_t> want = other;
    // Inside the rectangle, only the three colour samples come from the direct transform. Alpha is
    // the source's, rescaled: 8 to 16 bits multiplies by 257 (200 → 51400); 16 to 8 rounds, (51400
    // + 128) / 257 = 200. Outside, the pre-filled destination pattern is expected to remain.
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      for (int x = rect.x; x < rect.x + rect.width; ++x) {
        const size_t i = static_cast<size_t>(y) * width + x;
        std::memcpy(&want[i * 4 * outBytes], &direct[i * 4 * outBytes], 3 * outBytes);
        uint16_t alpha = 0;
        std::memcpy(&alpha, &pixels[i * 4 * inBytes + 3 * inBytes], inBytes);
        if (inBytes == 1 && outBytes == 2) alpha = static_cast<uint16_t>(alpha * 257);
        if (inBytes == 2 && outBytes == 1) alpha = static_cast<uint16_t>((alpha + 128) / 257);
        std::memcpy(&want[i * 4 * outBytes + 3 * outBytes], &alpha, outBytes);
      }
    }
    for (const auto& path : paths) {
      // In place needs one buffer of one depth, so the mixed-depth pairs skip those two paths.
      if (path.inPlace && fromDepth != toDepth) continue;
      for (int threads : {1, 8}) {
        Image src = make(path.from, fromDepth);
        // In place, dst is the same record as src.
        Image dst = path.inPlace ? src : make(path.to, toDepth);
        ASSERT_TRUE(src && dst);
        // The destination is written before the source. In place they are one record, so the
        // second write leaves the source pixels in it.
        ASSERT_EQ(WriteAll(dst.get(), other), 0);
        ASSERT_EQ(WriteAll(src.get(), pixels), 0);
        // In place the outside keeps the source's own pixels.
        std::vector<uint8_t> expected = want;
        // In place, the pixels outside the rectangle are the source's own. Depths are equal here,
        // so 4 * outBytes equals 4 * inBytes.
        if (path.inPlace) {
          for (size_t i = 0; i < count; ++i) {
            const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
            const bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            if (!inside) std::memcpy(&expected[i * 4 * outBytes], &pixels[i * 4 * inBytes], 4 * outBytes);
          }
        }
        ASSERT_EQ(srgb->ConvertProfile(display.get(), src.get(), dst.get(), rect, threads, kRelative), 0);
        ASSERT_EQ(ReadAll(dst.get()), expected) << fromDepth << "->" << toDepth << " from " << path.from << " to "
                                                << path.to << (path.inPlace ? " in place" : "") << " threads "
                                                << threads;
        ++checked;
      }
    }
  }
  // Same-depth pairs run all 7 paths and mixed-depth pairs run 5, each at 2 thread counts: (2 × 7
  // + 2 × 5) × 2 = 48.
  EXPECT_EQ(checked, (2 * 7 + 2 * 5) * 2);
}

// The expected result is a relative-colorimetric transform from sRGB to the display profile, with
// each pixel's alpha put back from the source.
TEST_F(LCMSColorTransformTest, ApplyToImageConvertsToTheDisplayInPlace) {
  const int width = 4, height = 1100;
  const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(width * height * 4), 5);
  std::vector<uint8_t> want = Direct(srgb->GetNativeProfileRef(), TYPE_RGBA_8, display->GetNativeProfileRef(),
                                     TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, pixels, width * height, 4);
  // Alpha is every fourth byte, starting at index 3.
  for (size_t i = 3; i < want.size(); i += 4) want[i] = pixels[i];
  for (int threads : {1, 8}) {
    Image image = MakeStore(kVelmImageDataSourceMemory, {0, 0, width, height}, 8, 4, kVelmColorSpaceRGB, 1);
    ASSERT_EQ(WriteAll(image.get(), pixels), 0);
    ASSERT_EQ(VelmColorProfileApplyToImage3(srgb.get(), image.get(), threads, nullptr), 0);
    EXPECT_EQ(ReadAll(image.get()), want) << threads;
  }
  // A rectangle into another image.
  Image src = MakeStore(kVelmImageDataSourceMemory, {0, 0, width, height}, 8, 4, kVelmColorSpaceRGB, 1);
  Image dst = MakeStore(kVelmImageDataSourceMemory, {0, 0, width, height}, 8, 4, kVelmColorSpaceRGB, 1);
  ASSERT_EQ(WriteAll(src.get(), pixels), 0);
  ASSERT_EQ(WriteAll(dst.get(), pixels), 0);
  // The rectangle {1, 2, 2, 3} covers x 1 to 2 and y 2 to 4. The destination starts equal to the
  // source, so outside it every pixel must still equal pixels, and inside it must equal want.
  ASSERT_EQ(VelmColorProfileApplyToImageRect(srgb.get(), src.get(), dst.get(), {1, 2, 2, 3}), 0);
  const std::vector<uint8_t> after = ReadAll(dst.get());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= 1 && x < 3 && y >= 2 && y < 5;
      const size_t at = static_cast<size_t>(y * width + x) * 4;
      ASSERT_EQ(std::vector<uint8_t>(after.begin() + at, after.begin() + at + 4),
                std::vector<uint8_t>((inside ? want : pixels).begin() + at, (inside ? want : pixels).begin() + at + 4))
          << x << "," << y;
    }
}

TEST_F(LCMSColorTransformTest, SameStandardProfilesCopyOnlyTheRectangle) {
  // A second sRGB standard profile object, distinct from the fixture's own. Converting between the
  // two is expected to copy samples unchanged.
  auto other = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateStandard(kVelmColorProfileStandardSRGB));
  // 6 × 5 pixels × 3 samples = 90 bytes, the size of the patterns below.
  Image src = MakeStore(kVelmImageDataSourceMemory, {0, 0, 6, 5}, 8, 3);
  Image dst = MakeStore(kVelmImageDataSourceMemory, {0, 0, 6, 5}, 8, 3);
  const std::vector<uint8_t> a = Pattern(90, 1), b = Pattern(90, 2);
  ASSERT_EQ(WriteAll(src.get(), a), 0);
  ASSERT_EQ(WriteAll(dst.get(), b), 0);
  // The rectangle {2, 1, 3, 2} covers x 2 to 4 and y 1 to 2: those 6 pixels take a's bytes, and
  // the other 24 keep b's.
  ASSERT_EQ(VelmColorProfileConvertProfile(srgb.get(), other.get(), src.get(), dst.get(), {2, 1, 3, 2}, 2), 0);
  const std::vector<uint8_t> after = ReadAll(dst.get());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      for (int s = 0; s < 3; ++s) ASSERT_EQ(after[(y * 6 + x) * 3 + s], (inside ? a : b)[(y * 6 + x) * 3 + s]);
    }
  // Converting the whole image in place between the two leaves it exactly as written.
  ASSERT_EQ(VelmColorProfileConvertProfile(srgb.get(), other.get(), src.get(), src.get(), {0, 0, 6, 5}, 2), 0);
  EXPECT_EQ(ReadAll(src.get()), a);
}

// These globals are written by the callback and reset before the conversion that uses it.
int gProgressCalls = 0;
std::vector<int> gProgressValues;
// The callback records the stage value at each call. It returns 1007 once the value reaches 64,
// and 0 before that. The test expects that nonzero status to stop the conversion and come back as
// its result.
int CancelAt64(__VelmProgress* progress, VelmProgressCmdType) {
  ++gProgressCalls;
  gProgressValues.push_back(VelmProgressGetStageValue(progress));
  return VelmProgressGetStageValue(progress) >= 64 ? 1007 : 0;
}

// 100 rows of 3 RGB pixels. Progress is reported at rows 0, 32 and 64, and the third report
// cancels.
TEST_F(LCMSColorTransformTest, ProgressEvery32RowsAndCancel) {
  const int width = 3, height = 100;
  const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(width * height * 3), 6);
  const std::vector<uint8_t> want = Direct(srgb->GetNativeProfileRef(), TYPE_RGB_8, display->GetNativeProfileRef(),
                                           TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, pixels, width * height, 3);
  Image image = MakeStore(kVelmImageDataSourceMemory, {0, 0, width, height}, 8, 3);
  ASSERT_EQ(WriteAll(image.get(), pixels), 0);
  gProgressCalls = 0;
  gProgressValues.clear();
  __VelmProgress* progress = VelmProgressCreate();
  VelmProgressSetCB(progress, CancelAt64, nullptr);
  LogCapture log;
  EXPECT_EQ(VelmColorProfileApplyToImage2(srgb.get(), image.get(), progress), 1007);
  VelmProgressRelease(progress);
  EXPECT_EQ(gProgressValues, (std::vector<int>{0, 32, 64}));
  // The cancel status must not appear in the captured log.
  EXPECT_EQ(log.All().find("1007"), std::string::npos) << log.All();
  // Rows 0 to 63 were converted, the rest not.
  const std::vector<uint8_t> after = ReadAll(image.get());
  // 64 rows × 3 pixels × 3 bytes = 576 bytes were converted. The bytes after that are still the
  // source pattern.
  const size_t split = static_cast<size_t>(64 * width * 3);
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + split, want.begin()));
  EXPECT_TRUE(std::equal(after.begin() + split, after.end(), pixels.begin() + split));
}

TEST_F(LCMSColorTransformTest, SingleColoursAndSoftProofsEqualDirectTransforms) {
  for (VelmColorProfileRenderIntent intent : {1, 2}) {
    const cmsUInt32Number mapped = LCMSColorProfile::intentToLCMSIntent(intent);
    // Red, a mid colour and black are converted from display to sRGB in 8 bits. Each must match a
    // one-pixel direct transform.
    for (const std::vector<uint8_t>& colour : {std::vector<uint8_t>{255, 0, 0}, {12, 200, 99}, {0, 0, 0}}) {
      uint8_t r = colour[0], g = colour[1], b = colour[2];
      ASSERT_EQ(VelmColorProfileConvertColor(display.get(), srgb.get(), &r, &g, &b, intent), 0);
      EXPECT_EQ((std::vector<uint8_t>{r, g, b}), Direct(display->GetNativeProfileRef(), TYPE_RGB_8,
                                                        srgb->GetNativeProfileRef(), TYPE_RGB_8, mapped, colour, 1, 3));
    }
    // Floats are clamped: P3 green lies outside sRGB.
    _VelmVec3F green{0, 1, 0};
    ASSERT_EQ(VelmColorProfileConvertColorVelmVec3F(display.get(), srgb.get(), &green, intent), 0);
    const float in[3] = {0, 1, 0};
    float direct[3];
    // The reference float transform does not clamp. Its negative red shows that this green lies
    // outside sRGB, so the wrapped result's 0 in x proves clamping took place.
    cmsHTRANSFORM t = cmsCreateTransform(display->GetNativeProfileRef(), TYPE_RGB_FLT, srgb->GetNativeProfileRef(),
                                         TYPE_RGB_FLT, mapped, 0x2000);
    cmsDoTransform(t, in, direct, 1);
    cmsDeleteTransform(t);
    EXPECT_LT(direct[0], 0.0f);
    EXPECT_EQ(green.x, 0.0f);
    EXPECT_EQ(green.y, std::clamp(direct[1], 0.0f, 1.0f));
    EXPECT_EQ(green.z, std::clamp(direct[2], 0.0f, 1.0f));

    // Soft proofs: the chained transform and the absolute proofing transform.
    for (bool absolute : {false, true}) {
      // The null fourth argument is expected to mean the display profile is the destination, since
      // both reference transforms end there.
      _VelmVec3F colour{0.9f, 0.2f, 0.4f};
      ASSERT_EQ(VelmColorProfileConvertColorSoftProofVelmVec3F(srgb.get(), cmyk.get(), intent, nullptr, absolute, &colour), 0);
      cmsHTRANSFORM proof;
      if (absolute) {
        // Both proofs expect the wrapper to build these exact transforms: the comparisons below
        // are exact float equality.
        proof = cmsCreateProofingTransform(srgb->GetNativeProfileRef(), TYPE_RGB_FLT, display->GetNativeProfileRef(),
                                           TYPE_RGB_FLT, cmyk->GetNativeProfileRef(), INTENT_RELATIVE_COLORIMETRIC,
                                           INTENT_ABSOLUTE_COLORIMETRIC, 0x2000 | 0x4000);
      } else {
        // The chain runs sRGB to CMYK with the tested intent, then CMYK to CMYK to display with
        // intent 1 whatever is tested. Black-point compensation is on at every step.
        cmsHPROFILE chain[4] = {srgb->GetNativeProfileRef(), cmyk->GetNativeProfileRef(), cmyk->GetNativeProfileRef(),
                                display->GetNativeProfileRef()};
        cmsBool bpc[4] = {1, 1, 1, 1};
        cmsUInt32Number intents[4] = {mapped, mapped, 1, 1};
        // A negative argument only reads Little CMS's current adaptation state without changing
        // it. Every step of the chain then uses that state.
        const double state = cmsSetAdaptationState(-1);
        cmsFloat64Number states[4] = {state, state, state, state};
        proof = cmsCreateExtendedTransform(nullptr, 4, chain, bpc, intents, states, nullptr, 0, TYPE_RGB_FLT, TYPE_RGB_FLT, 0);
      }
      ASSERT_NE(proof, nullptr);
      const float start[3] = {0.9f, 0.2f, 0.4f};
      float out[3];
      cmsDoTransform(proof, start, out, 1);
      cmsDeleteTransform(proof);
      EXPECT_EQ(colour.x, out[0]) << absolute;
      EXPECT_EQ(colour.y, out[1]) << absolute;
      EXPECT_EQ(colour.z, out[2]) << absolute;
    }
  }
  // The same standard profile as proof leaves the colour alone.
  _VelmVec3F colour{0.3f, 0.6f, 0.9f};
  // With sRGB itself as the proof profile, x and z must come back unchanged.
  ASSERT_EQ(VelmColorProfileConvertColorSoftProofVelmVec3F(srgb.get(), cmyk.get(), 2, srgb.get(), false, &colour), 0);
  EXPECT_EQ(colour.x, 0.3f);
  EXPECT_EQ(colour.z, 0.9f);
}

TEST_F(LCMSColorTransformTest, FailureTable) {
  // An LCMSColorProfile made empty, which the cases call "without a profile".
  auto empty = CoreRef<IImageColorProfile>::Adopt(new LCMSColorProfile());
  Image rgb = MakeStore(kVelmImageDataSourceMemory, {0, 0, 4, 4}, 8, 3);
  // 32-bit samples and a two-sample RGB image are the layouts refused with 1020.
  Image floats = MakeStore(kVelmImageDataSourceMemory, {0, 0, 4, 4}, 32, 3);
  Image twoRGB = MakeStore(kVelmImageDataSourceMemory, {0, 0, 4, 4}, 8, 2, kVelmColorSpaceRGB, 0);
  uint8_t r = 1, g = 2, b = 3;
  _VelmVec3F colour{0.1f, 0.2f, 0.3f};
  // valid starts true, so reading false afterwards shows the refused transform wrote it.
  bool valid = true;
  const struct {
    const char* name;
    VelmErrorStatus status;
    std::function<VelmErrorStatus()> call;
  } cases[] = {
      {"apply without a profile", 1001, [&] { return VelmColorProfileApplyToImage(empty.get(), rgb.get()); }},
      {"apply rect without a profile", 1001,
       [&] { return VelmColorProfileApplyToImageRect(empty.get(), rgb.get(), rgb.get(), {0, 0, 4, 4}); }},
      {"soft proof that cannot be made", 1002,
       [&] { return VelmColorProfileConvertColorSoftProofVelmVec3F(srgb.get(), cmyk.get(), 2, gray22.get(), false, &colour); }},
      {"colour to a target without a profile", 1003,
       [&] { return VelmColorProfileConvertColor(srgb.get(), empty.get(), &r, &g, &b, 2); }},
      {"float colour to a target without a profile", 1003,
       [&] { return VelmColorProfileConvertColorVelmVec3F(srgb.get(), empty.get(), &colour, 2); }},
      {"null image", 1005, [&] { return VelmColorProfileApplyToImage(srgb.get(), nullptr); }},
      {"null profile", 1005, [&] { return VelmColorProfileApplyToImage(nullptr, rgb.get()); }},
      {"null component", 1005, [&] { return VelmColorProfileConvertColor(srgb.get(), display.get(), &r, nullptr, &b, 2); }},
      {"null target", 1005,
       [&] { return VelmColorProfileConvertProfile(srgb.get(), nullptr, rgb.get(), rgb.get(), {0, 0, 4, 4}, 2); }},
      {"float image", 1020,
       [&] { return VelmColorProfileConvertProfile(srgb.get(), display.get(), floats.get(), floats.get(), {0, 0, 4, 4}, 2); }},
      {"two-plane RGB image", 1020,
       [&] { return VelmColorProfileConvertProfile(srgb.get(), display.get(), twoRGB.get(), twoRGB.get(), {0, 0, 4, 4}, 2); }},
      {"convert without a profile", 1026,
       [&] { return VelmColorProfileConvertProfile(empty.get(), display.get(), rgb.get(), rgb.get(), {0, 0, 4, 4}, 2); }},
      {"convert to a target without a profile", 1067,
       [&] { return VelmColorProfileConvertProfile(srgb.get(), empty.get(), rgb.get(), rgb.get(), {0, 0, 4, 4}, 2); }},
      {"RGB image to a gray profile", 1100,
       [&] { return VelmColorProfileConvertProfile(srgb.get(), gray18.get(), rgb.get(), rgb.get(), {0, 0, 4, 4}, 2); }},
      {"RGB colour to a gray profile", 1100,
       [&] { return VelmColorProfileConvertColor(srgb.get(), gray18.get(), &r, &g, &b, 2); }},
      {"invalid transform", 1100,
       [&] { return VelmColorProfileValidColorTransform(srgb.get(), cmyk.get(), rgb.get(), nullptr, 1, &valid); }},
  };
  // Each call runs once, in table order, and must return exactly its listed status.
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.status) << c.name;
  EXPECT_FALSE(valid);
  ASSERT_EQ(VelmColorProfileValidColorTransform(srgb.get(), display.get(), rgb.get(), nullptr, 1, &valid), 0);
  EXPECT_TRUE(valid);

  // A band that fails makes the banded conversion fail with its status; counts of threads
  // of 0 or less convert on the calling thread.
  {
    // The record has no buffer, so the conversion reaches its pixels through its transfers, and
    // its writes fail with -36. Over 8 threads, the banded conversion must return that -36.
    auto failing = CoreRef<TestImageRec>::Adopt(TestImageRec::Make({0, 0, 3, 1000}, 8, 3, kVelmColorSpaceRGB, 0));
    failing->noBuffer = true;  // its pixels go through its transfers
    failing->failWrites = -36;
    EXPECT_EQ(VelmColorProfileConvertProfile2(srgb.get(), display.get(), failing.get(), failing.get(), {0, 0, 3, 1000},
                                              8, 2),
              -36);
    const std::vector<uint8_t> pixels = Pattern(3 * 1000 * 3, 8);
    const std::vector<uint8_t> want = Direct(srgb->GetNativeProfileRef(), TYPE_RGB_8, display->GetNativeProfileRef(),
                                             TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, pixels, 3000, 3);
    // Thread counts of 0 and -3 must still convert all 1000 rows, matching the direct transform.
    for (int threads : {0, -3}) {
      Image image = MakeStore(kVelmImageDataSourceMemory, {0, 0, 3, 1000}, 8, 3);
      ASSERT_EQ(WriteAll(image.get(), pixels), 0);
      ASSERT_EQ(VelmColorProfileConvertProfile2(srgb.get(), display.get(), image.get(), image.get(), {0, 0, 3, 1000},
                                                threads, 2),
                0);
      EXPECT_EQ(ReadAll(image.get()), want) << threads;
    }
    // Gray images of other plane counts are refused.
    Image gray3 = MakeStore(kVelmImageDataSourceMemory, {0, 0, 4, 4}, 8, 3, kVelmColorSpaceGray, 0);
    EXPECT_EQ(VelmColorProfileConvertProfile(gray22.get(), gray18.get(), gray3.get(), gray3.get(), {0, 0, 4, 4}, 2), 1020);
  }

  // Without a display profile (1003), or a proof profile (1006).
  CoreRef<LCMSColorProfile> saved = std::move(LCMSColorProfile::sDisplayProfile);
  EXPECT_EQ(VelmColorProfileApplyToImage(srgb.get(), rgb.get()), 1003);
  EXPECT_EQ(VelmColorProfileConvertColorSoftProofVelmVec3F(srgb.get(), cmyk.get(), 2, nullptr, false, &colour), 1006);
  LCMSColorProfile::sDisplayProfile = std::move(saved);
}

// Two threads convert between the same two tiled records in opposite directions, tile by
// tile (both records held while a pair of tiles is taken), and blit between them the same
// way round: all finish, each taking the two records in the one order of every such
// operation.
TEST_F(LCMSColorTransformTest, OppositeConversionsAndBlitsBetweenTwoTiledRecordsAlwaysFinish) {
  constexpr int kRounds = 200;
  const _VelmRect whole{0, 0, 64, 48};
  // Each record is a 64 × 48 RGBA file record on a 16-pixel grid, filled with its own pattern; the
  // seed gives x and y different contents.
  const auto make = [&](unsigned seed) {
    auto* tiled = new CImageRecFile(16);
    Image image = Image::Adopt(tiled);
    if (tiled->Initialize(whole, 8, 4, kVelmColorSpaceRGB, 1, kVelmImageDataSourceFile, true) ||
        WriteAll(tiled, Pattern(64 * 48 * 4, seed)))
      return Image();
    return image;
  };
  Image x = make(1), y = make(2);
  ASSERT_TRUE(x && y);
  // Two profiles built from bytes, with ProPhoto primaries and gamma 1.8, and Adobe primaries and
  // gamma 2.2. Each thread makes its own profile objects from them.
  const std::string from = ColorProfileTest::MakeProfileBytes("wide", ColorProfileTest::kProPhotoPrimaries, 1.8);
  const std::string to = ColorProfileTest::MakeProfileBytes("adobe", ColorProfileTest::kAdobePrimaries, 2.2);
  // Both threads share these counters.
  std::atomic<int> done{0}, failed{0};
  // The closure copies its records and rectangles, and takes the counters and profile bytes by
  // reference. Each round converts the whole of src into dst, then blits srcRect of src into
  // dstRect of dst, and counts a failure if either call is nonzero.
  const auto work = [&](CImageRec* src, CImageRec* dst, _VelmRect srcRect, _VelmRect dstRect) {
    return [&, src, dst, srcRect, dstRect] {
      // Profile objects of the thread's own: a Little CMS profile serves one thread at a time.
      const CoreRef<IImageColorProfile> source = ProfileOf(from), target = ProfileOf(to);
      for (int i = 0; i < kRounds; ++i) {
        if (source->ConvertProfile(target.get(), src, dst, whole, 1,
                                   kVelmColorProfileRenderIntentRelativeColorimetric) != 0 ||
            dst->Blit2(dstRect, src, srcRect, 1, kVelmBlitModeBilinear, nullptr) != 0)
          ++failed;
        ++done;
      }
    };
  };
  // The first thread blits all of x into part of y; the second blits part of y into all of x. The
  // records are thus taken in both roles at once.
  const _VelmRect part{5, 3, 40, 30};
  // Both closures must finish within 240 seconds.
  FinishOrExit({work(x.get(), y.get(), whole, part), work(y.get(), x.get(), part, whole)}, std::chrono::seconds(240),
               "opposite conversions");
  // Every round is counted whether or not it failed, so 2 × 200 = 400 shows both loops ran to the
  // end.
  EXPECT_EQ(done.load(), 2 * kRounds);
  EXPECT_EQ(failed.load(), 0);
}

}  // namespace
