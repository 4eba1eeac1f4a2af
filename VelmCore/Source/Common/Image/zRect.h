#pragma once
// A half-open integer rectangle in the coordinates of the original image: rows top ..
// bottom - 1 and columns left .. right - 1 are inside; rows grow downwards. Empty when
// top >= bottom or left >= right.
//
// To normalise is to lift an inverted bottom to top and an inverted right to left. Only the
// operations that say so normalise. Argument orders differ: the constructors and Set take
// (top, left, bottom, right); Expand, ExpandedBy, ScaledBy and ReducedBy take the
// horizontal amount first; Contains takes the column first. Edge arithmetic wraps in 32
// bits and is never undefined. A plain value, no thread concerns.
#include <stdint.h>

#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmGeometryTypes.h"
#include "VelmImageAccess.h"

class VELM_EXPORT zRect {
 public:
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;

  zRect() = default;
  // Stored, then normalised.
  zRect(int top, int left, int bottom, int right);
  zRect(const zRect& other);
  // Moves (returned results among them) keep the fields as they are.
  zRect(zRect&& other) = default;
  // top = y, left = x, bottom = y + height, right = x + width; not normalised.
  zRect(const _VelmRect& rect);
  zRect& operator=(const zRect& other) = default;
  zRect& operator=(const _VelmRect& rect);
  // Field by field, not normalised.
  zRect(const VelmImageAccess::VRect& rect) : top(rect.top), left(rect.left), bottom(rect.bottom), right(rect.right) {}
  zRect& operator=(const VelmImageAccess::VRect& rect) { return *this = zRect(rect); }
  operator VelmImageAccess::VRect() const { return VelmImageAccess::VRect(top, left, bottom, right); }

  void Set(int top, int left, int bottom, int right);
  _VelmRect get_VelmRect() const;

  bool IsEmpty() const { return top >= bottom || left >= right; }
  // True when other holds this rectangle.
  bool EnclosedBy(zRect other) const;
  // In place, not normalised: negative amounts shrink and may invert.
  void Expand(int dx, int dy);
  zRect ExpandedBy(int dx, int dy) const;
  // Edges multiplied (Scaled) or divided toward zero (Reduced) by the factors, each at
  // least 1; a reduced rectangle whose bottom or right becomes 0 is the zero rectangle.
  zRect ScaledBy(int sx, int sy) const;
  zRect ReducedBy(int sx, int sy) const;
  bool Contains(int x, int y) const { return Contains_X(x) && Contains_Y(y); }
  bool Contains_X(int x) const { return left <= x && x < right; }
  bool Contains_Y(int y) const { return top <= y && y < bottom; }
  int Width() const;
  int Height() const;
  // Width x Height: the low 32 bits of the product.
  int Pixels() const;
  // Disjoint rectangles give an empty, possibly inverted, rectangle.
  zRect Intersection(const zRect& other) const;
  zRect Union(const zRect& other) const;

  bool operator==(const zRect& other) const;
  bool operator!=(const zRect& other) const { return !(*this == other); }
  bool operator==(const VelmImageAccess::VRect& other) const { return *this == zRect(other); }
  bool operator!=(const VelmImageAccess::VRect& other) const { return !(*this == other); }

  // The normalised copy.
  zRect Normalized() const { return zRect(top, left, bottom, right); }

 private:
  void Normalize();
};
