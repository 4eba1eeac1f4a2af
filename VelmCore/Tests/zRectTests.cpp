/*
 * Checks zRect's constructors, edge operations, queries, comparisons and conversions to and from
 * _VelmRect and VelmImageAccess::VRect, each against expected fields given as top, left, bottom,
 * right. Table cases pin which operations normalise an inverted rectangle and which keep or
 * produce one. The last test pins the arithmetic at the ends of the int range.
 */
#include "Image/zRect.h"

#include <gtest/gtest.h>

#include <climits>

namespace z_rect_tests {
namespace {

// Arguments follow the zRect constructor's order: top, left, bottom, right.
void ExpectFields(const zRect& r, int top, int left, int bottom, int right) {
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.bottom, bottom);
  EXPECT_EQ(r.right, right);
}

struct RectCase {
  const char* what;
  zRect result;
  int top, left, bottom, right;
};

TEST(zRect, OperationsGiveTheDocumentedRectangles) {
  // Bottom above top and right left of left, set field by field so no constructor normalises it.
  zRect inverted;
  inverted.top = 5;
  inverted.bottom = 3;
  inverted.left = 8;
  inverted.right = 2;
  // Normalising raises bottom to top and right to left: zRect(5, 0, 3, 10) gets bottom 5.
  // ExpandedBy takes the horizontal amount first, so inverted, normalised to (5, 8, 5, 8), becomes
  // top 3, left 7, bottom 7 and right 9 under ExpandedBy(1, 2). _VelmRect{10, 20, 30, 40} gives
  // left 10, top 20, right 40 and bottom 60.
  const RectCase cases[] = {
      {"constructor normalises", zRect(5, 0, 3, 10), 5, 0, 5, 10},
      {"Set normalises the right edge", [] { zRect r; r.Set(1, 9, 4, 2); return r; }(), 1, 9, 4, 9},
      {"copy normalises", zRect(inverted), 5, 8, 5, 8},
      {"from _VelmRect", zRect(_VelmRect{10, 20, 30, 40}), 20, 10, 60, 40},
      {"from a negative _VelmRect, not normalised", zRect(_VelmRect{10, 20, -30, -40}), 20, 10, -20, -20},
      {"Expand may invert", [] { zRect r(0, 0, 4, 4); r.Expand(-3, -3); return r; }(), 3, 3, 1, 1},
      {"ExpandedBy normalises first", inverted.ExpandedBy(1, 2), 3, 7, 7, 9},
      {"ExpandedBy shrinking inverts", zRect(0, 0, 4, 4).ExpandedBy(-3, 0), 0, 3, 4, 1},
      {"ReducedBy (2, 2) of one pixel", zRect(0, 0, 1, 1).ReducedBy(2, 2), 0, 0, 0, 0},
      {"ReducedBy keeps an empty rectangle away from the origin", zRect(4, 4, 5, 5).ReducedBy(2, 2), 2, 2, 2, 2},
      {"ReducedBy drops the partial cell", zRect(0, 0, 5, 5).ReducedBy(2, 2), 0, 0, 2, 2},
      {"ReducedBy truncates toward zero", zRect(-5, -7, 5, 7).ReducedBy(2, 3), -1, -3, 1, 3},
      {"ReducedBy takes the horizontal factor first", zRect(0, 0, 12, 12).ReducedBy(4, 2), 0, 0, 6, 3},
      {"ReducedBy below 1 counts as 1", zRect(1, 2, 3, 4).ReducedBy(0, -3), 1, 2, 3, 4},
      {"ScaledBy", zRect(1, 2, 3, 4).ScaledBy(3, 2), 2, 6, 6, 12},
      {"ScaledBy below 1 counts as 1", zRect(1, 2, 3, 4).ScaledBy(0, -3), 1, 2, 3, 4},
      {"Intersection of disjoint rectangles", zRect(0, 0, 10, 10).Intersection(zRect(20, 20, 30, 30)), 20, 20, 10,
       10},
      {"Intersection", zRect(0, 0, 10, 10).Intersection(zRect(5, -5, 15, 7)), 5, 0, 10, 7},
      {"Union with the zero rectangle", zRect(5, 5, 10, 10).Union(zRect()), 0, 0, 10, 10},
      {"Union", zRect(5, 5, 10, 10).Union(zRect(-1, 7, 3, 12)), -1, 5, 10, 12},
  };
  // ReducedBy divides each edge with truncation toward zero. For (-5, -7, 5, 7) reduced by (2, 3),
  // the left is -7/2 = -3 and the top is -5/3 = -1. For (0, 0, 5, 5) reduced by 2, the far edges
  // are 5/2 = 2, dropping the partial cell.
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectFields(c.result, c.top, c.left, c.bottom, c.right);
  }
}

TEST(zRect, QueriesAndComparisons) {
  const zRect r(0, 0, 10, 20);  // 10 rows, 20 columns
  // Contains takes x before y, and right and bottom are exclusive, so column 20 is outside a width
  // of 20.
  EXPECT_TRUE(r.Contains(15, 5)) << "column first";
  EXPECT_FALSE(r.Contains(5, 15));
  EXPECT_TRUE(r.Contains_X(19));
  EXPECT_FALSE(r.Contains_X(20));
  EXPECT_TRUE(r.Contains_Y(0));
  EXPECT_FALSE(r.Contains_Y(-1));
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Height(), 10);
  EXPECT_EQ(r.Pixels(), 200);
  // A disjoint intersection leaves bottom above top, which IsEmpty reports.
  EXPECT_TRUE(zRect(0, 0, 10, 10).Intersection(zRect(20, 20, 30, 30)).IsEmpty());
  EXPECT_TRUE(zRect(5, 0, 3, 10).IsEmpty());
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_TRUE(zRect(2, 2, 5, 5).EnclosedBy(r));
  EXPECT_TRUE(r.EnclosedBy(r));
  EXPECT_FALSE(zRect(-1, 2, 5, 5).EnclosedBy(r));

  // A default zRect is all zero, which the Union case above relies on. Setting only bottom and
  // right gives a negative width and height that stay as they are.
  zRect inverted;
  inverted.bottom = -3;
  inverted.right = -4;
  EXPECT_EQ(inverted.Width(), -4);
  EXPECT_EQ(inverted.Height(), -3);
  EXPECT_TRUE(inverted.IsEmpty());

  const _VelmRect back = zRect(_VelmRect{10, 20, 30, 40}).get_VelmRect();
  EXPECT_EQ(back.x, 10);
  EXPECT_EQ(back.y, 20);
  EXPECT_EQ(back.width, 30);
  EXPECT_EQ(back.height, 40);

  EXPECT_TRUE(zRect(1, 2, 3, 4) == zRect(1, 2, 3, 4));
  EXPECT_TRUE(zRect(1, 2, 3, 4) != zRect(1, 2, 3, 5));
  zRect assigned;
  assigned = inverted;
  ExpectFields(assigned, 0, 0, -3, -4);  // plain assignment keeps the fields
  // Assigning a _VelmRect converts it: top 2, left 1, bottom 2 + 4 = 6, right 1 + 3 = 4.
  assigned = _VelmRect{1, 2, 3, 4};
  ExpectFields(assigned, 2, 1, 6, 4);
}

TEST(zRect, ConvertsToAndFromTheAccessorsRectangleFieldByField) {
  // The VRect arguments land in zRect as top, left, bottom, right, and the conversion keeps them
  // inverted.
  const VelmImageAccess::VRect inverted(5, 8, 3, 2);
  const zRect fromV(inverted);
  ExpectFields(fromV, 5, 8, 3, 2);  // not normalised
  EXPECT_TRUE(fromV == inverted);
  EXPECT_FALSE(fromV != inverted);
  EXPECT_TRUE(zRect(1, 2, 3, 4) != inverted);
  zRect assigned(0, 0, 1, 1);
  assigned = inverted;
  ExpectFields(assigned, 5, 8, 3, 2);
  const VelmImageAccess::VRect back = zRect(1, 2, 3, 4);
  EXPECT_EQ(back, VelmImageAccess::VRect(1, 2, 3, 4));
}

TEST(zRect, PixelsWrapsInThirtyTwoBits) {
  // 70000 x 70000 = 4,900,000,000 does not fit in 32 bits. Pixels gives the low 32 bits read as
  // signed: 4,900,000,000 − 4,294,967,296 = 605,032,704.
  const zRect big(0, 0, 70000, 70000);
  const int64_t product = int64_t{70000} * 70000;
  EXPECT_EQ(big.Pixels(), static_cast<int32_t>(static_cast<uint32_t>(product)));
  EXPECT_NE(static_cast<int64_t>(big.Pixels()), product);
  // Edges at the ends of the int range stay defined.
  const zRect extreme(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  // INT_MAX − INT_MIN wraps to -1 for both sides, so Pixels is (-1) x (-1) = 1.
  EXPECT_EQ(extreme.Width(), -1);
  EXPECT_EQ(extreme.Pixels(), 1);
  zRect grown = extreme;
  // Expanding wraps each edge: INT_MIN − 1 becomes INT_MAX, and INT_MAX + 1 becomes INT_MIN.
  grown.Expand(1, 1);
  ExpectFields(grown, INT_MAX, INT_MAX, INT_MIN, INT_MIN);
}

}  // namespace
}  // namespace z_rect_tests
