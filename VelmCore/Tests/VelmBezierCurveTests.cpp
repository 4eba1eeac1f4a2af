/*
 * Tests VelmBezierCurve, a curve over a fixed number of control-point slots held in unit
 * coordinates, where an empty slot holds (-1, -1), and a table of float samples rebuilt from the
 * active slots by calculateCurve. Tests either use the neutral curve made by the constructor or
 * build one with CurveWith, which sets every slot and then recalculates. Samples must be read only
 * after calculateCurve whenever slots change. Samples are checked exactly at the points, on the
 * flat runs before the first point and after the last, and against worked Bezier values between
 * points. Preset dictionaries, the XML property-list round trip, copying and equality are covered
 * too.
 */
#include "Image/VelmBezierCurve.h"

#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>

#include <cmath>
#include <vector>

#include "VelmCore/VelmUtilsPropertyList.h"

namespace velm_bezier_curve_tests {
namespace {

// Returns the sample table by value, so a test can index it or change it and hand it back through
// setSamples.
std::vector<float> Samples(const VelmBezierCurve& curve) {
  std::vector<float> samples;
  curve.getSamples(samples);
  return samples;
}

// A curve with only the given active slots.
VelmBezierCurve CurveWith(const std::vector<_VelmPointF>& active, int sampleCount = 256, int slots = 16) {
  // The caller must pass no more active points than there are slots, since they are copied into
  // the first slots by index.
  VelmBezierCurve curve(0, sampleCount, slots);
  // Every slot starts empty, so only the given points take part in the curve.
  std::vector<_VelmPointF> points(static_cast<size_t>(slots), _VelmPointF{-1.0f, -1.0f});
  for (size_t i = 0; i < active.size(); ++i) points[i] = active[i];
  curve.setControlPoints(points);
  // Without this the samples would still be those of the neutral curve made by the constructor.
  curve.calculateCurve();
  return curve;
}

TEST(VelmBezierCurve, NewCurveIsNeutral) {
  VelmBezierCurve curve(0, 256, 16);
  std::vector<_VelmPointF> points;
  curve.getControlPoints(points);
  ASSERT_EQ(points.size(), 16u);
  EXPECT_EQ(points[0].x, 0.0f);
  EXPECT_EQ(points[0].y, 1.0f);
  for (int i = 1; i < 15; ++i) EXPECT_FALSE(curve.isValidControlPoint(points[static_cast<size_t>(i)])) << i;
  EXPECT_EQ(points[15].x, 1.0f);
  EXPECT_EQ(points[15].y, 0.0f);

  const std::vector<float> samples = Samples(curve);
  ASSERT_EQ(samples.size(), 256u);
  // Sample k is (255 - k) / 255; for example, sample 51 is 204 / 255 = 0.8.
  for (int k = 0; k < 256; ++k) EXPECT_FLOAT_EQ(samples[static_cast<size_t>(k)], (255 - k) / 255.0f) << k;
  EXPECT_EQ(curve.sampleCount(), 256);
  EXPECT_EQ(curve.curvePointCount(), 256);
  EXPECT_EQ(curve.controlPointCount(), 16);
  EXPECT_EQ(curve.minControlPointX(), 0);
  EXPECT_EQ(curve.maxControlPointX(), 255);
  // The far distance (512) shows when the only active slot lies far away.
  EXPECT_EQ(curve.convertPercentToPixels(_VelmPointF{1.0f, 0.5f}).x, 255);  // 255.999 truncated

  // The vector starts with two stray bytes, so the size check shows that getSamplePoints replaces
  // the contents rather than appending to them.
  std::vector<unsigned char> bytes{9, 9};
  curve.getSamplePoints(bytes);
  ASSERT_EQ(bytes.size(), 256u);
  // Each byte is the sample scaled to 0..255, so byte k is 255 - k on the neutral line.
  for (int k = 0; k < 256; ++k) EXPECT_EQ(bytes[static_cast<size_t>(k)], 255 - k) << k;
}

TEST(VelmBezierCurve, SetControlPointStoresUnitCoordinatesAndSelects) {
  VelmBezierCurve curve(0, 256, 16);
  // The point is given in pixels; it is stored divided by 255, so 128 becomes about 0.502, and
  // slot 5 becomes the selected slot.
  curve.setControlPoint(5, _VelmPoint{128, 64});
  EXPECT_EQ(curve.selectedControlPoint(), 5);
  EXPECT_FLOAT_EQ(curve.pointAt(5).x, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(curve.pointAt(5).y, 64.0f / 255.0f);
  // The stray entry is replaced: the result holds slots 0, 5 and 15 in slot order, given in
  // pixels.
  std::vector<_VelmPoint> active{{7, 7}};
  curve.getActiveControlPoints(active);
  ASSERT_EQ(active.size(), 3u);
  EXPECT_EQ(active[1].x, 128);
  EXPECT_EQ(active[1].y, 64);
  curve.clearControlPoint(5);
  EXPECT_FALSE(curve.isValidControlPoint(curve.pointAt(5)));
  // Slots out of range are ignored and read as empty.
  curve.setControlPoint(16, _VelmPoint{1, 1});
  curve.setControlPoint(-1, _VelmPoint{1, 1});
  // Neither ignored call moves the selection away from slot 5.
  EXPECT_EQ(curve.selectedControlPoint(), 5);
  EXPECT_EQ(curve.pointAt(99).x, -1.0f);
}

TEST(VelmBezierCurve, NeutralCurveRecomputesAsAStraightLine) {
  VelmBezierCurve curve(0, 256, 16);
  // Recalculating the two default end points reproduces the straight line within 1e-5, and the two
  // ends come out exact.
  curve.calculateCurve();
  const std::vector<float> samples = Samples(curve);
  EXPECT_EQ(samples.front(), 1.0f);
  EXPECT_EQ(samples.back(), 0.0f);
  for (int k = 0; k < 256; ++k) EXPECT_NEAR(samples[static_cast<size_t>(k)], (255 - k) / 255.0f, 1e-5f) << k;
}

TEST(VelmBezierCurve, OneActivePointFlattensTheCurve) {
  const VelmBezierCurve curve = CurveWith({{0.5f, 0.3f}});
  // With one active point there is no segment, so every sample takes that point's y.
  for (float sample : Samples(curve)) EXPECT_FLOAT_EQ(sample, 0.3f);
}

TEST(VelmBezierCurve, EndsAreFilledAndPointsMetExactly) {
  // The points fall at pixels 0.25 * 255 = 63.75 and 0.75 * 255 = 191.25, which land on samples 64
  // and 191.
  const VelmBezierCurve curve = CurveWith({{0.25f, 0.8f}, {0.75f, 0.2f}});
  const std::vector<float> samples = Samples(curve);
  // Samples before the first point copy its y exactly.
  for (int k = 0; k <= 63; ++k) EXPECT_EQ(samples[static_cast<size_t>(k)], 0.8f) << k;
  EXPECT_EQ(samples[64], 0.8f);
  EXPECT_EQ(samples[191], 0.2f);
  // The segment runs round(127.5) = 128 steps from sample 64, one past t = 1.
  EXPECT_NE(samples[192], 0.2f);
  EXPECT_NEAR(samples[192], 0.2f, 0.01f);
  for (int k = 193; k < 256; ++k) EXPECT_EQ(samples[static_cast<size_t>(k)], 0.2f) << k;
  // Between the points the single segment is a straight line, falling throughout.
  for (int k = 65; k < 191; ++k) {
    EXPECT_LT(samples[static_cast<size_t>(k)], samples[static_cast<size_t>(k - 1)]) << k;
    // A straight line from 0.8 at sample 64 over 127.5 pixels; for example, sample 128 is expected
    // near 0.8 - 0.6 * 64 / 127.5, about 0.499.
    EXPECT_NEAR(samples[static_cast<size_t>(k)], 0.8f - 0.6f * (k - 64) / 127.5f, 2e-3f) << k;
  }
}

TEST(VelmBezierCurve, InnerHandlesFollowTheNeighboursAndStayInRange) {
  // An S curve through three points, with the middle one lifted above the line.
  const VelmBezierCurve curve = CurveWith({{0.0f, 1.0f}, {0.5f, 0.1f}, {1.0f, 0.0f}});
  const std::vector<float> samples = Samples(curve);
  EXPECT_EQ(samples[0], 1.0f);
  EXPECT_EQ(samples[128], 0.1f);
  EXPECT_EQ(samples[255], 0.0f);
  for (float sample : samples) {
    EXPECT_GE(sample, 0.0f);
    EXPECT_LE(sample, 1.0f);
  }
  // First segment: h2 = 0.1 - s3 * 0.5 / 3 with s3 = -1, h1 = 1 + (h2 - 1) / 2; at t = 0.5
  // the Bezier value is (y1 + 3 h1 + 3 h2 + y2) / 8.
  const float h2 = 0.1f + 0.5f / 3.0f;
  // h1 lies halfway between y1 = 1 and h2, about 0.633.
  const float h1 = 1.0f + (h2 - 1.0f) * 0.5f;
  // Sample 64 over a segment 0.5 wide in x, or 127.5 pixels, gives t = 64 / 127.5, about 0.502.
  const float t = 64.0f / 0.5f / 255.0f;
  const float u = 1.0f - t;
  // The cubic Bezier in Bernstein form, running from y1 = 1 through the handles to y2 = 0.1.
  const float expected = u * u * u * 1.0f + 3 * u * u * t * h1 + 3 * u * t * t * h2 + t * t * t * 0.1f;
  EXPECT_FLOAT_EQ(samples[64], expected);
}

TEST(VelmBezierCurve, PointsOutOfOrderDrawNoSegment) {
  VelmBezierCurve curve(0, 256, 4);
  // Filling every sample with 0.5 first means that any sample the calculation left untouched would
  // still show 0.5.
  std::vector<float> marked(256, 0.5f);
  curve.setSamples(marked);
  // Four slots with x decreasing: the first point is at 0.75 and the second at 0.25.
  curve.setControlPoints({{0.75f, 0.9f}, {0.25f, 0.1f}, {-1, -1}, {-1, -1}});
  curve.calculateCurve();
  const std::vector<float> samples = Samples(curve);
  EXPECT_EQ(samples[0], 0.9f);        // before the first active point: its y
  EXPECT_EQ(samples[255], 0.1f);      // from the last active point on: its y
  EXPECT_EQ(samples[191], 0.9f);      // the points themselves
  EXPECT_EQ(samples[64], 0.1f);
  // Out-of-order points still leave the table at its full length.
  EXPECT_EQ(samples.size(), 256u);
}

TEST(VelmBezierCurve, TwoPointsAtOneXGiveNoNaN) {
  // The two middle points share x = 0.5, which gives a segment of zero width; the test checks only
  // that no sample is NaN.
  const VelmBezierCurve curve = CurveWith({{0.0f, 1.0f}, {0.5f, 0.7f}, {0.5f, 0.2f}, {1.0f, 0.0f}});
  for (float sample : Samples(curve)) EXPECT_FALSE(std::isnan(sample));
}

TEST(VelmBezierCurve, ClosestControlPointAndIndices) {
  VelmBezierCurve curve(0, 256, 16);
  EXPECT_EQ(curve.getClosestControlPoint(130.0f), 8);  // nothing within 1/32: a new slot
  // At 3 pixels, slot 0 at x = 0 is within 256 / 32 = 8 pixels, so it is returned; at 250 the same
  // holds for slot 15 at 255.
  EXPECT_EQ(curve.getClosestControlPoint(3.0f), 0);
  EXPECT_EQ(curve.getClosestControlPoint(250.0f), 15);
  // Half of the 16 slots, 0.5 * 16, gives slot 8.
  EXPECT_EQ(curve.pointIndex(0.5f), 8);
  EXPECT_EQ(curve.curveIndex(1.0f), 255);
  EXPECT_EQ(curve.curveIndex(0.0f), 0);
  EXPECT_FLOAT_EQ(curve.curveAt(1.0f), 0.0f);
  EXPECT_FLOAT_EQ(curve.curveAt(0), 1.0f);
  EXPECT_EQ(curve.curveAt(256), 0.0f);
  EXPECT_EQ(curve.pointAt(1.0f).x, 1.0f);
  // Pixels are divided by 255: 51 / 255 = 0.2 and 255 / 255 = 1.
  const _VelmPointF percent = curve.convertPixelsToPercent(_VelmPoint{51, 255});
  EXPECT_FLOAT_EQ(percent.x, 0.2f);
  EXPECT_FLOAT_EQ(percent.y, 1.0f);
}

TEST(VelmBezierCurve, SmallCountsAreRaised) {
  // Id 3; a sample count of 1 is raised to 2 and a slot count of 0 is raised to 1.
  VelmBezierCurve curve(3, 1, 0);
  EXPECT_EQ(curve.sampleCount(), 2);
  EXPECT_EQ(curve.controlPointCount(), 1);
  EXPECT_EQ(curve.pointAt(0).x, 0.0f);
  EXPECT_EQ(curve.pointAt(0).y, 1.0f);
  curve.calculateCurve();
  // The only slot holds (0, 1), so the whole curve is flat at 1.
  for (float sample : Samples(curve)) EXPECT_EQ(sample, 1.0f);
  // With a single slot, even a position one pixel in finds slot 0.
  EXPECT_EQ(curve.getClosestControlPoint(1.0f), 0);
}

TEST(VelmBezierCurve, PresetDataRoundTrip) {
  VelmBezierCurve curve(7, 256, 16);
  curve.setControlPoint(5, _VelmPoint{128, 64});
  // The dictionary holds one entry per slot under controlPoints, plus curveVersion.
  CFMutableDictionaryRef data = curve.presetData();
  ASSERT_NE(data, nullptr);
  CFArrayRef points = static_cast<CFArrayRef>(CFDictionaryGetValue(data, CFSTR("controlPoints")));
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(CFArrayGetCount(points), 16);
  int empty = 0;
  for (CFIndex i = 0; i < CFArrayGetCount(points); ++i) {
    auto element = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(points, i));
    float x = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(element, CFSTR("controlPointX"))), kCFNumberFloatType, &x);
    if (x == -1.0f) ++empty;
  }
  // Only slots 0, 5 and 15 are active, so 13 of the 16 entries hold x = -1.
  EXPECT_EQ(empty, 13);
  int version = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(data, CFSTR("curveVersion"))), kCFNumberIntType, &version);
  EXPECT_EQ(version, 2);

  // Through the property-list form that the preset files hold.
  auto xmlHolder = CFRef<CFDataRef>::Adopt(VelmUtilsCreateXMLData(nullptr, data));
  CFDataRef xml = xmlHolder.get();
  ASSERT_NE(xml, nullptr);
  // The reader starts with 4 slots, and the data supplies 16. It is made with new because it is
  // ended by deletePreset rather than by delete.
  VelmBezierCurve* read = new VelmBezierCurve(0, 256, 4);
  // A return value of 0 means success; the id, the selection and the slot count all come from the
  // data.
  ASSERT_EQ(read->initWithPresetRawData(xml), 0);
  EXPECT_EQ(read->id(), 7);
  EXPECT_EQ(read->selectedControlPoint(), 5);
  EXPECT_EQ(read->controlPointCount(), 16);
  // The source is recalculated so that its samples reflect slot 5 before the comparison; as the
  // copy test shows, == also compares samples.
  curve.calculateCurve();
  EXPECT_TRUE(*read == curve);
  read->deletePreset();
}

TEST(VelmBezierCurve, PresetReadingKeepsDefaultsAndIgnoresExtraElements) {
  auto dict = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  auto points = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  // Three point entries are built while the count says 2, so the third entry should be ignored.
  const float xs[] = {0.0f, 0.5f, 1.0f};
  for (float x : xs) {
    auto point = CFRef<CFMutableDictionaryRef>::Adopt(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    auto number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberFloatType, &x));
    CFDictionarySetValue(point.get(), CFSTR("controlPointX"), number.get());  // no y: -1
    CFArrayAppendValue(points.get(), point.get());
  }
  CFDictionarySetValue(dict.get(), CFSTR("controlPoints"), points.get());
  int two = 2;
  auto count = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberIntType, &two));
  CFDictionarySetValue(dict.get(), CFSTR("controlPointCount"), count.get());

  // The curve starts with id 9, 16 samples and 8 slots, all of which the dictionary may change.
  VelmBezierCurve curve(9, 16, 8);
  curve.initWithPresetData(dict.get());
  // The dictionary has no id, and the id becomes 0 rather than keeping 9.
  EXPECT_EQ(curve.id(), 0);
  // The slot count comes from controlPointCount, and the third array entry is dropped.
  EXPECT_EQ(curve.controlPointCount(), 2);
  std::vector<_VelmPointF> slots;
  curve.getControlPoints(slots);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[1].x, 0.5f);
  // The missing y reads as -1, so slot 1 is empty even though its x is 0.5.
  EXPECT_EQ(slots[1].y, -1.0f);

  // A dictionary without a slot count keeps the curve's.
  VelmBezierCurve other(1, 16, 8);
  auto bare = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  other.initWithPresetData(bare.get());
  EXPECT_EQ(other.controlPointCount(), 8);
}

TEST(VelmBezierCurve, CopiesCompareEqualUntilASampleMoves) {
  VelmBezierCurve curve(4, 256, 16);
  curve.setName(VelmString("Mine"));
  curve.setControlPoint(3, _VelmPoint{60, 40});
  curve.calculateCurve();
  VelmBezierCurve copy(curve);
  EXPECT_TRUE(copy == curve);
  EXPECT_FALSE(copy != curve);
  EXPECT_EQ(CFDictionaryGetCount(copy.VelmPreset::presetData()), 0);  // preset data is not copied

  std::vector<float> samples = Samples(copy);
  // Adding 2^-20, about 1e-6, to one sample is enough to break equality, so samples are compared
  // more tightly than that.
  samples[10] += 1.0f / (1 << 20);
  copy.setSamples(samples);
  EXPECT_FALSE(copy == curve);

  VelmBezierCurve assigned(0, 16, 2);
  assigned = curve;
  EXPECT_TRUE(assigned == curve);
  VelmBezierCurve& same = assigned;  // self-assignment through an alias
  // Assigning an object to itself must leave its contents intact.
  assigned = same;
  EXPECT_TRUE(assigned == curve);
  EXPECT_EQ(Samples(assigned).size(), 256u);
}

}  // namespace
}  // namespace velm_bezier_curve_tests
