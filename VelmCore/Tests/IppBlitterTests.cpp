// The IPP-backed blitter over a stand-in for IPP's resize primitives: availability, the modes
// and formats it takes, its fallbacks and failures, its source regions and border handling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeIpp.h"
#include "LogCapture.h"
#include "VelmAccelerate/CIppBlitter.h"
#include "VelmCore/VelmRect.h"

namespace ipp_blitter_tests {
namespace {

// Each holder adopts a freshly made blitter, so every case and test starts from a blitter that has
// never been set up.
struct IppHolder {
  CoreRef<CIppBlitter> blitter = CoreRef<CIppBlitter>::Adopt(new CIppBlitter());
};

// The destination is twice the source in both directions, so destination rectangles map to source
// rectangles at half their coordinates and size, e.g. {40, 40, 20, 20} becomes {20, 20, 10, 10}.
const _VelmRect kSrc{0, 0, 100, 80};
const _VelmRect kDst{0, 0, 200, 160};

TEST(CIppBlitter, WithoutTheLibraryNothingIsSupported) {
  // With no fake library in place, the load hook still returns 0 yet leaves the blitter
  // unavailable, and setup then returns 1016.
  EXPECT_EQ(0, CIppBlitter::libraryLoaded(nullptr));
  EXPECT_FALSE(CIppBlitter::sAvailable);
  EXPECT_FALSE(CIppBlitter::isSupported(kVelmAccelerateBlitLinear, 4, 8));
  IppHolder holder;
  EXPECT_EQ(1016, holder.blitter->setup(kSrc, kDst, 4, 8, kVelmAccelerateBlitLinear));
}

TEST(CIppBlitter, SupportedRequests) {
  FakeIpp ipp;
  struct Case {
    int mode;
    unsigned channels, bits;
    bool supported;
  };
  const Case cases[] = {
      {0, 1, 8, true},   {1, 3, 8, true},  {2, 4, 16, true}, {3, 1, 16, true}, {1, 2, 8, false},
      {1, 5, 8, false},  {1, 0, 8, false}, {1, 4, 32, false}, {1, 4, 12, false}, {4, 4, 8, false},
      {-1, 4, 8, false},
  };
  // By the table, one, three or four channels at 8 or 16 bits in modes 0 to 3 are accepted; two,
  // five or zero channels, 12 or 32 bits, and modes 4 and -1 are refused.
  for (const Case& c : cases)
    EXPECT_EQ(c.supported, CIppBlitter::isSupported(static_cast<VelmAccelerateBlitMode>(c.mode), c.channels, c.bits))
        << c.mode << " " << c.channels << " " << c.bits;
  // Unloading turns support off while the function tables keep their entries, so isSupported must
  // rest on the availability flag rather than on the tables.
  EXPECT_EQ(0, CIppBlitter::libraryUnloaded(nullptr));
  EXPECT_FALSE(CIppBlitter::isSupported(kVelmAccelerateBlitLinear, 4, 8));
  EXPECT_NE(nullptr, CIppBlitter::sIppGetSizeProcMap[0]);  // the tables stay
}

TEST(CIppBlitter, ModesChooseInterpolationAndInitialisation) {
  FakeIpp ipp;
  struct Case {
    const char* what;
    int mode;
    _VelmRect src;
    int interpolation;
    int antialiasing;
    const char* init;
    const char* resize;
  };
  const Case cases[] = {
      {"nearest", 0, kSrc, 1, 0, "nearest", "nearest8"},
      {"linear", 1, kSrc, 2, 1, "linear", "resize8"},
      {"cubic", 2, kSrc, 6, 1, "cubic", "resize8"},
      {"lanczos", 3, kSrc, 16, 1, "lanczos", "resize8"},
      {"lanczos on a narrow source", 3, {0, 0, 6, 100}, 2, 1, "linear", "resize8"},
      {"cubic on a short source", 2, {0, 0, 100, 7}, 2, 1, "linear", "resize8"},
      {"nearest on a narrow source", 0, {0, 0, 6, 100}, 1, 0, "nearest", "nearest8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IppHolder holder;
    // Three channels at 8 bits; the fake records what setup handed to its size, init and resize
    // calls.
    ASSERT_EQ(0, holder.blitter->setup(c.src, kDst, 3, 8, static_cast<VelmAccelerateBlitMode>(c.mode)));
    EXPECT_EQ(c.interpolation, holder.blitter->interpolation());
    EXPECT_EQ(c.interpolation, FakeIpp::record().interpolation);
    EXPECT_EQ(c.antialiasing, FakeIpp::record().antialiasing);
    EXPECT_STREQ(c.init, FakeIpp::record().init);
    EXPECT_EQ(3u, FakeIpp::record().bufferChannels);
    // The source buffer is 100 rows tall so it also covers the 6-by-100 narrow source; strides 300
    // and 600 are width times three bytes.
    std::vector<uint8_t> src(100 * 100 * 3), dst(200 * 160 * 3);
    _VelmRect roi{}, filterRoi{};
    ASSERT_EQ(0, holder.blitter->getROI(kDst, roi, filterRoi));
    ASSERT_EQ(0, holder.blitter->blit(src.data(), 300, roi, filterRoi, dst.data(), 600, VelmRect{0, 0, 10, 10}));
    EXPECT_STREQ(c.resize, FakeIpp::record().resize);
  }
  IppHolder holder;
  // A second setup on the same blitter replaces the first; cubic is set up with both parameters at
  // 0.5 and Lanczos with 3 lobes.
  ASSERT_EQ(0, holder.blitter->setup(kSrc, kDst, 4, 16, kVelmAccelerateBlitCubic));
  EXPECT_EQ(0.5f, FakeIpp::record().cubicB);
  EXPECT_EQ(0.5f, FakeIpp::record().cubicC);
  ASSERT_EQ(0, holder.blitter->setup(kSrc, kDst, 4, 16, kVelmAccelerateBlitLanczos3));
  EXPECT_EQ(3u, FakeIpp::record().lobes);
}

TEST(CIppBlitter, SetupFailures) {
  struct Case {
    const char* what;
    unsigned channels, bits;
    int mode;
    void (*spoil)();
    int expected;
  };
  const Case cases[] = {
      {"two channels", 2, 8, 1, [] {}, 1004},
      {"32 bits", 4, 32, 1, [] {}, 1004},
      {"mode 4", 4, 8, 4, [] {}, 1005},
      {"negative mode", 4, 8, -1, [] {}, 1005},
      {"no get-size function", 4, 8, 1, [] { CIppBlitter::sIppGetSizeProcMap[0] = nullptr; }, 1016},
      {"no Lanczos init, even for linear", 4, 8, 1, [] { CIppBlitter::sIppLanczosInitProcMap[0] = nullptr; }, 1016},
      {"no 16-bit resize for an 8-bit blitter", 4, 8, 2,
       [] { CIppBlitter::sIpp16ResizeProcMap[2][3] = nullptr; }, 1016},
      {"no 8-bit nearest resize for a 16-bit blitter", 1, 16, 0,
       [] { CIppBlitter::sIpp8NearestResizeProcMap[0] = nullptr; }, 1016},
      {"get size fails", 4, 8, 1, [] { FakeIpp::statuses().getSize = -7; }, -7},
      {"init fails", 4, 8, 3, [] { FakeIpp::statuses().init = -9; }, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeIpp ipp;
    // Each spoiler either empties one function-table entry or sets a failing status in the fake
    // before setup runs, so setup has to check every entry it looks up; the Lanczos case shows it
    // checks entries even for modes that do not use them.
    c.spoil();
    LogCapture log;
    IppHolder holder;
    EXPECT_EQ(c.expected, holder.blitter->setup(kSrc, kDst, c.channels, c.bits, static_cast<VelmAccelerateBlitMode>(c.mode)));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    // Whatever setup returns, including a status taken from the fake such as -7, is logged first,
    // together with the blitter's source file name.
    EXPECT_NE(std::string::npos, lines[0].find("Event (" + std::to_string(c.expected) + ") on line"));
    EXPECT_NE(std::string::npos, lines[0].find("CIppBlitter.cpp"));
  }
}

TEST(CIppBlitter, FilterRegionIsTheSourceRegionGrownByTheBordersAndClipped) {
  FakeIpp ipp;
  IppHolder holder;
  ASSERT_EQ(0, holder.blitter->setup(kSrc, kDst, 4, 8, kVelmAccelerateBlitLinear));
  struct Case {
    _VelmRect dst, roi, filterRoi;
  };
  // Traced: at the top-left corner, growth to the left and top is clipped at 0, leaving widths
  // 10+3 and 10+4; at the bottom-right it stops at the source edge, 89+11=100 and 68+12=80.
  const Case cases[] = {
      {{40, 40, 20, 20}, {20, 20, 10, 10}, {19, 18, 14, 16}},   // inside: grown by 1, 2, 3, 4
      {{0, 0, 20, 20}, {0, 0, 10, 10}, {0, 0, 13, 14}},         // at the top-left corner
      {{180, 140, 20, 20}, {90, 70, 10, 10}, {89, 68, 11, 12}},  // at the bottom-right corner
  };
  for (const Case& c : cases) {
    _VelmRect roi{}, filterRoi{};
    ASSERT_EQ(0, holder.blitter->getROI(c.dst, roi, filterRoi));
    EXPECT_TRUE(VelmRectEqual(c.roi, roi)) << roi.x << "," << roi.y << " " << roi.width << "x" << roi.height;
    EXPECT_TRUE(VelmRectEqual(c.filterRoi, filterRoi))
        << filterRoi.x << "," << filterRoi.y << " " << filterRoi.width << "x" << filterRoi.height;
  }
  // When the fake fails the source-region query, getROI returns that status and leaves the source
  // region as it was.
  FakeIpp::statuses().getSrcRoi = -3;
  _VelmRect untouched{1, 2, 3, 4}, untouched2{5, 6, 7, 8};
  EXPECT_EQ(-3, holder.blitter->getROI(VelmRect{0, 0, 10, 10}, untouched, untouched2));
  EXPECT_TRUE(VelmRectEqual(untouched, VelmRect{1, 2, 3, 4}));
}

TEST(CIppBlitter, BlitMarksTheSidesHeldInMemory) {
  FakeIpp ipp;
  IppHolder holder;
  ASSERT_EQ(0, holder.blitter->setup(kSrc, kDst, 4, 16, kVelmAccelerateBlitLanczos3));
  struct Case {
    const char* what;
    _VelmRect dst;
    int border;
  };
  const Case cases[] = {
      {"middle", {40, 40, 20, 20}, 1 | 16 | 32 | 64 | 128},
      {"top-left corner", {0, 0, 20, 20}, 1 | 32 | 128},
      {"bottom-right corner", {180, 140, 20, 20}, 1 | 16 | 64},
  };
  std::vector<uint16_t> dst(200 * 160 * 4, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _VelmRect roi{}, filterRoi{};
    ASSERT_EQ(0, holder.blitter->getROI(c.dst, roi, filterRoi));
    // Four 16-bit channels make 8 bytes a pixel; the 16 spare bytes check that the blitter uses
    // the given stride, not the width.
    const unsigned rowBytes = filterRoi.width * 8 + 16;  // padded rows
    std::vector<uint16_t> src(rowBytes / 2 * filterRoi.height);
    unsigned char* srcBytes = reinterpret_cast<unsigned char*>(src.data());
    // The destination pointer already points at the rectangle's first pixel, with rows of 200
    // four-channel pixels, i.e. 1600 bytes; the fake is still handed the rectangle's own origin as
    // its offset.
    unsigned char* dstBytes = reinterpret_cast<unsigned char*>(&dst[(c.dst.y * 200 + c.dst.x) * 4]);
    ASSERT_EQ(0, holder.blitter->blit(srcBytes, rowBytes, roi, filterRoi, dstBytes, 1600, c.dst));
    const FakeIpp::Record& r = FakeIpp::record();
    EXPECT_STREQ("resize16", r.resize);
    EXPECT_EQ(c.border, r.borderType);
    EXPECT_EQ(nullptr, r.borderValue);
    // IPP gets the first pixel of the source region, not of the filter region.
    EXPECT_EQ(srcBytes + (roi.y - filterRoi.y) * rowBytes + (roi.x - filterRoi.x) * 8, r.src);
    EXPECT_EQ(static_cast<int>(rowBytes), r.srcStep);
    EXPECT_EQ(1600, r.dstStep);
    EXPECT_EQ(c.dst.x, r.dstOffset.x);
    EXPECT_EQ(c.dst.y, r.dstOffset.y);
    EXPECT_EQ(c.dst.width, r.dstSize.width);
    EXPECT_EQ(c.dst.height, r.dstSize.height);
  }
  // The fake wrote each rectangle through the pointer and stride it was given.
  EXPECT_EQ(0x5A5A, dst[(40 * 200 + 40) * 4]);
  // The last channel of pixel (199, 159) lies inside the bottom-right rectangle, while pixel (30,
  // 30) lies in none of the three rectangles and stays 0.
  EXPECT_EQ(0x5A5A, dst[(159 * 200 + 199) * 4 + 3]);
  EXPECT_EQ(0, dst[(30 * 200 + 30) * 4]);
}

TEST(CIppBlitter, BlitPassesIppFailuresOn) {
  FakeIpp ipp;
  IppHolder holder;
  ASSERT_EQ(0, holder.blitter->setup(kSrc, kDst, 1, 8, kVelmAccelerateBlitNearest));
  std::vector<uint8_t> src(100 * 80), dst(200 * 160);
  _VelmRect roi{}, filterRoi{};
  ASSERT_EQ(0, holder.blitter->getROI(kDst, roi, filterRoi));
  // A failing status from the resize call comes back from blit unchanged.
  FakeIpp::statuses().resize = -13;
  EXPECT_EQ(-13, holder.blitter->blit(src.data(), 100, roi, filterRoi, dst.data(), 200, kDst));
  EXPECT_STREQ("nearest8", FakeIpp::record().resize);
  // A source region outside the filter region is refused before IPP sees it.
  EXPECT_EQ(1005, holder.blitter->blit(src.data(), 100, VelmRect{0, 0, 101, 80}, filterRoi, dst.data(), 200, kDst));
}

TEST(CIppBlitter, ABlitterSetUpBeforeUnloadingStillBlits) {
  FakeIpp ipp;
  IppHolder holder;
  ASSERT_EQ(0, holder.blitter->setup(kSrc, kDst, 4, 8, kVelmAccelerateBlitLinear));
  // Unloading after setup stops new setups from being supported, yet the blitter already set up
  // keeps its functions and still writes through them.
  ASSERT_EQ(0, CIppBlitter::libraryUnloaded(nullptr));
  EXPECT_FALSE(CIppBlitter::isSupported(kVelmAccelerateBlitLinear, 4, 8));
  std::vector<uint8_t> src(100 * 80 * 4), dst(200 * 160 * 4, 0);
  _VelmRect roi{}, filterRoi{};
  ASSERT_EQ(0, holder.blitter->getROI(kDst, roi, filterRoi));
  ASSERT_EQ(0, holder.blitter->blit(src.data(), 400, roi, filterRoi, dst.data(), 800, kDst));
  // The fake fills the whole destination, so its last byte shows that the entire rectangle was
  // written.
  EXPECT_EQ(FakeIpp::kFill, dst[200 * 160 * 4 - 1]);
}

}  // namespace
}  // namespace ipp_blitter_tests
