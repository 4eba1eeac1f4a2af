// Half-precision conversion and the sample converters of converting transfers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "VelmCore/VelmImageConvertData.h"
#include "VelmCore/VelmImageConvertDataKernels.h"

namespace {

// One conversion case: a float and the exact half-precision bit pattern it must produce.
struct HalfCase {
  float value;
  uint16_t half;
};

TEST(VelmImageConvertData, FloatToHalfRoundsToNearestEven) {
  // Beyond the plain values: 65504 is the largest finite half (0x7BFF), and 65520 lies halfway to
  // the next step, so it rounds to infinity. 2^-24 is the smallest subnormal, and 2^-25 is a tie
  // that rounds to even, 0. 1.5 * 2^-24 is a tie that rounds to 2. 1 + 2^-11 and 1 + 3 * 2^-11 are
  // ties that round to the even mantissas 0x3C00 and 0x3C02.
  const HalfCase cases[] = {
      {0.0f, 0x0000},       {-0.0f, 0x8000},        {1.0f, 0x3C00},          {0.5f, 0x3800},
      {-2.0f, 0xC000},      {65504.0f, 0x7BFF},     {65520.0f, 0x7C00},      {1e10f, 0x7C00},
      {1.0f / 3.0f, 0x3555}, {1.0f / 255.0f, 0x1C04}, {0x1p-24f, 0x0001},      {0x1p-25f, 0x0000},
      {0x1.8p-24f, 0x0002}, {0x1p-14f, 0x0400},     {1.0f + 0x1p-11f, 0x3C00}, {1.0f + 0x3p-11f, 0x3C02},
      {INFINITY, 0x7C00},   {-INFINITY, 0xFC00},
  };
  for (const HalfCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(VelmImageFloatToHalf(c.value), c.half);
  }
  // NaN has no single pattern. Only an all-ones exponent with a nonzero mantissa is required.
  EXPECT_EQ(VelmImageFloatToHalf(NAN) & 0x7C00, 0x7C00);
  EXPECT_NE(VelmImageFloatToHalf(NAN) & 0x03FF, 0);
}

TEST(VelmImageConvertData, EveryHalfSurvivesARoundTripThroughFloat) {
  for (uint32_t h = 0; h < 0x10000; ++h) {
    // For NaN patterns only isnan is required, since a payload need not survive the round trip.
    const bool nan = (h & 0x7C00) == 0x7C00 && (h & 0x03FF) != 0;
    if (nan) {
      EXPECT_TRUE(std::isnan(VelmImageHalfToFloat(static_cast<uint16_t>(h))));
      continue;
    }
    // Every non-NaN pattern, including both zeros, subnormals and both infinities, must come back
    // bit for bit.
    ASSERT_EQ(VelmImageFloatToHalf(VelmImageHalfToFloat(static_cast<uint16_t>(h))), h) << std::hex << h;
  }
  EXPECT_EQ(VelmImageHalfToFloat(0x0001), 0x1p-24f);
  EXPECT_EQ(VelmImageHalfToFloat(0x3C00), 1.0f);
}

// Reinterprets bytes as native-order 16-bit halves. memcpy is used rather than a pointer cast; an
// odd trailing byte is dropped.
std::vector<uint16_t> Halves(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> out(bytes.size() / 2);
  memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

TEST(VelmImageConvertData, ToFloat16AppendsOpaqueAlphaFromThreeToFourChannels) {
  const uint8_t rgb[] = {0, 255, 51, 255, 0, 102};  // two pixels, one row
  // The arguments are: depth, source, source row bytes, source channels, destination, destination
  // row bytes, destination channels, rows, columns. The 0xEE fill shows any half the converter
  // failed to write.
  std::vector<uint8_t> out(2 * 4 * 2, 0xEE);
  ASSERT_EQ(VelmImageConvertDataToFloat16(8, rgb, sizeof rgb, 3, out.data(), out.size(), 4, 1, 2), 0);
  // 8-bit samples scale by 1/255, so 255 becomes 1.0 (0x3C00). The added fourth channel is 1.0.
  const std::vector<uint16_t> expected = {0x0000, 0x3C00, VelmImageFloatToHalf(51 * (1.0f / 255.0f)), 0x3C00,
                                          0x3C00, 0x0000, VelmImageFloatToHalf(102 * (1.0f / 255.0f)), 0x3C00};
  EXPECT_EQ(Halves(out), expected);
}

TEST(VelmImageConvertData, ToFloat16SkipsTheFourthSampleFromFourToThreeChannels) {
  // 16-bit samples scale by 1/65535. The fourth samples, 1234 and 999, must not appear in the
  // three-channel output.
  const uint16_t rgba[] = {65535, 0, 32768, 1234, 0, 65535, 0, 999};
  std::vector<uint8_t> out(2 * 3 * 2, 0xEE);
  ASSERT_EQ(VelmImageConvertDataToFloat16(16, reinterpret_cast<const uint8_t*>(rgba), sizeof rgba, 4, out.data(),
                                          out.size(), 3, 1, 2),
            0);
  const std::vector<uint16_t> expected = {0x3C00, 0x0000, VelmImageFloatToHalf(32768 * (1.0f / 65535.0f)),
                                          0x0000, 0x3C00, 0x0000};
  EXPECT_EQ(Halves(out), expected);
}

TEST(VelmImageConvertData, FromFloatTruncatesIntoTheSampleWidth) {
  // 0x3C00 is 1.0 and 0x3800 is 0.5; 0x3555 is about 0.33325.
  const uint16_t halves[] = {0x3C00, 0x3800, 0x0000, 0x3555};
  uint8_t eight[4] = {};
  ASSERT_EQ(VelmImageConvertDataFromFloat16(8, reinterpret_cast<const uint8_t*>(halves), 8, 4, eight, 4, 4, 1, 1), 0);
  // Truncation, not rounding: 0.5 * 255 = 127.5 gives 127, and 0.33325 * 255 = 84.98 gives 84.
  EXPECT_EQ(std::vector<uint8_t>(eight, eight + 4), (std::vector<uint8_t>{255, 127, 0, 84}));
  uint16_t sixteen[4] = {};
  ASSERT_EQ(VelmImageConvertDataFromFloat16(16, reinterpret_cast<const uint8_t*>(halves), 8, 4,
                                            reinterpret_cast<uint8_t*>(sixteen), 8, 4, 1, 1),
            0);
  // Likewise 0.5 * 65535 gives 32767, and 0.33325 * 65535 = 21839.6 gives 21839.
  EXPECT_EQ(std::vector<uint16_t>(sixteen, sixteen + 4), (std::vector<uint16_t>{65535, 32767, 0, 21839}));

  const float floats[] = {1.0f, 0.5f, 0.25f};
  uint16_t fromFloats[4] = {1, 1, 1, 1};
  ASSERT_EQ(VelmImageConvertDataFromFloat32(16, reinterpret_cast<const uint8_t*>(floats), 12, 3,
                                            reinterpret_cast<uint8_t*>(fromFloats), 8, 4, 1, 1),
            0);
  // Three floats fill three channels. The fourth is set to full scale, 65535, overwriting the
  // initial 1. 0.25 * 65535 = 16383.75 gives 16383.
  EXPECT_EQ(std::vector<uint16_t>(fromFloats, fromFloats + 4), (std::vector<uint16_t>{65535, 32767, 16383, 65535}));
}

TEST(VelmImageConvertData, RowStridesAreKeptAndPaddingUntouched) {
  // Two rows of one gray pixel, the source rows 3 bytes apart, the destination rows 6.
  const uint8_t src[] = {255, 0xAA, 0xAA, 0, 0xAA, 0xAA};
  std::vector<uint8_t> dst(12, 0xEE);
  // Each row holds one converted half. Row starts follow the given strides, and the bytes between
  // rows are not touched.
  ASSERT_EQ(VelmImageConvertDataToFloat16(8, src, 3, 1, dst.data(), 6, 1, 2, 1), 0);
  EXPECT_EQ(Halves(dst), (std::vector<uint16_t>{0x3C00, 0xEEEE, 0xEEEE, 0x0000, 0xEEEE, 0xEEEE}));
}

TEST(VelmImageConvertData, OtherDepthsAreNotSupported) {
  uint8_t a[8] = {}, b[8] = {};
  for (int depth : {1, 32, 0}) {
    // Depths other than 8 and 16 give 1025 from all three converters.
    EXPECT_EQ(VelmImageConvertDataToFloat16(depth, a, 8, 1, b, 8, 1, 1, 1), 1025);
    EXPECT_EQ(VelmImageConvertDataFromFloat16(depth, a, 8, 1, b, 8, 1, 1, 1), 1025);
    EXPECT_EQ(VelmImageConvertDataFromFloat32(depth, a, 8, 1, b, 8, 1, 1, 1), 1025);
  }
  // A null source with a supported depth gives 1005.
  EXPECT_EQ(VelmImageConvertDataToFloat16(8, nullptr, 8, 1, b, 8, 1, 1, 1), 1005);
}

TEST(VelmImageConvertData, TheF16CInstructionsGiveTheReferenceHalves) {
  // The F16C kernels exist only on some x86 processors, so the test skips where the level is not
  // available.
  if (!ImageHalfLevelSupported(ImageHalfLevel::kF16C)) GTEST_SKIP() << "no F16C on this processor";
  const ImageHalfKernels& f16c = ImageHalfKernelsFor(ImageHalfLevel::kF16C);
  // Every 16-bit sample and every 8-bit one, scaled as the converters scale them, must give the
  // portable reference's half. The same loop index is then used as a half pattern to check
  // fromHalf.
  for (uint32_t s = 0; s < 0x10000; ++s) {
    const float v16 = static_cast<float>(s) * (1.0f / 65535.0f);
    ASSERT_EQ(f16c.toHalf(v16), VelmImageFloatToHalf(v16)) << s;
    if (s < 256) {
      const float v8 = static_cast<float>(s) * (1.0f / 255.0f);
      ASSERT_EQ(f16c.toHalf(v8), VelmImageFloatToHalf(v8)) << s;
    }
    // As a half pattern, s is NaN when its exponent is all ones and its mantissa is nonzero; only
    // isnan is compared then.
    const bool nan = (s & 0x7C00) == 0x7C00 && (s & 0x03FF) != 0;
    if (nan) {
      EXPECT_TRUE(std::isnan(f16c.fromHalf(static_cast<uint16_t>(s))));
    } else {
      ASSERT_EQ(f16c.fromHalf(static_cast<uint16_t>(s)), VelmImageHalfToFloat(static_cast<uint16_t>(s))) << s;
    }
  }
}

TEST(VelmImageConvertData, ConvertersMatchAPlainReferenceForEverySample) {
  // Every 16-bit sample to half and back, and every 8-bit one, against the reference.
  std::vector<uint16_t> samples(0x10000), halves(0x10000), back(0x10000);
  for (uint32_t i = 0; i < 0x10000; ++i) samples[i] = static_cast<uint16_t>(i);
  // One row of 65536 columns, so the row strides of 0 are never used.
  ASSERT_EQ(VelmImageConvertDataToFloat16(16, reinterpret_cast<const uint8_t*>(samples.data()), 0, 1,
                                          reinterpret_cast<uint8_t*>(halves.data()), 0, 1, 1, 0x10000),
            0);
  for (uint32_t i = 0; i < 0x10000; ++i)
    ASSERT_EQ(halves[i], VelmImageFloatToHalf(static_cast<float>(i) * (1.0f / 65535.0f))) << i;
  std::vector<uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  std::vector<uint16_t> halves8(256);
  ASSERT_EQ(VelmImageConvertDataToFloat16(8, bytes.data(), 0, 1, reinterpret_cast<uint8_t*>(halves8.data()), 0, 1, 1, 256), 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(halves8[i], VelmImageFloatToHalf(static_cast<float>(i) * (1.0f / 255.0f)));

  // Every half that is a number, back to 16 and 8 bits: trunc(h x full scale) in the sample's width.
  std::vector<uint16_t> all(0x10000);
  for (uint32_t i = 0; i < 0x10000; ++i) all[i] = static_cast<uint16_t>(i);
  std::vector<uint8_t> narrow(0x10000);
  ASSERT_EQ(VelmImageConvertDataFromFloat16(16, reinterpret_cast<const uint8_t*>(all.data()), 0, 1,
                                            reinterpret_cast<uint8_t*>(back.data()), 0, 1, 1, 0x10000),
            0);
  ASSERT_EQ(VelmImageConvertDataFromFloat16(8, reinterpret_cast<const uint8_t*>(all.data()), 0, 1, narrow.data(), 0, 1,
                                            1, 0x10000),
            0);
  for (uint32_t h = 0; h < 0x10000; ++h) {
    const float f = VelmImageHalfToFloat(static_cast<uint16_t>(h));
    if (!std::isfinite(f)) continue;
    // The reference multiplies in float, then truncates through double and int64 before narrowing.
    ASSERT_EQ(back[h], static_cast<uint16_t>(static_cast<int64_t>(std::trunc(static_cast<double>(f * 65535.0f))))) << h;
    ASSERT_EQ(narrow[h], static_cast<uint8_t>(static_cast<int64_t>(std::trunc(static_cast<double>(f * 255.0f))))) << h;
  }
  // And single precision, over a sweep of [0, 1].
  std::vector<float> floats(4097);
  // 4097 values from 0 to 1 inclusive, in steps of 1/4096.
  for (size_t i = 0; i < floats.size(); ++i) floats[i] = static_cast<float>(i) / 4096.0f;
  std::vector<uint16_t> fromFloats(floats.size());
  ASSERT_EQ(VelmImageConvertDataFromFloat32(16, reinterpret_cast<const uint8_t*>(floats.data()), 0, 1,
                                            reinterpret_cast<uint8_t*>(fromFloats.data()), 0, 1, 1,
                                            static_cast<int>(floats.size())),
            0);
  for (size_t i = 0; i < floats.size(); ++i)
    ASSERT_EQ(fromFloats[i], static_cast<uint16_t>(std::trunc(floats[i] * 65535.0f))) << i;
}

}  // namespace
