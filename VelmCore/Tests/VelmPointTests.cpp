#include "VelmCore/VelmPoint.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(VelmPoint, IntegerDivisionByZeroGivesZero) {
  const _VelmPoint p = VelmPointDiv({7, 7}, {2, 0});
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 0);
  const _VelmVec2 v = VelmVec2Div({-7, 9}, {2, -4});
  EXPECT_EQ(v.x, -3);
  EXPECT_EQ(v.y, -2);
  const int32_t min = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(VelmPointDiv({min, 1}, {-1, 1}).x, min);  // wraps instead of trapping
}

TEST(VelmPoint, FloatDivisionByTinyDivisorGivesZero) {
  const _VelmPointF p = VelmPointFDiv({1, 1}, {0.00005f, 2});
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  const _VelmVec2F v = VelmVec2FDiv({1, 1}, {0.0001f, -0.00011f});
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_NEAR(v.y, -9090.909f, 0.01f);
}

TEST(VelmPoint, ArithmeticIsComponentwise) {
  const _VelmPoint a = {3, -4}, b = {5, 6};
  EXPECT_TRUE(VelmPointEqual(VelmPointAdd(a, b), {8, 2}));
  EXPECT_TRUE(VelmPointEqual(VelmPointSub(a, b), {-2, -10}));
  EXPECT_TRUE(VelmPointEqual(VelmPointMul(a, b), {15, -24}));
  const _VelmVec2F f = VelmVec2FMul({1.5f, 2}, {2, 0.25f});
  EXPECT_FLOAT_EQ(f.x, 3);
  EXPECT_FLOAT_EQ(f.y, 0.5f);
  const _VelmPointF m = VelmPointFMidPoint({0, 0}, {3, 5});
  EXPECT_FLOAT_EQ(m.x, 1.5f);
  EXPECT_FLOAT_EQ(m.y, 2.5f);
  const _VelmPointF z = VelmPointFZoom({2, 4}, 2, 1);
  EXPECT_FLOAT_EQ(z.x, 1);
  EXPECT_FLOAT_EQ(z.y, 2);
  const _VelmPoint floorP = VelmPointFToVelmPointISQ({-0.5f, 1.9f});
  EXPECT_EQ(floorP.x, -1);
  EXPECT_EQ(floorP.y, 1);
  EXPECT_EQ(VelmVec2Determinant({1, 2}, {3, 4}), -2);
  EXPECT_FLOAT_EQ(VelmVec2FDot({1, 2}, {3, 4}), 11);
  EXPECT_FLOAT_EQ(VelmVec2FCross({1, 2}, {3, 4}), -2);
  EXPECT_FLOAT_EQ(VelmPointDistance({0, 0}, {3, 4}), 5);
  EXPECT_FLOAT_EQ(VelmPointFDistance2({0, 0}, {3, 4}), 25);
}

TEST(VelmPoint, EqualityTolerances) {
  EXPECT_TRUE(VelmPointFEqual({1, 1}, {1.0000005f, 1}));
  EXPECT_FALSE(VelmPointFEqual({0, 0}, {0.000002f, 0}));
  EXPECT_TRUE(VelmVec2FIsZero({0.0000009f, -0.0000009f}));
  EXPECT_FALSE(VelmVec2FIsZero({0.000002f, 0}));
  EXPECT_TRUE(VelmVec2FIsInfinite({1000000, 1000000}));
  EXPECT_FALSE(VelmVec2FIsInfinite({1000000, 999999}));
}

TEST(VelmPoint, NormalisationLeavesNearZeroVectorsUnchanged) {
  const _VelmVec2F n = VelmVec2FNorm({3, 4});
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  EXPECT_FLOAT_EQ(n.y, 0.8f);
  const _VelmVec2F tiny = VelmVec2FNorm({0.0001f, 0});
  EXPECT_FLOAT_EQ(tiny.x, 0.0001f);
  EXPECT_EQ(tiny.y, 0.0f);
  const _VelmVec2F normal = VelmLineVec2FNormal({0, 2});
  EXPECT_FLOAT_EQ(normal.x, -1);
  EXPECT_FLOAT_EQ(normal.y, 0);
  const _VelmVec2 line = VelmLineVec2Make({1, 2}, {4, 0});
  EXPECT_EQ(line.x, 3);
  EXPECT_EQ(line.y, -2);
}

TEST(VelmPoint, RectangleContainment) {
  const _VelmRect r = {2, 3, 4, 5};
  EXPECT_TRUE(VelmPointInRect({5, 7}, r));
  EXPECT_FALSE(VelmPointInRect({6, 7}, r));
  EXPECT_TRUE(VelmPointInRect({2, 3}, r));
  const _VelmRectF f = {2, 3, 4, 5};
  EXPECT_FALSE(VelmPointFInRectF({6, 8}, f));
  EXPECT_TRUE(VelmPointFInRectF({5.99f, 7.99f}, f));
  EXPECT_TRUE(VelmPointFInRectF({2, 3}, f));
  EXPECT_TRUE(VelmPointFInRectFArea({6.5f, 8}, f, 0.5f));
  EXPECT_FALSE(VelmPointFInRectFArea({6.6f, 8}, f, 0.5f));
  EXPECT_TRUE(VelmPointFInRectFArea({1.5f, 2.5f}, f, 0.5f));
}

TEST(VelmPoint, PointsOnLines) {
  EXPECT_TRUE(VelmPointOnLine({4, 4}, {0, 0}, {1, 1}));
  EXPECT_TRUE(VelmPointOnLine({-2, -2}, {0, 0}, {1, 1}));
  EXPECT_FALSE(VelmPointOnLine({4, 5}, {0, 0}, {1, 1}));
  EXPECT_TRUE(VelmPointFOnLineF({2, 2.0005f}, {0, 0}, {1, 1}));
  EXPECT_FALSE(VelmPointFOnLineF({2, 2.01f}, {0, 0}, {1, 1}));
}

TEST(VelmPoint, DistanceFromPointToSegment) {
  struct {
    _VelmPointF p;
    float expected;
  } cases[] = {{{5, 3}, 3}, {{12, 0}, 2}, {{-3, 4}, 5}, {{10, -7}, 7}, {{0, 0}, 0}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(VelmPointFDistanceFromPointToLine({0, 0}, {10, 0}, c.p), c.expected)
        << c.p.x << "," << c.p.y;
  }
  // A degenerate segment measures from its start instead of dividing by zero.
  EXPECT_FLOAT_EQ(VelmPointFDistanceFromPointToLine({1, 1}, {1, 1}, {4, 5}), 5);
}

TEST(VelmPoint, Triangles) {
  EXPECT_EQ(VelmTriangleArea(VelmTriangleMake({0, 0}, {4, 0}, {0, 3})), 6);
  EXPECT_EQ(VelmTriangleArea(VelmTriangleMake({0, 0}, {0, 3}, {4, 0})), 6);
  EXPECT_EQ(VelmTriangleArea(VelmTriangleMake({0, 0}, {3, 0}, {0, 3})), 4);  // 4.5 truncated
  EXPECT_TRUE(VelmTriangleIsEmpty(VelmTriangleMake({0, 0}, {1, 1}, {2, 2})));
  const _VelmTriangleF t = VelmTriangleFMake({0, 0}, {4, 0}, {0, 3});
  EXPECT_FLOAT_EQ(VelmTriangleFArea(t), 6);
  EXPECT_FALSE(VelmTriangleFIsEmpty(t));
  EXPECT_TRUE(VelmTriangleFIsEmpty(VelmTriangleFMake({0, 0}, {1, 1}, {2, 2.0001f})));

  struct {
    _VelmPointF p;
    bool inside;
  } cases[] = {{{0, 0}, true}, {{4, 0}, true}, {{1, 1}, true}, {{2, 0}, true},
               {{3, 3}, false}, {{-0.1f, 1}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(VelmPointFInTriangle(c.p, t), c.inside) << c.p.x << "," << c.p.y;
  }
}

TEST(VelmPoint, PreviewScene) {
  VelmPreviewScene s = {10, 20, 100, 50, 0.5f, 0.5f};
  EXPECT_EQ(VelmPreviewSceneGetLeftCol(&s), 5);
  EXPECT_EQ(VelmPreviewSceneGetTopRow(&s), 10);
  EXPECT_EQ(VelmPreviewSceneGetNumCols(&s), 50);
  EXPECT_EQ(VelmPreviewSceneGetNumRows(&s), 25);
  const _VelmRect r = VelmPreviewSceneGetVelmRect(&s);
  EXPECT_EQ(r.x, 5);
  EXPECT_EQ(r.y, 10);
  EXPECT_EQ(r.width, 50);
  EXPECT_EQ(r.height, 25);

  VelmPreviewSceneNormalizeToMag(&s, 1, 1);
  const VelmPreviewScene expected = {5, 10, 50, 25, 1, 1};
  EXPECT_TRUE(VelmPreviewSceneIsEqual(&s, &expected));

  VelmPreviewScene rounding = {0.3f, 0.7f, 1.0f, 1.0f, 3.0f, 3.0f};  // 0.9 -> 1, 2.1 -> 2
  EXPECT_EQ(VelmPreviewSceneGetLeftCol(&rounding), 1);
  EXPECT_EQ(VelmPreviewSceneGetTopRow(&rounding), 2);
  VelmPreviewSceneSetMag(&rounding, 2.0f);
  EXPECT_EQ(rounding.magX, 2.0f);
  EXPECT_EQ(rounding.magY, 2.0f);

  VelmPreviewScene identity = VelmPreviewSceneIdentity();
  EXPECT_EQ(identity.magX, 1.0f);
  EXPECT_EQ(identity.width, 0.0f);
  VelmPreviewSceneNormalizeToMag(&identity, 0, 1);  // ignored
  EXPECT_EQ(identity.magX, 1.0f);
}

TEST(VelmPoint, OrientationIdentityAndEquality) {
  const VelmOrientation id = VelmOrientationIdentity();
  const VelmOrientation expected = {0, 0, 1, 1, 0, 0, 0};
  EXPECT_TRUE(VelmOrientationEqual(&id, &expected));
  VelmOrientation other = id;
  other.rotation = 90;
  EXPECT_FALSE(VelmOrientationEqual(&id, &other));
  VelmOrientation nan = id;
  nan.shearX = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(VelmOrientationEqual(&nan, &nan));
}

TEST(VelmPoint, FrameMappings) {
  const _VelmRectF frame = {10, 20, 200, 100};
  const _VelmPointF unit = VelmPointFCreateResIndependent({60, 45}, frame);
  EXPECT_FLOAT_EQ(unit.x, 0.25f);
  EXPECT_FLOAT_EQ(unit.y, 0.25f);
  const _VelmPointF back = VelmPointFFromResIndependent(unit, frame);
  EXPECT_FLOAT_EQ(back.x, 60);
  EXPECT_FLOAT_EQ(back.y, 45);
  const _VelmPointF mapped = VelmPointFCreateMappedPoint({60, 45}, frame, {0, 0, 20, 10});
  EXPECT_FLOAT_EQ(mapped.x, 5);
  EXPECT_FLOAT_EQ(mapped.y, 2.5f);
}

TEST(VelmPoint, MatrixMapping) {
  _VelmMatrix4x4F identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  _VelmPointF p = VelmMatrix4x4FMapVelmPointF({1, 1}, identity);
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 1);
  _VelmMatrix4x4F half = identity;
  half.m[15] = 2;
  p = VelmMatrix4x4FMapVelmPointF({1, 1}, half);
  EXPECT_FLOAT_EQ(p.x, 0.5f);
  EXPECT_FLOAT_EQ(p.y, 0.5f);

  // Translation by (5, 7) in the last row; a 90-degree turn (x, y) -> (-y, x).
  _VelmMatrix4x4F turn = identity;
  turn.m[0] = 0;
  turn.m[1] = 1;
  turn.m[4] = -1;
  turn.m[5] = 0;
  turn.m[12] = 5;
  turn.m[13] = 7;
  p = VelmMatrix4x4FMapVelmPointF({1, 0}, turn);
  EXPECT_FLOAT_EQ(p.x, 5);
  EXPECT_FLOAT_EQ(p.y, 8);
  const _VelmRectF r = VelmMatrix4x4FMapVelmRectF({0, 0, 2, 1}, turn);
  EXPECT_FLOAT_EQ(r.x, 4);
  EXPECT_FLOAT_EQ(r.y, 7);
  EXPECT_FLOAT_EQ(r.width, 1);
  EXPECT_FLOAT_EQ(r.height, 2);
}

}  // namespace
