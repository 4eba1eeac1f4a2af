/*
 * Tile arithmetic widened to 64 bits, power-of-two magnification levels, float-to-rational packing
 * and a table of standard exposure times. MakeRational packs every rational returned here.
 * ExposureTimes builds the table once, computing each value and sorting ascending, and
 * FindExposureTime binary-searches it for both exposure lookups.
 */
#include "VelmUtilsNumbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "VelmSaturate.h"

namespace {

uint64_t MakeRational(int64_t numerator, uint32_t denominator) {
  // The numerator keeps only its low 32 bits, so a negative one is stored in two's complement, as
  // in the coordinates below.
  return (uint64_t(denominator) << 32) | uint32_t(numerator);
}

// Standard exposure times, stored exactly as cameras write them (10/30, not 1/3).
using ExposureTable = std::array<_ExposureTimeEntry, 67>;

ExposureTable MakeExposureTable() {
  ExposureTable table = {{
      {1, 8000, "1/8000", 0}, {1, 6400, "1/6400", 0}, {1, 6000, "1/6000", 0}, {1, 5000, "1/5000", 0},
      {1, 4000, "1/4000", 0}, {1, 3200, "1/3200", 0}, {1, 3000, "1/3000", 0}, {1, 2500, "1/2500", 0},
      {1, 2000, "1/2000", 0}, {1, 1600, "1/1600", 0}, {1, 1500, "1/1500", 0}, {1, 1250, "1/1250", 0},
      {1, 1000, "1/1000", 0}, {1, 800, "1/800", 0},   {1, 750, "1/750", 0},   {1, 640, "1/640", 0},
      {1, 500, "1/500", 0},   {1, 400, "1/400", 0},   {1, 350, "1/350", 0},   {1, 320, "1/320", 0},
      {1, 250, "1/250", 0},   {1, 200, "1/200", 0},   {1, 180, "1/180", 0},   {1, 160, "1/160", 0},
      {1, 125, "1/125", 0},   {1, 100, "1/100", 0},   {1, 90, "1/90", 0},     {1, 80, "1/80", 0},
      {1, 60, "1/60", 0},     {1, 50, "1/50", 0},     {1, 45, "1/45", 0},     {1, 40, "1/40", 0},
      {1, 30, "1/30", 0},     {1, 25, "1/25", 0},     {1, 20, "1/20", 0},     {1, 15, "1/15", 0},
      {1, 13, "1/13", 0},     {1, 10, "1/10", 0},     {1, 8, "1/8", 0},       {1, 6, "1/6", 0},
      {1, 5, "1/5", 0},       {1, 4, "1/4", 0},       {10, 30, "1/3", 0},     {10, 25, "1/2.5", 0},
      {1, 2, "1/2", 0},       {10, 16, "1/1.6", 0},   {10, 15, "1/1.5", 0},   {10, 13, "1/1.3", 0},
      {1, 1, "1", 0},         {13, 10, "1.3", 0},     {15, 10, "1.5", 0},     {16, 10, "1.6", 0},
      {2, 1, "2", 0},         {25, 10, "2.5", 0},     {3, 1, "3", 0},         {32, 10, "3.2", 0},
      {4, 1, "4", 0},         {5, 1, "5", 0},         {6, 1, "6", 0},         {8, 1, "8", 0},
      {10, 1, "10", 0},       {13, 1, "13", 0},       {15, 1, "15", 0},       {20, 1, "20", 0},
      {25, 1, "25", 0},       {30, 1, "30", 0},       {2000, 1, "2000", 0},
  }};
  for (_ExposureTimeEntry& e : table) {
    // For example {10, 30} gets 0.33333334, the same value as 1/3 but kept as stored.
    e.value = float(e.numerator) / float(e.denominator);
  }
  // upper_bound in FindExposureTime needs ascending values.
  std::stable_sort(table.begin(), table.end(),
                   [](const _ExposureTimeEntry& a, const _ExposureTimeEntry& b) { return a.value < b.value; });
  return table;
}

// Filled and sorted once, on first use, safely from any thread.
const ExposureTable& ExposureTimes() {
  static const ExposureTable table = MakeExposureTable();
  return table;
}

// The largest standard time not above seconds, or null when there is none.
const _ExposureTimeEntry* FindExposureTime(float seconds) {
  const ExposureTable& table = ExposureTimes();
  // above is the first entry greater than seconds; for 0.3 that is 1/3, so 1/4 is returned.
  const auto above = std::upper_bound(table.begin(), table.end(), seconds,
                                      [](float t, const _ExposureTimeEntry& e) { return t < e.value; });
  // begin means seconds is below 1/8000; end means seconds is at least 2000, or NaN, since no
  // entry then compares greater.
  if (above == table.begin() || above == table.end()) {
    return nullptr;
  }
  return &*(above - 1);
}

}  // namespace

void VelmUtilsCalcTileDimensions(_VelmRect rect, int32_t tileSize, int32_t* tilesDown, int32_t* tilesAcross) {
  int32_t down = 0;
  int32_t across = 0;
  if (tileSize > 0) {
    // Ceiling division done in 64 bits so adding tileSize - 1 cannot overflow: height 1000 with
    // tiles of 256 gives 4 tiles.
    down = int32_t((int64_t(rect.height) + tileSize - 1) / tileSize);
    across = int32_t((int64_t(rect.width) + tileSize - 1) / tileSize);
  }
  if (tilesDown != nullptr) {
    *tilesDown = down;
  }
  if (tilesAcross != nullptr) {
    *tilesAcross = across;
  }
}

_VelmRect VelmUtilsCalcTileRange(_VelmRect rect, int32_t tileSize) {
  if (tileSize <= 0) {
    return {0, 0, 0, 0};
  }
  const int64_t t = tileSize;
  // Example: x 300, width 600, tile 256 gives first column 1 and last column 899 / 256 = 3, so 3
  // columns.
  const int64_t x0 = rect.x / t;
  const int64_t y0 = rect.y / t;
  const int64_t x1 = (int64_t(rect.x) + rect.width - 1) / t;
  const int64_t y1 = (int64_t(rect.y) + rect.height - 1) / t;
  return {int32_t(x0), int32_t(y0), int32_t(x1 - x0 + 1), int32_t(y1 - y0 + 1)};
}

_VelmRect VelmUtilsCalcTileBoundingRectangle(_VelmRect rect, int32_t tileSize) {
  const _VelmRect range = VelmUtilsCalcTileRange(rect, tileSize);
  const int64_t t = tileSize;
  // A non-positive tileSize gives an empty range and so an empty rectangle; the example above
  // becomes x 256, width 768.
  return {int32_t(range.x * t), int32_t(range.y * t), int32_t(range.width * t), int32_t(range.height * t)};
}

float VelmUtilsLevelToMag(int32_t level) { return std::ldexp(1.0f, -level); }

int32_t VelmUtilsMagToLevel(float mag) {
  // -0.6931472 is -ln 2, so this is floor(-log2(mag)): mag 0.3 gives floor(1.737) = 1.
  return VelmSaturateToInt32(std::floor(std::log(mag) / -0.6931472f));
}

int32_t VelmUtilsGetPadCount(int32_t n, int32_t alignment) {
  if (alignment == 0) {
    return 0;
  }
  const int64_t remainder = int64_t(n) % alignment;
  // n 10 with alignment 4 leaves remainder 2, so the pad is 2; the 64-bit remainder keeps
  // INT32_MIN % -1 from overflowing.
  return remainder != 0 ? int32_t(alignment - remainder) : 0;
}

bool VelmUtilsIsFloatEqual(float a, float b, float epsilon) { return std::fabs(a - b) <= epsilon; }

uint64_t VelmUtilsFloatToRational(float value) {
  constexpr double kNumeratorLimit = 268435456.0;  // 2^28
  constexpr uint32_t kDenominatorLimit = 1u << 30;
  double a = std::fabs(double(value));
  uint32_t denominator = 1;
  // Scales by 8 until the magnitude reaches 2^28 or the denominator reaches 2^30; 0 and magnitudes
  // of 2^28 or more keep denominator 1.
  if (a > 0.0 && a < kNumeratorLimit) {
    while (a < kNumeratorLimit && denominator < kDenominatorLimit) {
      a *= 8.0;
      denominator *= 8;
    }
  }
  const double r = a + 0.5;
  const int64_t sign = value < 0.0f ? -1 : 1;
  const int64_t whole = VelmSaturateToInt64(r);
  // A scaled value that divides evenly is a whole number and is returned over 1: 3 scales to 3 *
  // 2^27 with denominator 2^27 and comes back as 3/1.
  if (whole % denominator == 0) {
    return MakeRational(sign * VelmSaturateToInt64(r / denominator), 1);
  }
  // Otherwise the scaled value is kept: 0.5 ends with denominator 2^30 and numerator 2^29.
  return MakeRational(VelmSaturateToInt64(double(sign) * r), denominator);
}

float VelmUtilsRationalToFloat(uint64_t rational) {
  const uint32_t numerator = uint32_t(rational);
  const uint32_t denominator = uint32_t(rational >> 32);
  if (denominator == 0) {
    return 0.0f;
  }
  return float(numerator) / float(denominator);
}

CFStringRef VelmUtilsCreateExposureTimeDisplayString(float seconds) {
  const _ExposureTimeEntry* entry = FindExposureTime(seconds);
  if (entry == nullptr) {
    return nullptr;
  }
  char text[64];
  // Formats the entry's value, not its label, with six decimals: 1/4 gives "0.250000".
  std::snprintf(text, sizeof text, "%f", double(entry->value));
  return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

uint64_t VelmUtilsGetRationalForExposureTime(float seconds) {
  const _ExposureTimeEntry* entry = FindExposureTime(seconds);
  // The rational is the stored pair, so 0.34 answers 10/30 rather than 1/3.
  return entry == nullptr ? 0 : MakeRational(entry->numerator, entry->denominator);
}

const _ExposureTimeEntry* VelmUtilsGetExposureTimeTable(int32_t* count) {
  const ExposureTable& table = ExposureTimes();
  if (count != nullptr) {
    *count = int32_t(table.size());
  }
  return table.data();
}

VelmGPSCoordinate* VelmUtilsCreateVelmGPSCoordinateFromDegrees(VelmGPSCoordinate* coordinate, double degrees) {
  if (coordinate == nullptr) {
    return nullptr;
  }
  // Each part is truncated toward zero and keeps the sign: -12.5 gives -12 degrees, -30 minutes, 0
  // seconds; seconds keep no fraction.
  const double whole = std::trunc(degrees);
  const double minutes = (degrees - whole) * 60.0;
  const double wholeMinutes = std::trunc(minutes);
  const double seconds = (minutes - wholeMinutes) * 60.0;
  coordinate->degrees = MakeRational(VelmSaturateToInt32(whole), 1);
  coordinate->minutes = MakeRational(VelmSaturateToInt32(wholeMinutes), 1);
  coordinate->seconds = MakeRational(VelmSaturateToInt32(seconds), 1);
  return coordinate;
}
