/*
 * Tests the integer and float rectangle helpers by value. Each check builds rectangles as {x, y,
 * width, height}, calls one function and compares fields: integers exactly, floats with
 * EXPECT_FLOAT_EQ. Case tables cover intersection, supersect, emptiness, conversion to integers,
 * edges and centres, tolerant equality, containment, outcodes, insets and scales, proportional
 * fitting, and mapping between a frame and unit coordinates.
 */
#include "VelmCore/VelmRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One expectation per field, so a failure names the field that differs.
void ExpectRect(_VelmRect r, int x, int y, int w, int h) {
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.width, w);
  EXPECT_EQ(r.height, h);
}

void ExpectRectF(_VelmRectF r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.width, w);
  EXPECT_FLOAT_EQ(r.height, h);
}

struct RectPairCase {
  _VelmRect a;
  _VelmRect b;
  _VelmRect expected;
};

// The expected values show the rules. Disjoint rectangles give all zeros, not just a zero size.
// Rectangles touching at x 10 keep origin (10, 0) with width 0 and height 5. {-5,-5,10,10} and
// {0,0,10,10} share 0 to 5 on each axis.
TEST(VelmRect, IntersectKeepsTouchingOriginAndZeroesDisjoint) {
  const RectPairCase cases[] = {
      {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
      {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {0, 11, 10, 10}, {0, 0, 0, 0}},
      {{-5, -5, 10, 10}, {0, 0, 10, 10}, {0, 0, 5, 5}},
  };
  for (const auto& c : cases) {
    // The trace names the case by b's origin.
    SCOPED_TRACE(testing::Message() << c.b.x << "," << c.b.y);
    const _VelmRect r = VelmRectIntersect(c.a, c.b);
    ExpectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    // Intersection is symmetric.
    EXPECT_TRUE(VelmRectEqual(r, VelmRectIntersect(c.b, c.a)));
  }
}

// Here x + width of a would exceed int32, so the expected {max-5, 0, 5, 5} shows the intersection
// is found without that sum overflowing.
TEST(VelmRect, IntersectNearIntegerLimitsDoesNotOverflow) {
  const int32_t max = std::numeric_limits<int32_t>::max();
  const _VelmRect r = VelmRectIntersect({max - 10, 0, max, 5}, {max - 5, 0, 5, 5});
  ExpectRect(r, max - 5, 0, 5, 5);
}

// A rectangle of zero width or zero height is ignored wherever it lies. Otherwise the result is
// the bounding box: {-3,2,1,1} and {0,0,4,1} span x -3 to 4 and y 0 to 3, giving {-3,0,7,3}.
TEST(VelmRect, SupersectTakesTheOtherWhenOneIsEmpty) {
  const RectPairCase cases[] = {
      {{0, 0, 0, 7}, {3, 4, 5, 6}, {3, 4, 5, 6}},
      {{3, 4, 5, 6}, {9, 9, 4, 0}, {3, 4, 5, 6}},
      {{0, 0, 2, 2}, {5, 5, 2, 2}, {0, 0, 7, 7}},
      {{-3, 2, 1, 1}, {0, 0, 4, 1}, {-3, 0, 7, 3}},
  };
  for (const auto& c : cases) {
    const _VelmRect r = VelmRectSupersect(c.a, c.b);
    ExpectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
  }
}

// For integers only a zero width or height is empty; a negative width is not. For floats a width
// of 0.000005 or a negative height counts as empty, while 0.0001 does not.
TEST(VelmRect, EmptinessRules) {
  EXPECT_TRUE(VelmRectEmpty({0, 0, 0, 4}));
  EXPECT_TRUE(VelmRectEmpty({0, 0, 4, 0}));
  EXPECT_FALSE(VelmRectEmpty({0, 0, -3, 4}));
  EXPECT_FALSE(VelmRectEmpty({5, 5, 1, 1}));
  EXPECT_TRUE(VelmRectFEmpty({0, 0, 0.000005f, 4}));
  EXPECT_TRUE(VelmRectFEmpty({0, 0, 4, -1}));
  EXPECT_FALSE(VelmRectFEmpty({0, 0, 0.0001f, 4}));
}

// Edges are floored, then the size is taken between them. For {1.2,2.7,3.5,0.2}: x floor 1, right
// edge 4.7 floors to 4, width 3. On the other axis, y 2.7 and bottom 2.9 both floor to 2, height
// 0.
TEST(VelmRect, ConversionToIntegerTakesFloorOfEdges) {
  ExpectRect(VelmRectFToVelmRectISQ({-0.5f, 0.5f, 1.0f, 1.0f}), -1, 0, 1, 1);
  ExpectRect(VelmRectFToVelmRectISQ({1.2f, 2.7f, 3.5f, 0.2f}), 1, 2, 3, 0);
  ExpectRectF(VelmRectFToVelmRectFISQ({-0.5f, 0.5f, 1.0f, 1.0f}), -1, 0, 1, 1);
  const _VelmSize s = VelmSizeFToVelmSize({2.9f, -0.1f});
  EXPECT_EQ(s.width, 2);
  EXPECT_EQ(s.height, -1);
  ExpectRectF(VelmRectToVelmRectF({1, -2, 3, 4}), 1, -2, 3, 4);
  // Takes left, top, right and bottom: right 4 and bottom 8 give width 3 and height 6.
  ExpectRectF(VelmRectFMakeWithBounds(1, 2, 4, 8), 1, 2, 3, 6);
  const _VelmVec4F v = VelmRectFToVelmVec4F({1, 2, 3, 4});
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.w, 4);
  // Corners run from top-left p0 through top-right and bottom-right to bottom-left p3.
  const _VelmQuad q = VelmRectFToVelmQuad({1, 2, 3, 4});
  EXPECT_EQ(q.p0.x, 1);
  EXPECT_EQ(q.p0.y, 2);
  EXPECT_EQ(q.p1.x, 4);
  EXPECT_EQ(q.p1.y, 2);
  EXPECT_EQ(q.p2.x, 4);
  EXPECT_EQ(q.p2.y, 6);
  EXPECT_EQ(q.p3.x, 1);
  EXPECT_EQ(q.p3.y, 6);
}

TEST(VelmRect, EdgesCornersAndCenters) {
  const _VelmRect r = {0, 0, 5, 5};
  // Integer maxima are the last pixel inside: 0 + 5 - 1 = 4, and 3 + 6 - 1 = 8 for the bottom.
  EXPECT_EQ(VelmRectGetMaxX(r), 4);
  EXPECT_EQ(VelmRectRight(r), 4);
  EXPECT_EQ(VelmRectGetMaxY({2, 3, 4, 6}), 8);
  EXPECT_EQ(VelmRectBottom({2, 3, 4, 6}), 8);
  EXPECT_EQ(VelmRectLeft({2, 3, 4, 6}), 2);
  EXPECT_EQ(VelmRectTop({2, 3, 4, 6}), 3);
  const _VelmPoint br = VelmRectBottomRight({2, 3, 4, 6});
  EXPECT_EQ(br.x, 5);
  EXPECT_EQ(br.y, 8);
  EXPECT_EQ(VelmRectTopRight({2, 3, 4, 6}).x, 5);
  EXPECT_EQ(VelmRectBottomLeft({2, 3, 4, 6}).y, 8);

  struct {
    _VelmRect r;
    int cx, cy;
  } centers[] = {{{0, 0, 5, 5}, 3, 3}, {{0, 0, 4, 4}, 2, 2}, {{10, 20, 1, 0}, 11, 20}, {{0, 0, 7, 9}, 4, 5}};
  for (const auto& c : centers) {
    const _VelmPoint p = VelmRectGetCenter(c.r);
    EXPECT_EQ(p.x, c.cx);
    EXPECT_EQ(p.y, c.cy);
  }

  const _VelmRectF f = {1, 2, 3, 4};
  // Float maxima are exclusive: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_FLOAT_EQ(VelmRectFGetMaxX(f), 4);
  EXPECT_FLOAT_EQ(VelmRectFBottom(f), 6);
  EXPECT_FLOAT_EQ(VelmRectFBottomRight(f).x, 4);
  EXPECT_FLOAT_EQ(VelmRectFCenter(f).x, 2.5f);
  EXPECT_FLOAT_EQ(VelmRectFCenter(f).y, 4.0f);
}

// The default tolerance lies between 0.0009 and 0.002. A difference equal to the tolerance still
// counts as equal (1.0 against 1.5 with 0.5). A NaN is never equal, not even to itself.
TEST(VelmRect, FloatEqualityUsesTolerances) {
  EXPECT_TRUE(VelmRectFEqual({0, 0, 1, 1}, {0.0009f, 0, 1, 1}));
  EXPECT_FALSE(VelmRectFEqual({0, 0, 1, 1}, {0.002f, 0, 1, 1}));
  EXPECT_TRUE(VelmRectFEqual2({0, 0, 1, 1}, {0.4f, 0, 1, 1}, 0.5f));
  EXPECT_TRUE(VelmFloatsEqual(1.0f, 1.5f, 0.5f));
  EXPECT_FALSE(VelmFloatsEqual(std::nanf(""), std::nanf(""), 1.0f));
  EXPECT_FALSE(VelmFloatsEqual(1.0f, std::nanf(""), 1.0f));
}

// Both tests compare exactly: changing one field by 1 is enough to fail.
TEST(VelmRect, SpecialRectanglesByExactEquality) {
  EXPECT_TRUE(VelmRectFIsInfinite({-500000, -500000, 1000000, 1000000}));
  EXPECT_TRUE(VelmRectFIsInfinite(VelmRectFInfinite()));
  EXPECT_FALSE(VelmRectFIsInfinite({-500000, -500000, 1000000, 999999}));
  EXPECT_TRUE(VelmRectFIsAtInfinity({-1000000, -1000000, 10, 10}));
  EXPECT_TRUE(VelmRectFIsAtInfinity(VelmRectFAtInfinity()));
  EXPECT_FALSE(VelmRectFIsAtInfinity({-1000000, -1000000, 10, 11}));
}

// Edges count as inside, so a rectangle contains itself. {9,9,2,1} reaches x 11 and is out.
TEST(VelmRect, ContainmentIncludesEdges) {
  EXPECT_TRUE(VelmRectInRect({0, 0, 10, 10}, {0, 0, 10, 10}));
  EXPECT_TRUE(VelmRectInRect({9, 9, 1, 1}, {0, 0, 10, 10}));
  EXPECT_FALSE(VelmRectInRect({9, 9, 2, 1}, {0, 0, 10, 10}));
  EXPECT_FALSE(VelmRectInRect({-1, 0, 2, 2}, {0, 0, 10, 10}));
  EXPECT_TRUE(VelmRectFInRect({0, 0, 10, 10}, {0, 0, 10, 10}));
  EXPECT_FALSE(VelmRectFInRect({0.5f, 0, 10, 10}, {0, 0, 10, 10}));
}

TEST(VelmRect, OutcodeFlagsEachEdge) {
  const _VelmRectF b = {0, 0, 10, 10};
  struct {
    _VelmRectF a;
    int code;
  } cases[] = {
      {{1, 1, 5, 5}, 15},   {{-1, 1, 5, 5}, 7},  {{1, -1, 5, 5}, 11},
      {{6, 1, 5, 5}, 13},   {{1, 6, 5, 5}, 14},  {{-1, -1, 12, 12}, 0},
      {{0.9f, 0.9f, 9.0f, 9.0f}, 15},  // truncation toward zero of both corners
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VelmRectFOutcode(c.a, b), c.code) << c.a.x << "," << c.a.y;
  }
}

TEST(VelmRect, FloatIntersectAndSupersect) {
  ExpectRectF(VelmRectFIntersect({0, 0, 10, 10}, {5, 5, 10, 10}), 5, 5, 5, 5);
  // Touching at x 10 keeps a zero width there; a gap of 1 gives all zeros.
  ExpectRectF(VelmRectFIntersect({0, 0, 10, 10}, {10, 2, 5, 5}), 10, 2, 0, 5);
  ExpectRectF(VelmRectFIntersect({0, 0, 10, 10}, {11, 2, 5, 5}), 0, 0, 0, 0);
  ExpectRectF(VelmRectFSupersect({0, 0, 2, 2}, {5, 5, 2, 2}), 0, 0, 7, 7);
  // A width of 0.000001 counts as empty, so the other rectangle is returned unchanged.
  ExpectRectF(VelmRectFSupersect({0, 0, 0.000001f, 2}, {5, 5, 2, 2}), 5, 5, 2, 2);
  ExpectRectF(VelmRectFSupersect({5, 5, 2, 2}, {0, 0, 3, 0}), 5, 5, 2, 2);
  // An empty rectangle stays empty, ignoring the point. Otherwise the point stretches the bounds:
  // (7, -1) gives x 1 to 7 and y -1 to 3, that is {1,-1,6,4}.
  ExpectRectF(VelmRectFSupersectWithPointF({0, 0, 0, 0}, {7, 7}), 0, 0, 0, 0);
  ExpectRectF(VelmRectFSupersectWithPointF({1, 1, 2, 2}, {7, -1}), 1, -1, 6, 4);
  ExpectRectF(VelmRectFSupersectWithPointF({1, 1, 2, 2}, {2, 2}), 1, 1, 2, 2);
}

TEST(VelmRect, InsetOutsetScaleZoom) {
  // Insets are left, top, right and bottom: width 10 - 1 - 3 = 6 and height 10 - 2 - 4 = 4.
  ExpectRect(VelmRectInset({0, 0, 10, 10}, 1, 2, 3, 4), 1, 2, 6, 4);
  ExpectRectF(VelmRectFInset({0, 0, 10, 10}, 1, 2, 3, 4), 1, 2, 6, 4);
  ExpectRect(VelmRectOutset({5, 5, 2, 2}, 3), 2, 2, 8, 8);
  ExpectRectF(VelmRectFOutset({5, 5, 2, 2}, 0.5f), 4.5f, 4.5f, 3, 3);
  // 0.5 times each field gives 1.5, -1.5, 2.5 and 3.5, truncated to 1, -1, 2 and 3.
  ExpectRect(VelmRectScale({3, -3, 5, 7}, 0.5f), 1, -1, 2, 3);  // truncation toward zero
  ExpectRectF(VelmRectFScale({1, 2, 3, 4}, 2), 2, 4, 6, 8);
  ExpectRectF(VelmRectFScaleD({1, 2, 3, 4}, 0.5), 0.5f, 1, 1.5f, 2);
  // The results match scaling by the second argument over the first: 3/2 here, and 1/4 for the
  // size below.
  ExpectRectF(VelmRectFZoom({1, 2, 3, 4}, 2, 3), 1.5f, 3, 4.5f, 6);
  const _VelmSizeF s = VelmSizeFZoom({4, 8}, 4, 1);
  EXPECT_FLOAT_EQ(s.width, 1);
  EXPECT_FLOAT_EQ(s.height, 2);
  EXPECT_TRUE(VelmSizeEqual(VelmSizeMake(1, 2), {1, 2}));
  EXPECT_FALSE(VelmSizeEqual(VelmSizeMake(1, 2), {2, 1}));
}

TEST(VelmRect, ProportionalFitAndScaleFactors) {
  // The aspect ratio is kept: 3 by 2 fitted into 100 gives 66.67, truncated to 66. A zero width
  // gives all zeros.
  ExpectRect(VelmRectFitInRectProportional({0, 0, 400, 200}, {0, 0, 100, 100}), 0, 0, 100, 50);
  ExpectRect(VelmRectFitInRectProportional({0, 0, 200, 400}, {0, 0, 100, 100}), 0, 0, 50, 100);
  ExpectRect(VelmRectFitInRectProportional({0, 0, 3, 2}, {0, 0, 100, 100}), 0, 0, 100, 66);
  ExpectRect(VelmRectFitInRectProportional({0, 0, 0, 2}, {0, 0, 100, 100}), 0, 0, 0, 0);
  ExpectRectF(VelmRectFFitInRectProportional({0, 0, 400, 200}, {0, 0, 100, 100}), 0, 0, 100, 50);
  ExpectRectF(VelmRectFFitInRectProportional({0, 0, 200, 400}, {0, 0, 100, 100}), 0, 0, 50, 100);

  // The factor is the smaller of the two ratios, capped at 1. For 10x10 in 100x50 the ratios are
  // 10 and 5, so the factor is 1, while NoClamp answers 5. For 200x400 the ratios are 0.5 and
  // 0.25, so 0.25.
  EXPECT_FLOAT_EQ(VelmRectFCalcScaleFactor({0, 0, 10, 10}, {0, 0, 100, 50}), 1.0f);
  EXPECT_FLOAT_EQ(VelmRectFCalcScaleFactor({0, 0, 200, 100}, {0, 0, 100, 100}), 0.5f);
  EXPECT_FLOAT_EQ(VelmRectCalcScaleFactor({0, 0, 200, 400}, {0, 0, 100, 100}), 0.25f);
  EXPECT_FLOAT_EQ(VelmRectFCalcScaleFactorNoClamp({0, 0, 10, 10}, {0, 0, 100, 50}), 5.0f);
}

TEST(VelmRect, FrameMappingsRoundTrip) {
  const _VelmRectF frame = {10, 20, 200, 100};
  const _VelmRectF r = {60, 45, 50, 25};
  // Offsets from the frame are divided by its size: (60 - 10) / 200 = 0.25 and (45 - 20) / 100 =
  // 0.25.
  const _VelmRectF unit = VelmRectFCreateResIndependent(frame, r);
  ExpectRectF(unit, 0.25f, 0.25f, 0.25f, 0.25f);
  ExpectRectF(VelmRectFFromResIndependent(frame, unit), 60, 45, 50, 25);
  // The same unit rectangle scaled into a 20x10 frame gives 5 and 2.5.
  ExpectRectF(VelmRectFCreateMappedRectF(r, frame, {0, 0, 20, 10}), 5, 2.5f, 5, 2.5f);
}

}  // namespace
