// Processor capabilities from CPUID values, the alignment and aligned blocks, and the
// summation orders of the dot products.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

#include "VelmAccelerate/CIppBlitter.h"
#include "VelmAccelerate/VelmAccelerate.h"
#include "VelmAccelerate/VelmAccelerateDSP.h"

namespace {

// ---- A processor described by its CPUID values ------------------------------------------

enum Leaf { kLeaf1, kLeaf7, kLeafExt };

// The processor FakeCPUID answers from. The default limits of 7 and 0x80000008 reach every leaf
// the registers cover. calls logs each leaf and subleaf queried, in order.
struct FakeCPU {
  uint32_t highestStandard = 7;
  uint32_t highestExtended = 0x80000008u;
  uint32_t regs[3][4] = {};  // [leaf][EAX, EBX, ECX, EDX]
  std::vector<std::pair<uint32_t, uint32_t>> calls;
};

// A global because FakeCPUID is a plain function with no context argument. SetUp resets it before
// each test.
FakeCPU gCPU;

// All four registers are cleared first, so any leaf not listed reads as zero. Leaves 1, 7 and
// 0x80000001 answer whatever the limits say, so hiding leaves above a limit is left entirely to
// the detector.
void FakeCPUID(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
  gCPU.calls.emplace_back(leaf, subleaf);
  memset(regs, 0, 4 * sizeof(uint32_t));
  if (leaf == 0) {
    regs[0] = gCPU.highestStandard;
  } else if (leaf == 0x80000000u) {
    regs[0] = gCPU.highestExtended;
  } else if (leaf == 1) {
    memcpy(regs, gCPU.regs[kLeaf1], 4 * sizeof(uint32_t));
  } else if (leaf == 7) {
    memcpy(regs, gCPU.regs[kLeaf7], 4 * sizeof(uint32_t));
  } else if (leaf == 0x80000001u) {
    memcpy(regs, gCPU.regs[kLeafExt], 4 * sizeof(uint32_t));
  }
}

enum Reg { kEAX, kEBX, kECX, kEDX };

struct BitSource {
  int capBit;
  Leaf leaf;
  Reg reg;
  int regBit;
};

// Each capability bit and the CPUID bit it is copied from.
const BitSource kBitSources[] = {
    {0, kLeaf1, kEDX, 23},   {1, kLeaf1, kEDX, 25},    {2, kLeaf1, kEDX, 26},    {3, kLeaf1, kECX, 0},
    {4, kLeaf1, kECX, 9},    {5, kLeaf1, kECX, 19},    {6, kLeaf1, kECX, 20},    {7, kLeafExt, kECX, 6},
    {8, kLeaf1, kECX, 28},   {9, kLeaf7, kEBX, 5},     {10, kLeaf7, kEBX, 16},   {11, kLeaf7, kEBX, 28},
    {12, kLeaf7, kEBX, 26},  {13, kLeaf7, kEBX, 27},   {14, kLeaf7, kEBX, 31},   {15, kLeaf7, kEBX, 30},
    {16, kLeaf7, kEBX, 17},  {17, kLeaf7, kEBX, 21},   {18, kLeaf7, kECX, 1},    {19, kLeaf1, kECX, 12},
    {20, kLeafExt, kECX, 16}, {21, kLeafExt, kECX, 11}, {22, kLeafExt, kECX, 5}, {23, kLeaf1, kECX, 25},
    {24, kLeaf1, kECX, 30},  {25, kLeaf7, kEBX, 3},    {26, kLeaf7, kEBX, 8},    {27, kLeaf7, kEBX, 19},
    {28, kLeaf7, kEBX, 29},  {29, kLeaf7, kECX, 0},    {30, kLeafExt, kEDX, 29},
};

class AccelerateCPU : public ::testing::Test {
 protected:
  void SetUp() override { gCPU = FakeCPU(); }
  // The Leaf and Reg enumerators double as the two indexes into regs.
  void SetBit(Leaf leaf, Reg reg, int bit) { gCPU.regs[leaf][reg] |= 1u << bit; }
  // Sets every bit of every register but leaves the two limits as they are.
  void SetAll() {
    for (auto& leaf : gCPU.regs)
      for (uint32_t& r : leaf) r = 0xFFFFFFFFu;
  }
};

// SetUp is called again on each pass to clear the previous bit. A single CPUID bit must give
// exactly one capability bit, so a bit read from the wrong register or leaf fails here. For
// example, {7, kLeafExt, kECX, 6} sets ECX bit 6 of leaf 0x80000001 and expects 1 << 7.
TEST_F(AccelerateCPU, EachCapabilityBitComesFromItsCPUIDBit) {
  for (const BitSource& source : kBitSources) {
    SetUp();
    SetBit(source.leaf, source.reg, source.regBit);
    EXPECT_EQ(1ull << source.capBit, VelmAccelerateDetectCapabilities(FakeCPUID)) << "capability bit " << source.capBit;
  }
}

// All 31 table bits, 0 to 30, and nothing above: unrelated CPUID bits must not leak into the mask.
TEST_F(AccelerateCPU, EveryCPUIDBitSetGivesBits0To30Only) {
  SetAll();
  EXPECT_EQ(0x7FFFFFFFull, VelmAccelerateDetectCapabilities(FakeCPUID));
}

TEST_F(AccelerateCPU, LeafLimitsHideTheLeavesAboveThem) {
  // Taken from the table: leaf 7 feeds capability bits 9 to 18 and 25 to 29. Leaf 0x80000001 feeds
  // bits 7, 20, 21, 22 and 30.
  const uint64_t leaf7Bits = 0x7FE00ull | (0x1Full << 25);  // bits 9 to 18 and 25 to 29
  const uint64_t extBits = (1ull << 7) | (1ull << 20) | (1ull << 21) | (1ull << 22) | (1ull << 30);
  struct Case {
    uint32_t highestStandard, highestExtended;
    uint64_t expected;
  };
  // An extended limit of exactly 0x80000001 still reads that leaf. A standard limit of 6 hides
  // leaf 7. An extended limit of 0x80000000 hides the extended bits. A standard limit of 0 hides
  // leaf 1 as well, leaving only the extended bits.
  const Case cases[] = {
      {7, 0x80000001u, 0x7FFFFFFFull},
      {6, 0x80000008u, 0x7FFFFFFFull & ~leaf7Bits},
      {7, 0x80000000u, 0x7FFFFFFFull & ~extBits},
      {0, 0x80000001u, extBits},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    SetAll();
    gCPU.highestStandard = c.highestStandard;
    gCPU.highestExtended = c.highestExtended;
    EXPECT_EQ(c.expected, VelmAccelerateDetectCapabilities(FakeCPUID))
        << std::hex << c.highestStandard << " " << c.highestExtended;
  }
}

// Every leaf-7 query in the call log must use subleaf 0, and at least one must happen.
TEST_F(AccelerateCPU, Leaf7IsReadWithSubleaf0) {
  gCPU.calls.clear();
  VelmAccelerateDetectCapabilities(FakeCPUID);
  bool sawLeaf7 = false;
  for (const auto& [leaf, subleaf] : gCPU.calls) {
    if (leaf == 7) {
      sawLeaf7 = true;
      EXPECT_EQ(0u, subleaf);
    }
  }
  EXPECT_TRUE(sawLeaf7);
}

// Uses the real CPUID. MMX, SSE, SSE2 and long mode belong to every x86-64 processor, and no bit
// above 30 may appear.
TEST_F(AccelerateCPU, ThisProcessorHasTheX8664Baseline) {
  const uint64_t mask = VelmAccelerateDetectCapabilities(VelmAccelerateCPUID);
  const uint64_t baseline = kVelmAccelerateCapMMX | kVelmAccelerateCapSSE | kVelmAccelerateCapSSE2 |
                            kVelmAccelerateCapLongMode;
  EXPECT_EQ(baseline, mask & baseline);
  EXPECT_EQ(0u, mask >> 31);
}

// ---- Initialisation, alignment and blocks -------------------------------------------------

TEST_F(AccelerateCPU, InitKeepsTheMaskAndSetsTheAlignmentFromAVX) {
  // Only capability bits 2 and 8 result, which keeps the expected mask exact.
  SetBit(kLeaf1, kEDX, 26);  // SSE2
  SetBit(kLeaf1, kECX, 28);  // AVX
  ASSERT_EQ(0, VelmAccelerateInitWithCPUID(FakeCPUID));
  EXPECT_EQ(kVelmAccelerateCapSSE2 | kVelmAccelerateCapAVX, VelmAccelerateCPUCapabilities());
  // AVX raises the alignment to 32. AlignBytes rounds up to a multiple of it: 33 becomes 64, and 0
  // stays 0.
  EXPECT_EQ(32u, VelmAccelerateAlignment());
  EXPECT_EQ(64u, VelmAccelerateAlignBytes(33));
  EXPECT_EQ(0u, VelmAccelerateAlignBytes(0));
  // AVX does not change the dot-product choice; the SSE2 versions stay selected.
  EXPECT_EQ(reinterpret_cast<void*>(dot_sse2), reinterpret_cast<void*>(VelmAccelerateDot));
  EXPECT_EQ(reinterpret_cast<void*>(dot4_sse2), reinterpret_cast<void*>(VelmAccelerateDot4));

  // A 1-byte request still gives a block of the full 32-byte alignment.
  unsigned char* block = static_cast<unsigned char*>(VelmAccelerateAlloc(1));
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(0, block[i]);  // the whole rounded size is cleared
  VelmAccelerateFree(block);
  // Freeing null must be accepted.
  VelmAccelerateFree(nullptr);

  // A second call detects afresh: without AVX the alignment is 16 again.
  gCPU.regs[kLeaf1][kECX] = 0;
  ASSERT_EQ(0, VelmAccelerateInitWithCPUID(FakeCPUID));
  EXPECT_EQ(kVelmAccelerateCapSSE2, VelmAccelerateCPUCapabilities());
  EXPECT_EQ(16u, VelmAccelerateAlignment());
  // At alignment 16, 33 rounds up to 48.
  EXPECT_EQ(48u, VelmAccelerateAlignBytes(33));
  // 17 bytes round up to 32 at this alignment, which is why 32 cleared bytes are checked again.
  block = static_cast<unsigned char*>(VelmAccelerateAlloc(17));
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(0, block[i]);
  VelmAccelerateFree(block);
  // Rounding SIZE_MAX - 3 up to 16 would overflow size_t, and the expected result is null.
  EXPECT_EQ(nullptr, VelmAccelerateAlloc(SIZE_MAX - 3));
}

// The mask from Init must equal a fresh detection on the real processor. After Shutdown the mask
// and the SSE2 dot product remain, but the linear blit at 4 and 8 reports unsupported.
TEST_F(AccelerateCPU, ShutdownKeepsTheMaskAndTheDotProducts) {
  ASSERT_EQ(0, VelmAccelerateInit());
  const uint64_t mask = VelmAccelerateCPUCapabilities();
  EXPECT_EQ(mask, VelmAccelerateDetectCapabilities(VelmAccelerateCPUID));
  ASSERT_EQ(0, VelmAccelerateShutdown());
  EXPECT_EQ(mask, VelmAccelerateCPUCapabilities());
  EXPECT_EQ(reinterpret_cast<void*>(dot_sse2), reinterpret_cast<void*>(VelmAccelerateDot));
  EXPECT_FALSE(CIppBlitter::isSupported(kVelmAccelerateBlitLinear, 4, 8));
}

// The state of a process that never called VelmAccelerateInit: checked in a fresh child process.
TEST(AccelerateDeathTest, BeforeInitEverythingHasItsDefault) {
  // The threadsafe style re-executes the test binary for the death test, so the child has not run
  // any earlier Init. The previous style is restored afterwards. Exit code 0 only when every
  // default holds.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool ok = VelmAccelerateCPUCapabilities() == 0 && VelmAccelerateAlignment() == 16 &&
                        VelmAccelerateAlignBytes(1) == 16 && VelmAccelerateDot == dot_cpp &&
                        VelmAccelerateDot4 == dot4_cpp && !CIppBlitter::isSupported(kVelmAccelerateBlitLinear, 4, 8);
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// ---- Dot products -----------------------------------------------------------------------

// Values over many magnitudes, so that the order of the additions shows in the result.
std::vector<float> MixedValues(int n, unsigned seed) {
  // Exponents from -12 to 12 spread the magnitudes, so rounding depends on the order of the
  // additions. Four zero entries follow the n values, so reads in groups of four past n add
  // nothing.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-12, 12);
  std::vector<float> v(n + 4, 0.0f);
  for (int i = 0; i < n; ++i) v[i] = ldexpf(mantissa(rng), exponent(rng));
  return v;
}

// Left to right from 0, the order dot_cpp must reproduce bit for bit.
float SequentialDot(const float* a, const float* b, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum = sum + a[i] * b[i];
  return sum;
}

// Four accumulators of four lanes over blocks of 16, the remaining groups of four into the
// first, accumulators added ((0 + 1) + 2) + 3, lanes ((2 + 3) + 1) + 0.
float SSE2OrderDot(const float* a, const float* b, int n) {
  // m is the largest multiple of 16 not above n. For n = 36, m = 32: two blocks of 16, then the
  // group at 32 goes into acc[0]. For n = 20, one block, then the group at 16.
  float acc[4][4] = {};
  const int m = n / 16 * 16;
  for (int i = 0; i < m; i += 16)
    for (int j = 0; j < 4; ++j)
      for (int l = 0; l < 4; ++l) acc[j][l] = acc[j][l] + a[i + 4 * j + l] * b[i + 4 * j + l];
  for (int i = m; i < n; i += 4)
    for (int l = 0; l < 4; ++l) acc[0][l] = acc[0][l] + a[i + l] * b[i + l];
  float s[4];
  for (int l = 0; l < 4; ++l) s[l] = ((acc[0][l] + acc[1][l]) + acc[2][l]) + acc[3][l];
  return ((s[2] + s[3]) + s[1]) + s[0];
}

// Floats are compared exactly, so each version must match its reference order. ordersDiffer
// requires at least one n where the two orders round differently; otherwise the check could not
// tell them apart. A length of 0 with null pointers must give 0.
TEST(AccelerateDot, EachVersionKeepsItsSummationOrder) {
  bool ordersDiffer = false;
  for (int n : {0, 4, 16, 20, 36, 64, 100}) {
    const std::vector<float> a = MixedValues(n, 1 + n), b = MixedValues(n, 99 + n);
    const float sequential = SequentialDot(a.data(), b.data(), n);
    const float blocked = SSE2OrderDot(a.data(), b.data(), n);
    EXPECT_EQ(sequential, dot_cpp(a.data(), b.data(), n)) << n;
    EXPECT_EQ(blocked, dot_sse2(a.data(), b.data(), n)) << n;
    ordersDiffer |= sequential != blocked;
  }
  EXPECT_TRUE(ordersDiffer) << "the values do not tell the orders apart";
  EXPECT_EQ(0.0f, dot_cpp(nullptr, nullptr, 0));
  EXPECT_EQ(0.0f, dot_sse2(nullptr, nullptr, 0));
}

// The vector version sums whole groups of four into four lanes and joins them as ((2 + 3) + 1) +
// 0. It then adds the last n % 4 products one at a time. For n = 13, m = 12: three groups, then
// index 12 alone. For n = 3, only the tail counts.
TEST(AccelerateDot, Dot4VectorGroupsThenTheRestOneByOne) {
  bool ordersDiffer = false;
  for (int n : {0, 3, 6, 8, 13}) {
    const std::vector<float> a = MixedValues(n, 7 + n);
    std::vector<float> bs[4];
    const float* b[4];
    for (int k = 0; k < 4; ++k) {
      bs[k] = MixedValues(n, 50 + 10 * k + n);
      b[k] = bs[k].data();
    }
    float plain[4], vector[4];
    dot4_cpp(a.data(), b, plain, n);
    dot4_sse2(a.data(), b, vector, n);
    const int m = n / 4 * 4;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(SequentialDot(a.data(), b[k], n), plain[k]) << n;
      float lanes[4] = {};
      for (int i = 0; i < m; i += 4)
        for (int l = 0; l < 4; ++l) lanes[l] = lanes[l] + a[i + l] * b[k][i + l];
      float expected = 0.0f + (((lanes[2] + lanes[3]) + lanes[1]) + lanes[0]);
      for (int i = m; i < n; ++i) expected = expected + a[i] * b[k][i];
      EXPECT_EQ(expected, vector[k]) << n;
      ordersDiffer |= expected != plain[k];
    }
  }
  EXPECT_TRUE(ordersDiffer);
}

}  // namespace
