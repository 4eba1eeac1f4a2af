// Affine transforms: construction, identities, inverses, rectangle bounding boxes and the
// resize fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "VelmCore/VelmAffineTransform.h"

namespace {

// Compares representations, so -0 and +0 differ here although == calls them equal.
bool SameBits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

// A tolerance of 0 makes each of the six coefficients match exactly.
void ExpectNear(VelmAffineTransform t, VelmAffineTransform u, float tolerance) {
  EXPECT_NEAR(t.a, u.a, tolerance);
  EXPECT_NEAR(t.b, u.b, tolerance);
  EXPECT_NEAR(t.c, u.c, tolerance);
  EXPECT_NEAR(t.d, u.d, tolerance);
  EXPECT_NEAR(t.tx, u.tx, tolerance);
  EXPECT_NEAR(t.ty, u.ty, tolerance);
}

VelmAffineTransform Translation(float x, float y) { return VelmAffineTransform{1, 0, 0, 1, x, y}; }

// The identity's b is negative zero, so the byte comparison needs Make with no turn to produce the
// same sign.
TEST(VelmAffineTransform, IdentityIsMakeWithNothingBitForBit) {
  const VelmAffineTransform made = VelmAffineTransformMake(0, 1, 1, 0, 0, 0, 0);
  const VelmAffineTransform identity = VelmAffineTransformIdentity();
  EXPECT_EQ(0, memcmp(&made, &identity, sizeof made));
  EXPECT_TRUE(std::signbit(identity.b));
  EXPECT_TRUE(SameBits(identity.b, -0.0f));
}

TEST(VelmAffineTransform, QuarterTurn) {
  const VelmAffineTransform t = VelmAffineTransformMake(90, 1, 1, 0, 0, 0, 0);
  EXPECT_NE(t.a, 0.0f);  // the cosine of pi/2 rounded to float is not 0
  EXPECT_NEAR(t.a, -4.37e-8f, 1e-9f);
  EXPECT_EQ(t.a, t.d);
  EXPECT_EQ(t.b, -1.0f);
  EXPECT_EQ(t.c, 1.0f);
  // Corners go (10,0) to about (0,10) and (0,10) to (-10, about 0); the tiny overshoot from the
  // cosine is absorbed, leaving x -10 and width 10.
  const _VelmRect box = VelmAffineTransformTransformRect(_VelmRect{0, 0, 10, 10}, t);
  EXPECT_EQ(box.x, -10);
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.width, 10);
  EXPECT_EQ(box.height, 10);
}

TEST(VelmAffineTransform, CentreStaysFixedUpToTheTranslation) {
  const float angles[] = {0, 30, 90, 137.5f, -45, 270};
  for (float angle : angles) {
    SCOPED_TRACE(angle);
    // The fourth and fifth arguments are the centre, the last two the translation: (40,-12) lands
    // at (40+3, -12+5) = (43,-7) for every angle and scale.
    const VelmAffineTransform t = VelmAffineTransformMake(angle, 1.5f, 0.75f, 40, -12, 3, 5);
    const _VelmPointF p = VelmAffineTransformTransformPointF(_VelmPointF{40, -12}, t);
    EXPECT_NEAR(p.x, 43, 1e-4);
    EXPECT_NEAR(p.y, -7, 1e-4);
  }
}

TEST(VelmAffineTransform, MakeScalesBeforeTurning) {
  // Scale x by 2, then turn by 90 degrees: (1, 0) -> (2, 0) -> (0, 2).
  const VelmAffineTransform t = VelmAffineTransformMake(90, 2, 3, 0, 0, 0, 0);
  const _VelmPointF p = VelmAffineTransformTransformPointF(_VelmPointF{1, 0}, t);
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 2, 1e-6);
  // (0, 1) scales by 3 to (0, 3), then turns to (-3, 0).
  const _VelmPointF q = VelmAffineTransformTransformPointF(_VelmPointF{0, 1}, t);
  EXPECT_NEAR(q.x, -3, 1e-6);
  EXPECT_NEAR(q.y, 0, 1e-6);
}

struct RectCase {
  const char* what;
  _VelmRect rect;
  VelmAffineTransform t;
  _VelmRect expected;
};

// Boxes are rounded outward beyond a tolerance: a 0.25 shift spans 0.25 to 10.25 and grows to
// width 11, a 0.001 shift does not; the mirror spans -10 to 0.
TEST(VelmAffineTransform, TransformRectBoundingBoxes) {
  const RectCase cases[] = {
      {"identity", {3, -4, 17, 9}, VelmAffineTransformIdentity(), {3, -4, 17, 9}},
      {"noise inside the tolerance", {0, 0, 10, 10}, Translation(0.001f, 0), {0, 0, 10, 10}},
      {"quarter pixel grows the box", {0, 0, 10, 10}, Translation(0.25f, 0), {0, 0, 11, 10}},
      {"whole translation", {0, 0, 10, 10}, Translation(-3, 7), {-3, 7, 10, 10}},
      {"scale by 2", {1, 1, 4, 4}, VelmAffineTransform{2, 0, 0, 2, 0, 0}, {2, 2, 8, 8}},
      {"mirror", {0, 0, 10, 5}, VelmAffineTransform{-1, 0, 0, 1, 0, 0}, {-10, 0, 10, 5}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.what);
    const _VelmRect r = VelmAffineTransformTransformRect(c.rect, c.t);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

TEST(VelmAffineTransform, TransformRectFIsBoundedByItsStartValues) {
  // A shift of 3e10 comes out as x 1e10, so results are held at that magnitude.
  const _VelmRectF far = VelmAffineTransformTransformRectF(_VelmRectF{0, 0, 1, 1}, Translation(3e10f, 0));
  EXPECT_EQ(far.x, 1e10f);
  // At 45 degrees the 2 by 1 rectangle's corner (0,1) goes to x -sqrt(0.5) and (2,1) to y
  // 3*sqrt(0.5), giving both extents 3*sqrt(0.5).
  const _VelmRectF box =
      VelmAffineTransformTransformRectF(_VelmRectF{0, 0, 2, 1}, VelmAffineTransformMake(45, 1, 1, 0, 0, 0, 0));
  EXPECT_NEAR(box.x, -std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(box.width, 3 * std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(box.height, 3 * std::sqrt(0.5f), 1e-5);
}

// Seeds are fixed in each test, so every run sees the same transforms.
VelmAffineTransform RandomTransform(std::mt19937& rng) {
  std::uniform_real_distribution<float> angle(-180, 180), scale(0.25f, 4), offset(-500, 500);
  return VelmAffineTransformMake(angle(rng), scale(rng), scale(rng), offset(rng), offset(rng), offset(rng),
                                 offset(rng));
}

TEST(VelmAffineTransform, ConcatWithIdentityKeepsTheValues) {
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    const VelmAffineTransform t = RandomTransform(rng);
    ExpectNear(VelmAffineTransformConcat(t, VelmAffineTransformIdentity()), t, 0);
    ExpectNear(VelmAffineTransformConcat(VelmAffineTransformIdentity(), t), t, 0);
  }
}

// Concat(f, g) applies g first: (3,4) scaled by 2 is (6,8), then shifted by (1,0) is (7,8).
TEST(VelmAffineTransform, ConcatAppliesSecondFirst) {
  const VelmAffineTransform t = VelmAffineTransformConcat(Translation(1, 0), VelmAffineTransform{2, 0, 0, 2, 0, 0});
  const _VelmPointF p = VelmAffineTransformTransformPointF(_VelmPointF{3, 4}, t);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 8);
  // Composition matches applying the two one after the other.
  std::mt19937 rng(11);
  for (int i = 0; i < 50; ++i) {
    const VelmAffineTransform f = RandomTransform(rng), g = RandomTransform(rng);
    const _VelmPointF q{37.5f, -12.25f};
    const _VelmPointF whole = VelmAffineTransformTransformPointF(q, VelmAffineTransformConcat(f, g));
    const _VelmPointF steps = VelmAffineTransformTransformPointF(VelmAffineTransformTransformPointF(q, g), f);
    // The 0.05 allowance covers float rounding with offsets up to 500 and scales up to 4.
    EXPECT_NEAR(whole.x, steps.x, 0.05);
    EXPECT_NEAR(whole.y, steps.y, 0.05);
  }
}

TEST(VelmAffineTransform, InverseUndoesTheTransform) {
  std::mt19937 rng(3);
  for (int i = 0; i < 100; ++i) {
    const VelmAffineTransform t = RandomTransform(rng);
    const VelmAffineTransform inverse = VelmAffineTransformInvert(t);
    ExpectNear(VelmAffineTransformConcat(inverse, t), VelmAffineTransformIdentity(), 2e-3f);
    const _VelmPointF p{123.0f, -45.5f};
    const _VelmPointF back = VelmAffineTransformTransformPointF(VelmAffineTransformTransformPointF(p, t), inverse);
    EXPECT_NEAR(back.x, p.x, 0.02);
    EXPECT_NEAR(back.y, p.y, 0.02);
  }
}

TEST(VelmAffineTransform, SingularInverseIsNotFinite) {
  // An x scale of 0 makes the determinant zero, so the inverse holds infinities or NaN.
  const VelmAffineTransform inverse = VelmAffineTransformInvert(VelmAffineTransformMake(0, 0, 1, 0, 0, 5, 5));
  EXPECT_FALSE(std::isfinite(inverse.a));
  EXPECT_FALSE(std::isfinite(inverse.tx));
}

struct ResizeCase {
  const char* what;
  _VelmRectF src, dst;
  bool flipH, flipV;
  int rotation;
  bool fill;
  float scaleX, scaleY;  // the factors in the result, |a| + |b| and |c| + |d| over the turn
};

TEST(VelmAffineTransform, ResizeFitsTheTurnedSourceAndAlignsCentres) {
  // A 100 by 50 source turned is 50 by 100; into 100 by 100, fill uses the larger factor 2 on both
  // axes, while without fill each axis gets its own factor, 2 and 1.
  const ResizeCase cases[] = {
      {"quarter turn fits exactly", {0, 0, 100, 50}, {0, 0, 50, 100}, false, false, 90, false, 1, 1},
      {"quarter turn with fill", {0, 0, 100, 50}, {0, 0, 100, 100}, false, false, 90, true, 2, 2},
      {"quarter turn without fill", {0, 0, 100, 50}, {0, 0, 100, 100}, false, false, 90, false, 2, 1},
      {"both flips", {10, 20, 40, 30}, {0, 0, 80, 60}, true, true, 0, false, 2, 2},
      {"offset destination", {0, 0, 10, 10}, {100, 200, 30, 20}, false, false, 0, false, 3, 2},
  };
  for (const ResizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const VelmAffineTransform t =
        VelmAffineTransformMakeResizeF(c.src, c.dst, c.flipH, c.flipV, c.rotation, c.fill, 1, 1);
    EXPECT_NEAR(std::fabs(t.a) + std::fabs(t.b), c.scaleX, 1e-5);
    EXPECT_NEAR(std::fabs(t.c) + std::fabs(t.d), c.scaleY, 1e-5);
    const _VelmPointF centre = VelmAffineTransformTransformPointF(
        _VelmPointF{c.src.x + c.src.width / 2, c.src.y + c.src.height / 2}, t);
    EXPECT_NEAR(centre.x, c.dst.x + c.dst.width / 2, 1e-3);
    EXPECT_NEAR(centre.y, c.dst.y + c.dst.height / 2, 1e-3);
    // Both flips negate the diagonal, here of scale 2.
    if (c.flipH && c.flipV) {
      EXPECT_EQ(t.a, -2.0f);
      EXPECT_EQ(t.d, -2.0f);
    }
    if (!c.fill) {
      // Without fill the mapped source spans the destination exactly.
      const _VelmRectF box = VelmAffineTransformTransformRectF(c.src, t);
      EXPECT_NEAR(box.width, c.dst.width, 1e-3);
      EXPECT_NEAR(box.height, c.dst.height, 1e-3);
    }
  }
}

TEST(VelmAffineTransform, ResizeFactorsAndIntegerForm) {
  // With equal rectangles the last two arguments become the factors directly.
  const VelmAffineTransform half =
      VelmAffineTransformMakeResizeF(_VelmRectF{0, 0, 10, 10}, _VelmRectF{0, 0, 10, 10}, false, false, 0, false, 0.5f, 2);
  EXPECT_EQ(half.a, 0.5f);
  EXPECT_EQ(half.d, 2.0f);
  const VelmAffineTransform fromInts =
      VelmAffineTransformMakeResize(_VelmRect{1, 2, 30, 40}, _VelmRect{5, 6, 60, 20}, true, false, 180, true, 1, 1);
  const VelmAffineTransform fromFloats = VelmAffineTransformMakeResizeF(
      _VelmRectF{1, 2, 30, 40}, _VelmRectF{5, 6, 60, 20}, true, false, 180, true, 1, 1);
  // The integer form gives the same bits as the float form on the same values.
  EXPECT_EQ(0, memcmp(&fromInts, &fromFloats, sizeof fromInts));
}

}  // namespace
