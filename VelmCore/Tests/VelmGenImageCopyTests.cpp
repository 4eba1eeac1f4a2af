#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Image/VelmGenImage.h"
#include "Image/VelmTypeImage.h"
#include "RowWorkerProbe.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The conversion rule, written independently: clamp to [low, high] (a NaN passes), then
// for an integer type truncate toward zero, saturate to int32 (NaN 0) and keep the type's
// low bits; a float type keeps the value.
double Reference(double v, float low, float high, VelmDataType to) {
  if (v < low) v = low;
  if (v > high) v = high;
  if (to == kVelmDataTypeFlt32) return static_cast<float>(v);
  int64_t i = 0;
  if (!std::isnan(v)) i = static_cast<int64_t>(std::trunc(std::fmax(std::fmin(v, 2147483647.0), -2147483648.0)));
  const int bits = 8 * VelmDataTypeSizeOf(to);
  const int64_t modulus = int64_t{1} << bits;
  int64_t low_bits = ((i % modulus) + modulus) % modulus;
  if (VelmDataTypeIsSigned(to) && low_bits >= modulus / 2) low_bits -= modulus;
  return static_cast<double>(low_bits);
}

// Values a sample of the type can hold: both ends of every type's range and around them,
// halves, and for flt32 NaN, the infinities and +-2^31.
std::vector<double> Values(VelmDataType type) {
  const double all[] = {0,      1,      -1,     0.5,    -0.5,     1.5,         127,         128,        255,
                        255.5,  256,    -128,   -129,   32767,    32767.5,     32768,       -32768,     -32769,
                        65535,  65536,  65535.9, 16777217, -16777217, 2147483647, -2147483648.0, 2147483648.0,
                        -2147483904.0, 1e30, -1e30, 3e9, -3e9};
  std::vector<double> values;
  float low = 0, high = 0;
  const double limits[][2] = {{0, 0}, {0, 255}, {0, 65535}, {-32768, 32767}, {-2147483648.0, 2147483647}, {-kInf, kInf}};
  low = static_cast<float>(limits[type][0]);
  high = static_cast<float>(limits[type][1]);
  for (double v : all)
    if (v >= low && v <= high && (type == kVelmDataTypeFlt32 || v == std::trunc(v))) values.push_back(v);
  if (type == kVelmDataTypeFlt32)
    for (double v : {static_cast<double>(kNaN), static_cast<double>(kInf), -static_cast<double>(kInf)})
      values.push_back(v);
  return values;
}

template <typename T>
void StoreAll(VelmGenImage& image, const std::vector<double>& values) {
  T* samples = reinterpret_cast<T*>(image.Address(0, 0));
  for (size_t i = 0; i < values.size(); ++i) samples[i] = static_cast<T>(values[i]);
}

double Load(const VelmGenImage& image, size_t i) {
  double value = 0;
  VelmVisitDataType(image.DataType(), [&](auto* kind) {
    using T = std::remove_pointer_t<decltype(kind)>;
    T sample;
    memcpy(&sample, image.Address(0, 0) + i * sizeof(T), sizeof(T));
    value = static_cast<double>(sample);
  });
  return value;
}

TEST(VelmGenImageCopy, EveryTypePairFollowsTheConversionRule) {
  int checked = 0;
  for (int from = kVelmDataTypeUInt8; from <= kVelmDataTypeFlt32; ++from)
    for (int to = kVelmDataTypeUInt8; to <= kVelmDataTypeFlt32; ++to) {
      const auto sourceType = static_cast<VelmDataType>(from), destType = static_cast<VelmDataType>(to);
      const std::vector<double> values = Values(sourceType);
      const int n = static_cast<int>(values.size());
      // One row; the ranges: the default one, and one that lets every value through.
      for (bool wide : {false, true}) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to << (wide ? " wide" : " default"));
        VelmGenImage source(sourceType, 1, zRect(0, 0, 1, n), zRect(), 0, 0);
        VelmGenImage dest(destType, 1, zRect(0, 0, 1, n), zRect(), 0, 0);
        VelmVisitDataType(sourceType,
                          [&](auto* kind) { StoreAll<std::remove_pointer_t<decltype(kind)>>(source, values); });
        if (wide) {
          source.buffer->minValue = -kInf;
          source.buffer->maxValue = kInf;
        }
        ASSERT_EQ(source.copy_to(destType, dest), 0);
        EXPECT_EQ(dest.buffer->minValue, source.buffer->minValue);
        EXPECT_EQ(dest.buffer->maxValue, source.buffer->maxValue);
        for (int i = 0; i < n; ++i) {
          const double want = Reference(static_cast<float>(Load(source, i)), source.buffer->minValue,
                                        source.buffer->maxValue, destType);
          const double got = Load(dest, i);
          if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got)) << values[i];
          else
            EXPECT_EQ(got, want) << values[i];
          ++checked;
        }
      }
    }
  EXPECT_GT(checked, 500);
}

struct RoundTrip {
  VelmDataType type, through;
  double low, high;  // every integer value of the range
};

TEST(VelmGenImageCopy, RoundTripsInsideTheSourceRangeAreExact) {
  const RoundTrip cases[] = {
      {kVelmDataTypeUInt8, kVelmDataTypeUInt16, 0, 255},     {kVelmDataTypeUInt8, kVelmDataTypeInt16, 0, 255},
      {kVelmDataTypeUInt8, kVelmDataTypeInt32, 0, 255},      {kVelmDataTypeUInt8, kVelmDataTypeFlt32, 0, 255},
      {kVelmDataTypeUInt16, kVelmDataTypeInt32, 0, 65535},   {kVelmDataTypeUInt16, kVelmDataTypeFlt32, 0, 65535},
      {kVelmDataTypeInt16, kVelmDataTypeInt32, 0, 32767},    {kVelmDataTypeInt16, kVelmDataTypeFlt32, 0, 32767},
      {kVelmDataTypeInt16, kVelmDataTypeInt32, -32768, 32767}, {kVelmDataTypeInt16, kVelmDataTypeFlt32, -32768, 32767},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " through " << c.through << " from " << c.low);
    std::vector<double> values;
    for (double v = c.low; v <= c.high; ++v) values.push_back(v);
    const int n = static_cast<int>(values.size());
    // 256 columns wide, margins included, over two rows or more.
    const zRect roi(0, 0, (n + 255) / 256, 256);
    VelmGenImage source(c.type, 1, roi, zRect(), 0, 0);
    source.ZeroTheMemory();
    source.buffer->minValue = static_cast<float>(c.low);
    VelmVisitDataType(c.type, [&](auto* kind) { StoreAll<std::remove_pointer_t<decltype(kind)>>(source, values); });
    const VelmGenImage wide = source.copy(c.through);
    ASSERT_TRUE(wide.HasMemory());
    const VelmGenImage back = wide.copy(c.type);
    EXPECT_TRUE(back.Equals(source));
    for (int i = 0; i < n; i += 97) EXPECT_EQ(Load(wide, static_cast<size_t>(i)), values[static_cast<size_t>(i)]);
  }
}

TEST(VelmGenImageCopy, DocumentedConversions) {
  VelmTypeImage<unsigned char> bytes(2, zRect(0, 0, 4, 4), zRect(), 0, 0);
  bytes = static_cast<unsigned char>(200);
  VelmTypeImage<float> floats(2, zRect(0, 0, 4, 4), zRect(), 0, 0);
  ASSERT_EQ(floats.copy_from(bytes), 0);
  EXPECT_EQ(floats(3, 3, 1), 200.0f);
  EXPECT_EQ(floats.buffer->minValue, 0.0f);
  EXPECT_EQ(floats.buffer->maxValue, 255.0f);

  const struct {
    VelmDataType from, to;
    double value, stored;
  } cases[] = {
      {kVelmDataTypeUInt16, kVelmDataTypeUInt8, 1000, 232},  {kVelmDataTypeUInt16, kVelmDataTypeUInt8, 65535, 255},
      {kVelmDataTypeFlt32, kVelmDataTypeUInt16, 0.7, 0},     {kVelmDataTypeFlt32, kVelmDataTypeUInt16, 1.5, 1},
      {kVelmDataTypeInt16, kVelmDataTypeInt32, -5, 0},       {kVelmDataTypeUInt16, kVelmDataTypeInt16, 65535, -1},
      {kVelmDataTypeInt32, kVelmDataTypeInt32, 16777217, 16777216},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " " << c.value);
    VelmGenImage source(c.from, 1, zRect(0, 0, 1, 1), zRect(), 0, 0);
    VelmGenImage dest(c.to, 1, zRect(0, 0, 1, 1), zRect(), 0, 0);
    VelmVisitDataType(c.from, [&](auto* kind) { StoreAll<std::remove_pointer_t<decltype(kind)>>(source, {c.value}); });
    ASSERT_EQ(dest.copy_from(source), 0);
    EXPECT_EQ(Load(dest, 0), c.stored);
  }
}

TEST(VelmGenImageCopy, RefusedCopiesWriteNothing) {
  VelmGenImage source(kVelmDataTypeUInt8, 3, zRect(0, 0, 4, 4), zRect(), 0, 0);
  source.SetTheMemory(9.0f);
  const struct {
    const char* what;
    VelmGenImage dest;
    VelmDataType destType;
    int status;
  } cases[] = {
      {"no overlap", VelmGenImage(kVelmDataTypeFlt32, 3, zRect(10, 10, 14, 14), zRect(), 0, 0), kVelmDataTypeFlt32,
       1002},
      {"other channels", VelmGenImage(kVelmDataTypeFlt32, 4, zRect(0, 0, 4, 4), zRect(), 0, 0), kVelmDataTypeFlt32,
       1002},
      {"not the destination's type", VelmGenImage(kVelmDataTypeFlt32, 3, zRect(0, 0, 4, 4), zRect(), 0, 0),
       kVelmDataTypeUInt16, 1005},
      {"no such type", VelmGenImage(kVelmDataTypeFlt32, 3, zRect(0, 0, 4, 4), zRect(), 0, 0),
       static_cast<VelmDataType>(6), 1002},
      {"no destination buffer", VelmGenImage(), kVelmDataTypeFlt32, 1002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VelmGenImage dest(c.dest);
    if (dest.HasMemory()) {
      dest.ZeroTheMemory();
      dest.buffer->minValue = -4.0f;
      dest.buffer->maxValue = 4.0f;
    }
    EXPECT_EQ(source.copy_to(c.destType, dest), c.status);
    if (dest.HasMemory()) {
      EXPECT_EQ(dest.buffer->minValue, -4.0f);
      EXPECT_EQ(dest.buffer->maxValue, 4.0f);
      EXPECT_EQ(*reinterpret_cast<float*>(dest.Address(dest.buffer->memRoi.top, dest.buffer->memRoi.left)), 0.0f);
    }
  }
  VelmGenImage none;
  VelmGenImage dest(kVelmDataTypeFlt32, 3, zRect(0, 0, 4, 4), zRect(), 0, 0);
  EXPECT_EQ(none.copy_to(kVelmDataTypeFlt32, dest), 1002);
  EXPECT_EQ(dest.copy_from(none), 1002);
}

TEST(VelmGenImageCopy, CopyValuesCopiesTheOverlapOrAGivenRectangle) {
  VelmGenImage source(kVelmDataTypeUInt16, 2, zRect(0, 0, 6, 6), zRect(), 0, 0);
  source.SetTheMemory(11.0f);
  VelmGenImage dest(kVelmDataTypeUInt16, 2, zRect(3, 4, 9, 9), zRect(), 1, 1);
  dest.ZeroTheMemory();
  VelmGenImage other(kVelmDataTypeUInt8, 2, zRect(0, 0, 6, 6), zRect(), 0, 0);
  EXPECT_EQ(other.copy_values(source, zRect()), 1005);
  EXPECT_EQ(dest.copy_values(source, zRect(0, 0, 6, 6)), 1005) << "not inside both";
  EXPECT_EQ(*reinterpret_cast<uint16_t*>(dest.Address(2, 3)), 0);
  ASSERT_EQ(dest.copy_values(source, zRect()), 0);
  const zRect overlap(2, 3, 6, 6);
  for (int r = 2; r < 10; ++r)
    for (int c = 3; c < 10; ++c)
      EXPECT_EQ(reinterpret_cast<uint16_t*>(dest.Address(r, c))[1], overlap.Contains(c, r) ? 11 : 0) << r << "," << c;
  source.SetTheMemory(12.0f);
  ASSERT_EQ(dest.copy_values(source, zRect(4, 4, 5, 6)), 0);
  EXPECT_EQ(reinterpret_cast<uint16_t*>(dest.Address(4, 5))[0], 12);
  EXPECT_EQ(reinterpret_cast<uint16_t*>(dest.Address(3, 5))[0], 11);
  VelmGenImage none, none2;
  EXPECT_EQ(none.copy_values(none2, zRect()), 0);
}

TEST(VelmGenImageCopy, CopyKeepsTheGeometry) {
  VelmGenImage none;
  EXPECT_EQ(none.copy(kVelmDataTypeNone).buffer, nullptr);
  VelmGenImage bytes(kVelmDataTypeUInt8, 3, zRect(1, 2, 5, 7), zRect(0, 0, 8, 9), 2, 1);
  bytes.SetTheMemory(250.0f);
  const VelmGenImage floats = bytes.copy(kVelmDataTypeFlt32);
  ASSERT_TRUE(floats.HasMemory());
  EXPECT_EQ(floats.DataType(), kVelmDataTypeFlt32);
  EXPECT_EQ(floats.buffer->roi, bytes.buffer->roi);
  EXPECT_EQ(floats.buffer->memRoi, bytes.buffer->memRoi);
  EXPECT_EQ(floats.buffer->original, bytes.buffer->original);
  EXPECT_EQ(floats.buffer->marginX, 2);
  EXPECT_EQ(floats.buffer->marginY, 1);
  EXPECT_EQ(floats.buffer->refCount, 1);
  EXPECT_EQ(*reinterpret_cast<float*>(floats.Address(0, 0)), 250.0f);
  const VelmGenImage same = bytes.copy(kVelmDataTypeNone);
  EXPECT_TRUE(same.Equals(bytes));
  EXPECT_NE(same.buffer, bytes.buffer);

  VelmTypeImage<unsigned char> typed(bytes);
  const VelmTypeImage<unsigned char> deep = typed.copy();
  EXPECT_EQ(deep.buffer->refCount, 1);
  EXPECT_TRUE(deep.Equals(bytes));
  EXPECT_EQ(deep(4, 6, 2), 250);
  const VelmTypeImage<float> converted(bytes, true);
  EXPECT_TRUE(converted.Equals(floats));
  VelmGenImage deepGeneric(bytes, true);
  EXPECT_TRUE(deepGeneric.Equals(bytes));
  EXPECT_NE(deepGeneric.buffer, bytes.buffer);
  VelmGenImage allocated;
  ASSERT_EQ(allocated.alloc_as(kVelmDataTypeUInt16, bytes, true), 0);
  EXPECT_EQ(*reinterpret_cast<uint16_t*>(allocated.Address(0, 0)), 250);
  EXPECT_EQ(allocated.alloc_as(allocated, true), 0) << "from itself";
  EXPECT_EQ(*reinterpret_cast<uint16_t*>(allocated.Address(0, 0)), 250);
}

TEST(VelmGenImageCopy, WorkersSplitTheRowsAndAFailedStartIsReported) {
  VelmGenImage source(kVelmDataTypeUInt8, 1, zRect(4, 0, 5, 8), zRect(), 0, 0);
  source.SetTheMemory(3.0f);
  VelmGenImage dest(kVelmDataTypeFlt32, 1, zRect(4, 0, 5, 8), zRect(), 0, 0);
  {
    RowWorkerProbe probe;
    ASSERT_EQ(dest.copy_from(source), 0);
    EXPECT_EQ(probe.Starts(), (std::vector<RowWorkerProbe::Start>{{0, 4, 5}, {1, 5, 5}}));
  }
  VelmGenImage tall(kVelmDataTypeUInt8, 1, zRect(0, 0, 5, 2), zRect(), 0, 0);
  tall.SetTheMemory(3.0f);
  VelmGenImage tallDest(kVelmDataTypeFlt32, 1, zRect(0, 0, 5, 2), zRect(), 0, 0);
  tallDest.ZeroTheMemory();
  RowWorkerProbe probe(1);
  EXPECT_EQ(tallDest.copy_from(tall), 1002);
  EXPECT_EQ(*reinterpret_cast<float*>(tallDest.Address(2, 1)), 3.0f) << "worker 0's rows";
  EXPECT_EQ(*reinterpret_cast<float*>(tallDest.Address(3, 0)), 0.0f) << "worker 1 never ran";
}

}  // namespace
