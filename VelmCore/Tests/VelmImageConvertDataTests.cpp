// Half-precision conversion and the sample converters of converting transfers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "VelmImageConvertData.h"

namespace {

struct HalfCase {
  float value;
  uint16_t half;
};

TEST(VelmImageConvertData, FloatToHalfRoundsToNearestEven) {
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
  EXPECT_EQ(VelmImageFloatToHalf(NAN) & 0x7C00, 0x7C00);
  EXPECT_NE(VelmImageFloatToHalf(NAN) & 0x03FF, 0);
}

TEST(VelmImageConvertData, EveryHalfSurvivesARoundTripThroughFloat) {
  for (uint32_t h = 0; h < 0x10000; ++h) {
    const bool nan = (h & 0x7C00) == 0x7C00 && (h & 0x03FF) != 0;
    if (nan) {
      EXPECT_TRUE(std::isnan(VelmImageHalfToFloat(static_cast<uint16_t>(h))));
      continue;
    }
    ASSERT_EQ(VelmImageFloatToHalf(VelmImageHalfToFloat(static_cast<uint16_t>(h))), h) << std::hex << h;
  }
  EXPECT_EQ(VelmImageHalfToFloat(0x0001), 0x1p-24f);
  EXPECT_EQ(VelmImageHalfToFloat(0x3C00), 1.0f);
}

std::vector<uint16_t> Halves(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> out(bytes.size() / 2);
  memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

TEST(VelmImageConvertData, ToFloat16AppendsOpaqueAlphaFromThreeToFourChannels) {
  const uint8_t rgb[] = {0, 255, 51, 255, 0, 102};  // two pixels, one row
  std::vector<uint8_t> out(2 * 4 * 2, 0xEE);
  ASSERT_EQ(VelmImageConvertDataToFloat16(8, rgb, sizeof rgb, 3, out.data(), out.size(), 4, 1, 2), 0);
  const std::vector<uint16_t> expected = {0x0000, 0x3C00, VelmImageFloatToHalf(51 * (1.0f / 255.0f)), 0x3C00,
                                          0x3C00, 0x0000, VelmImageFloatToHalf(102 * (1.0f / 255.0f)), 0x3C00};
  EXPECT_EQ(Halves(out), expected);
}

TEST(VelmImageConvertData, ToFloat16SkipsTheFourthSampleFromFourToThreeChannels) {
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
  const uint16_t halves[] = {0x3C00, 0x3800, 0x0000, 0x3555};
  uint8_t eight[4] = {};
  ASSERT_EQ(VelmImageConvertDataFromFloat16(8, reinterpret_cast<const uint8_t*>(halves), 8, 4, eight, 4, 4, 1, 1), 0);
  EXPECT_EQ(std::vector<uint8_t>(eight, eight + 4), (std::vector<uint8_t>{255, 127, 0, 84}));
  uint16_t sixteen[4] = {};
  ASSERT_EQ(VelmImageConvertDataFromFloat16(16, reinterpret_cast<const uint8_t*>(halves), 8, 4,
                                            reinterpret_cast<uint8_t*>(sixteen), 8, 4, 1, 1),
            0);
  EXPECT_EQ(std::vector<uint16_t>(sixteen, sixteen + 4), (std::vector<uint16_t>{65535, 32767, 0, 21839}));

  const float floats[] = {1.0f, 0.5f, 0.25f};
  uint16_t fromFloats[4] = {1, 1, 1, 1};
  ASSERT_EQ(VelmImageConvertDataFromFloat32(16, reinterpret_cast<const uint8_t*>(floats), 12, 3,
                                            reinterpret_cast<uint8_t*>(fromFloats), 8, 4, 1, 1),
            0);
  EXPECT_EQ(std::vector<uint16_t>(fromFloats, fromFloats + 4), (std::vector<uint16_t>{65535, 32767, 16383, 65535}));
}

TEST(VelmImageConvertData, RowStridesAreKeptAndPaddingUntouched) {
  // Two rows of one gray pixel, the source rows 3 bytes apart, the destination rows 6.
  const uint8_t src[] = {255, 0xAA, 0xAA, 0, 0xAA, 0xAA};
  std::vector<uint8_t> dst(12, 0xEE);
  ASSERT_EQ(VelmImageConvertDataToFloat16(8, src, 3, 1, dst.data(), 6, 1, 2, 1), 0);
  EXPECT_EQ(Halves(dst), (std::vector<uint16_t>{0x3C00, 0xEEEE, 0xEEEE, 0x0000, 0xEEEE, 0xEEEE}));
}

TEST(VelmImageConvertData, OtherDepthsAreNotSupported) {
  uint8_t a[8] = {}, b[8] = {};
  for (int depth : {1, 32, 0}) {
    EXPECT_EQ(VelmImageConvertDataToFloat16(depth, a, 8, 1, b, 8, 1, 1, 1), 1025);
    EXPECT_EQ(VelmImageConvertDataFromFloat16(depth, a, 8, 1, b, 8, 1, 1, 1), 1025);
    EXPECT_EQ(VelmImageConvertDataFromFloat32(depth, a, 8, 1, b, 8, 1, 1, 1), 1025);
  }
  EXPECT_EQ(VelmImageConvertDataToFloat16(8, nullptr, 8, 1, b, 8, 1, 1, 1), 1005);
}

}  // namespace
