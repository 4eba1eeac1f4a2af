/*
 * Exercises the numeric helpers: tile counts and tile-aligned ranges for a rectangle, power-of-two
 * zoom levels, padding and tolerance checks, packed 64-bit rationals, the standard exposure-time
 * series and degree-to-DMS conversion. Expected rationals are built with the local Rational
 * helper, so each case reads as a numerator and a denominator rather than a raw 64-bit constant.
 * The exposure tests move from the table itself, to snapping arbitrary seconds onto it, to several
 * threads reaching it at the same moment.
 */
#include "VelmCore/VelmUtilsNumbers.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace velm_utils_numbers_tests {
namespace {

// Packs the denominator into the high 32 bits and the numerator into the low 32, the layout the
// rational helpers compare against; Rational(1, 250) is (250 << 32) | 1.
uint64_t Rational(uint32_t numerator, uint32_t denominator) {
  return (uint64_t(denominator) << 32) | numerator;
}

// Converts into a zero-filled 128-byte buffer, so the result is the UTF-8 text up to the first
// zero byte; the display strings compared here are far shorter than the buffer.
std::string Text(CFStringRef s) {
  char buffer[128] = {};
  CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

TEST(VelmUtilsNumbers, TileDimensionsRoundUp) {
  int32_t down = -1, across = -1;
  // Counts round up on each axis: a height of 600 over 256 gives 3 rows down, and a width of 1000
  // gives 4 columns across.
  VelmUtilsCalcTileDimensions({0, 0, 1000, 600}, 256, &down, &across);
  EXPECT_EQ(down, 3);
  EXPECT_EQ(across, 4);
  // The origin plays no part here: a height of 257 needs a second row, while a width of 256 fits
  // exactly in one column.
  VelmUtilsCalcTileDimensions({7, 7, 256, 257}, 256, &down, &across);
  EXPECT_EQ(down, 2);
  EXPECT_EQ(across, 1);
  // A tile size of zero yields zero in both outputs.
  VelmUtilsCalcTileDimensions({0, 0, 10, 10}, 0, &down, &across);
  EXPECT_EQ(down, 0);
  EXPECT_EQ(across, 0);
}

TEST(VelmUtilsNumbers, TileRangeAndBoundingRectangle) {
  struct {
    _VelmRect rect;
    _VelmRect range;
    _VelmRect bounds;
  } cases[] = {
      {{300, 10, 300, 246}, {1, 0, 2, 1}, {256, 0, 512, 256}},
      {{0, 0, 256, 256}, {0, 0, 1, 1}, {0, 0, 256, 256}},
      {{255, 255, 2, 2}, {0, 0, 2, 2}, {0, 0, 512, 512}},
      {{512, 0, 1, 513}, {2, 0, 1, 3}, {512, 0, 256, 768}},
  };
  // Ranges are in tile units with an exclusive far edge. The first case spans x 300 to 600,
  // touching tiles 1 and 2, and y 10 to 256, touching only tile 0. Its bounding rectangle is that
  // range multiplied by 256.
  for (const auto& c : cases) {
    const _VelmRect range = VelmUtilsCalcTileRange(c.rect, 256);
    EXPECT_EQ(range.x, c.range.x);
    EXPECT_EQ(range.y, c.range.y);
    EXPECT_EQ(range.width, c.range.width);
    EXPECT_EQ(range.height, c.range.height);
    const _VelmRect bounds = VelmUtilsCalcTileBoundingRectangle(c.rect, 256);
    EXPECT_EQ(bounds.x, c.bounds.x);
    EXPECT_EQ(bounds.y, c.bounds.y);
    EXPECT_EQ(bounds.width, c.bounds.width);
    EXPECT_EQ(bounds.height, c.bounds.height);
  }
}

TEST(VelmUtilsNumbers, LevelsAndMagnifications) {
  EXPECT_EQ(VelmUtilsLevelToMag(2), 0.25f);
  EXPECT_EQ(VelmUtilsLevelToMag(0), 1.0f);
  EXPECT_EQ(VelmUtilsLevelToMag(-1), 2.0f);
  struct {
    float mag;
    int level;
  } cases[] = {{0.3f, 1}, {3.0f, -2}, {1.0f, 0}, {0.5f, 1}, {0.25f, 2}, {0.126f, 2}, {2.0f, -1}};
  // A magnification between two powers of two maps to the level of the larger one. 0.3 lies
  // between 0.25 and 0.5 and gives level 1, 3.0 lies between 2 and 4 and gives -2, and 0.126, just
  // above 0.125, still gives 2.
  for (const auto& c : cases) {
    EXPECT_EQ(VelmUtilsMagToLevel(c.mag), c.level) << c.mag;
  }
  // Exact powers of two must map back to their own level, for negative as well as positive levels.
  for (int level = -3; level <= 6; ++level) {
    EXPECT_EQ(VelmUtilsMagToLevel(VelmUtilsLevelToMag(level)), level);
  }
}

TEST(VelmUtilsNumbers, PadCountAndFloatEquality) {
  // The pad count is the number of bytes needed to reach the next multiple of the alignment: 10
  // needs 2 to reach 12, and an already aligned 12 needs none.
  EXPECT_EQ(VelmUtilsGetPadCount(10, 4), 2);
  EXPECT_EQ(VelmUtilsGetPadCount(12, 4), 0);
  EXPECT_EQ(VelmUtilsGetPadCount(1, 16), 15);
  // The tolerance is inclusive: a difference of exactly 0.25 still counts as equal.
  EXPECT_TRUE(VelmUtilsIsFloatEqual(1.0f, 1.25f, 0.25f));
  EXPECT_FALSE(VelmUtilsIsFloatEqual(1.0f, 1.26f, 0.25f));
}

TEST(VelmUtilsNumbers, FloatToRational) {
  struct {
    float value;
    uint64_t rational;
  } cases[] = {
      {0.5f, Rational(536870912u, 1073741824u)},
      {3.0f, Rational(3, 1)},
      {1000000.5f, Rational(512000256u, 512)},
      {0.0f, Rational(0, 1)},
      {-3.0f, Rational(uint32_t(-3), 1)},
      {268435456.0f, Rational(268435456u, 1)},
  };
  // Fractions are not reduced: 0.5 comes back as 2^29 over 2^30, while whole values keep a
  // denominator of 1. -3 sits in the numerator as its two's-complement bit pattern, and 1000000.5
  // uses 512 so that 512000256 / 512 is exact.
  for (const auto& c : cases) {
    EXPECT_EQ(VelmUtilsFloatToRational(c.value), c.rational) << c.value;
  }
  // Round trip for values with an exact power-of-8 representation.
  for (float v : {0.5f, 0.125f, 7.75f, 1234.5f, 3.0f}) {
    EXPECT_FLOAT_EQ(VelmUtilsRationalToFloat(VelmUtilsFloatToRational(v)), v);
  }
  EXPECT_FLOAT_EQ(VelmUtilsRationalToFloat(Rational(1, 250)), 0.004f);
  // A zero denominator reads as 0 rather than as the result of a division.
  EXPECT_EQ(VelmUtilsRationalToFloat(Rational(5, 0)), 0.0f);
}

TEST(VelmUtilsNumbers, ExposureTimeTableIsCompleteAndSorted) {
  int32_t count = 0;
  const _ExposureTimeEntry* table = VelmUtilsGetExposureTimeTable(&count);
  // The table is fixed at 67 entries, running from 1/8000 at the short end to a last entry with
  // numerator 2000.
  ASSERT_EQ(count, 67);
  EXPECT_EQ(table[0].denominator, 8000u);
  EXPECT_EQ(table[66].numerator, 2000u);
  // Every entry needs a nonzero denominator and a label, must have a value equal to its own
  // fraction, and must sit strictly above the entry before it.
  for (int i = 0; i < count; ++i) {
    ASSERT_NE(table[i].denominator, 0u);
    ASSERT_NE(table[i].label, nullptr);
    EXPECT_FLOAT_EQ(table[i].value, float(table[i].numerator) / float(table[i].denominator));
    if (i > 0) {
      EXPECT_LT(table[i - 1].value, table[i].value) << table[i].label;
    }
  }
}

TEST(VelmUtilsNumbers, ExposureTimesSnapDownToTheStandardSeries) {
  struct {
    float seconds;
    uint64_t rational;
    const char* display;
  } cases[] = {
      {0.0045f, Rational(1, 250), "0.004000"},
      {14.0f, Rational(13, 1), "13.000000"},
      {0.0001f, 0, nullptr},
      {2000.0f, 0, nullptr},
      {0.34f, Rational(10, 30), "0.333333"},
      {1.0f, Rational(1, 1), "1.000000"},
      {1999.0f, Rational(30, 1), "30.000000"},
  };
  // Times snap down to the largest series entry not above them, so 0.0045 s becomes 1/250 and 14 s
  // becomes 13 s. Below the series, or at 2000 s, the rational is 0 and no display string is made,
  // while 1999 s still snaps to 30 s. The string prints the snapped value with six decimals, not
  // the input, so 10/30 shows as 0.333333.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(VelmUtilsGetRationalForExposureTime(c.seconds), c.rational);
    CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(VelmUtilsCreateExposureTimeDisplayString(c.seconds));
    if (c.display == nullptr) {
      EXPECT_FALSE(text);
    } else {
      ASSERT_TRUE(text);
      EXPECT_EQ(Text(text), c.display);
    }
  }
}

TEST(VelmUtilsNumbers, ExposureTableInitialisesOnceAcrossThreads) {
  std::vector<std::thread> threads;
  std::vector<uint64_t> results(8);
  // Eight threads look up the same time at once, so any lazy setup of the table happens under
  // concurrent first calls; every thread must still receive 1/250.
  for (size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] { results[i] = VelmUtilsGetRationalForExposureTime(0.0045f); });
  }
  for (auto& t : threads) {
    t.join();
  }
  for (uint64_t r : results) {
    EXPECT_EQ(r, Rational(1, 250));
  }
}

TEST(VelmUtilsNumbers, GPSCoordinateFromDegrees) {
  struct {
    double degrees;
    uint32_t d, m, s;
  } cases[] = {{45.5, 45, 30, 0}, {10.75, 10, 45, 0}, {0.0, 0, 0, 0}, {1.0625, 1, 3, 45}};
  // Fractional degrees are split by sixties into whole degrees, minutes and seconds, each stored
  // as n/1. For 1.0625 that gives 1 degree; 0.0625 × 60 = 3.75 gives 3 minutes, and 0.75 × 60
  // gives 45 seconds.
  for (const auto& c : cases) {
    VelmGPSCoordinate coordinate = {};
    // The function fills the caller's record and returns that same pointer; a null record gives
    // null.
    EXPECT_EQ(VelmUtilsCreateVelmGPSCoordinateFromDegrees(&coordinate, c.degrees), &coordinate);
    EXPECT_EQ(coordinate.degrees, Rational(c.d, 1)) << c.degrees;
    EXPECT_EQ(coordinate.minutes, Rational(c.m, 1)) << c.degrees;
    EXPECT_EQ(coordinate.seconds, Rational(c.s, 1)) << c.degrees;
  }
  EXPECT_EQ(VelmUtilsCreateVelmGPSCoordinateFromDegrees(nullptr, 1.0), nullptr);
}

}  // namespace
}  // namespace velm_utils_numbers_tests
