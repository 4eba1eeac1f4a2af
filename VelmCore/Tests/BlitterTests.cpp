// The flat blitter interface: which requests are served, which class creation picks, its
// failures, the null-handle trail and references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeIpp.h"
#include "LogCapture.h"
#include "VelmAccelerate/CIppBlitter.h"
#include "VelmAccelerate/SIMDBlitter.h"
#include "VelmAccelerate/VelmBlitter.h"

namespace {

// Source and destination rectangles, given as origin then size, shared by the tests below. The
// source origin is 0, which creation requires.
const _VelmRect kSrc{0, 0, 64, 48};
const _VelmRect kDst{0, 0, 32, 100};

// Which implementation a create case expects; kNone means creation must fail.
enum Made { kNone, kIpp, kSIMD8, kSIMD16 };

// One creation request with its expected status, implementation and channel count. The ipp field
// decides whether a FakeIpp exists during the call.
struct CreateCase {
  const char* what;
  bool ipp;
  _VelmRect src;
  unsigned channels, bits;
  int mode;
  VelmErrorStatus expected;
  Made made;
  unsigned madeChannels;
};

// Matches the exact SIMDBlitter instantiation for the element type and channel count. A count
// outside 1 to 4, or any other made value, gives false.
bool IsSIMD(CBlitter* b, Made made, unsigned n) {
  if (made == kSIMD8) {
    switch (n) {
      case 1: return dynamic_cast<SIMDBlitter<unsigned char, 1, kSIMDSSE41>*>(b) != nullptr;
      case 2: return dynamic_cast<SIMDBlitter<unsigned char, 2, kSIMDSSE41>*>(b) != nullptr;
      case 3: return dynamic_cast<SIMDBlitter<unsigned char, 3, kSIMDSSE41>*>(b) != nullptr;
      case 4: return dynamic_cast<SIMDBlitter<unsigned char, 4, kSIMDSSE41>*>(b) != nullptr;
    }
  } else if (made == kSIMD16) {
    switch (n) {
      case 1: return dynamic_cast<SIMDBlitter<unsigned short, 1, kSIMDSSE41>*>(b) != nullptr;
      case 2: return dynamic_cast<SIMDBlitter<unsigned short, 2, kSIMDSSE41>*>(b) != nullptr;
      case 3: return dynamic_cast<SIMDBlitter<unsigned short, 3, kSIMDSSE41>*>(b) != nullptr;
      case 4: return dynamic_cast<SIMDBlitter<unsigned short, 4, kSIMDSSE41>*>(b) != nullptr;
    }
  }
  return false;
}

// Without IPP, 8- and 16-bit data with 1 to 4 channels goes to the SIMD blitters, and nearest mode
// is refused with 1005. With IPP, nearest RGBA and 16-bit gray Lanczos go to CIppBlitter, while
// two channels still use SIMD. 32 bits or an unsupported channel count give 1002.
TEST(VelmBlitter, CreationPicksTheImplementationOrFails) {
  const CreateCase cases[] = {
      {"8-bit RGB cubic", false, kSrc, 3, 8, 2, 0, kSIMD8, 3},
      {"8-bit gray linear", false, kSrc, 1, 8, 1, 0, kSIMD8, 1},
      {"16-bit two channels", false, kSrc, 2, 16, 3, 0, kSIMD16, 2},
      {"16-bit RGBA", false, kSrc, 4, 16, 1, 0, kSIMD16, 4},
      {"32 bits", false, kSrc, 4, 32, 1, 1002, kNone, 0},
      {"five channels", false, kSrc, 5, 8, 1, 1002, kNone, 0},
      {"no channels", false, kSrc, 0, 8, 1, 1002, kNone, 0},
      {"nearest without IPP", false, kSrc, 4, 8, 0, 1005, kNone, 0},
      {"source origin not 0", false, {1, 0, 64, 48}, 3, 8, 2, 1005, kNone, 0},
      {"source origin not 0 with IPP", true, {0, 3, 64, 48}, 4, 8, 0, 1005, kNone, 0},
      {"IPP: two channels", true, kSrc, 2, 8, 1, 0, kSIMD8, 2},
      {"IPP: RGBA nearest", true, kSrc, 4, 8, 0, 0, kIpp, 4},
      {"IPP: 16-bit gray Lanczos", true, kSrc, 1, 16, 3, 0, kIpp, 1},
      {"IPP: 32 bits", true, kSrc, 4, 32, 1, 1002, kNone, 0},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake lives only for this row, so the next row starts without IPP unless it asks for it.
    std::unique_ptr<FakeIpp> ipp(c.ipp ? new FakeIpp() : nullptr);
    // A non-null sentinel that is never dereferenced, so a failed creation can be seen leaving the
    // out parameter untouched.
    CBlitter* const sentinel = reinterpret_cast<CBlitter*>(0x1234);
    CBlitter* blitter = sentinel;
    EXPECT_EQ(c.expected, VelmBlitterCreate(c.src, kDst, c.channels, c.bits,
                                            static_cast<VelmAccelerateBlitMode>(c.mode), &blitter));
    if (c.made == kNone) {
      EXPECT_EQ(sentinel, blitter);  // not written on failure
      continue;
    }
    ASSERT_NE(sentinel, blitter);
    ASSERT_NE(nullptr, blitter);
    // A new blitter starts with one reference, which the release at the end of the row gives back.
    EXPECT_EQ(1, blitter->RefCount());
    if (c.made == kIpp)
      EXPECT_NE(nullptr, dynamic_cast<CIppBlitter*>(blitter));
    else
      EXPECT_TRUE(IsSIMD(blitter, c.made, c.madeChannels));
    VelmBlitterRelease(blitter);
  }
}

TEST(VelmBlitter, AFailingSetupIsReturnedAndTheObjectReleased) {
  FakeIpp ipp;
  // The fake's setup step returns -21, and creation passes that status back unchanged and leaves
  // the out parameter null.
  FakeIpp::statuses().init = -21;
  LogCapture log;
  CBlitter* blitter = nullptr;
  EXPECT_EQ(-21, VelmBlitterCreate(kSrc, kDst, 4, 8, kVelmAccelerateBlitLinear, &blitter));
  EXPECT_EQ(nullptr, blitter);
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(2u, lines.size());  // the trail: where it failed, then creation
  EXPECT_NE(std::string::npos, lines[1].find("Event (-21) on line"));
  EXPECT_NE(std::string::npos, lines[1].find("VelmBlitter.cpp"));
}

// Each row is checked first with no FakeIpp, then with one declared in the loop body, which is
// gone before the next row.
TEST(VelmBlitter, SupportedRequests) {
  struct Case {
    int mode;
    unsigned channels, bits;
    bool withoutIpp, withIpp;
  };
  const Case cases[] = {
      {1, 4, 8, true, true},    {3, 1, 16, true, true},   {2, 2, 16, true, true},  {0, 4, 8, false, true},
      {0, 2, 8, false, false},  {1, 4, 32, false, false}, {1, 5, 8, false, false}, {4, 4, 8, false, false},
      {1, 0, 8, false, false},
  };
  for (const Case& c : cases) {
    const VelmAccelerateBlitMode mode = static_cast<VelmAccelerateBlitMode>(c.mode);
    EXPECT_EQ(c.withoutIpp, VelmBlitterSupported(mode, c.channels, c.bits)) << c.mode << " " << c.channels << " " << c.bits;
    FakeIpp ipp;
    EXPECT_EQ(c.withIpp, VelmBlitterSupported(mode, c.channels, c.bits)) << c.mode << " " << c.channels << " " << c.bits;
  }
}

// Each of the five calls on a null blitter or null out parameter logs one line, Retain and Release
// included. The calls that return a status give 1005.
TEST(VelmBlitter, NullBlittersAreRefusedWithATrail) {
  LogCapture log;
  _VelmRect roi{}, filterRoi{};
  unsigned char pixel[4] = {};
  EXPECT_EQ(1005, VelmBlitterGetSourceROI(nullptr, kDst, &roi, &filterRoi));
  EXPECT_EQ(1005, VelmBlitterBlit(nullptr, pixel, 4, roi, filterRoi, pixel, 4, kDst));
  EXPECT_EQ(nullptr, VelmBlitterRetain(nullptr));
  VelmBlitterRelease(nullptr);
  EXPECT_EQ(1005, VelmBlitterCreate(kSrc, kDst, 4, 8, kVelmAccelerateBlitLinear, nullptr));
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(5u, lines.size());
  for (const std::string& line : lines) EXPECT_NE(std::string::npos, line.find("Event (1005) on line")) << line;
}

// Retain returns its argument and adds a reference. After one release the blitter still answers
// requests: the filter ROI width is the source's 64.
TEST(VelmBlitter, ReferencesKeepTheBlitterAlive) {
  CBlitter* blitter = nullptr;
  ASSERT_EQ(0, VelmBlitterCreate(kSrc, kDst, 3, 8, kVelmAccelerateBlitLinear, &blitter));
  EXPECT_EQ(blitter, VelmBlitterRetain(blitter));
  EXPECT_EQ(2, blitter->RefCount());
  VelmBlitterRelease(blitter);
  EXPECT_EQ(1, blitter->RefCount());
  // Still usable after one release.
  _VelmRect roi{}, filterRoi{};
  EXPECT_EQ(0, VelmBlitterGetSourceROI(blitter, kDst, &roi, &filterRoi));
  EXPECT_EQ(64, filterRoi.width);
  VelmBlitterRelease(blitter);  // deleted here; the leak checker sees it otherwise
}

}  // namespace
