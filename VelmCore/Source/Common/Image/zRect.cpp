#include "zRect.h"

#include <algorithm>

namespace {

// Edge arithmetic in 64 bits, kept to its low 32 bits (modular since C++20).
int32_t Wrap(int64_t value) { return static_cast<int32_t>(value); }

}  // namespace

zRect::zRect(int t, int l, int b, int r) { Set(t, l, b, r); }

zRect::zRect(const zRect& other) : top(other.top), left(other.left), bottom(other.bottom), right(other.right) {
  Normalize();
}

zRect::zRect(const _VelmRect& rect) { *this = rect; }

zRect& zRect::operator=(const _VelmRect& rect) {
  top = rect.y;
  left = rect.x;
  bottom = Wrap(static_cast<int64_t>(rect.y) + rect.height);
  right = Wrap(static_cast<int64_t>(rect.x) + rect.width);
  return *this;
}

void zRect::Set(int t, int l, int b, int r) {
  top = t;
  left = l;
  bottom = b;
  right = r;
  Normalize();
}

void zRect::Normalize() {
  if (top > bottom) bottom = top;
  if (right < left) right = left;
}

_VelmRect zRect::get_VelmRect() const { return _VelmRect{left, top, Width(), Height()}; }

bool zRect::EnclosedBy(zRect other) const {
  return other.top <= top && other.left <= left && other.bottom >= bottom && other.right >= right;
}

void zRect::Expand(int dx, int dy) {
  left = Wrap(static_cast<int64_t>(left) - dx);
  right = Wrap(static_cast<int64_t>(right) + dx);
  top = Wrap(static_cast<int64_t>(top) - dy);
  bottom = Wrap(static_cast<int64_t>(bottom) + dy);
}

zRect zRect::ExpandedBy(int dx, int dy) const {
  zRect r = Normalized();
  r.Expand(dx, dy);
  return r;
}

zRect zRect::ScaledBy(int sx, int sy) const {
  const int64_t fx = std::max(sx, 1), fy = std::max(sy, 1);
  zRect r = Normalized();
  r.left = Wrap(r.left * fx);
  r.right = Wrap(r.right * fx);
  r.top = Wrap(r.top * fy);
  r.bottom = Wrap(r.bottom * fy);
  return r;
}

zRect zRect::ReducedBy(int sx, int sy) const {
  const int32_t fx = std::max(sx, 1), fy = std::max(sy, 1);
  zRect r = Normalized();
  r.left /= fx;
  r.right /= fx;
  r.top /= fy;
  r.bottom /= fy;
  if (r.bottom == 0 || r.right == 0) return zRect();
  return r;
}

int zRect::Width() const { return Wrap(static_cast<int64_t>(right) - left); }

int zRect::Height() const { return Wrap(static_cast<int64_t>(bottom) - top); }

int zRect::Pixels() const { return Wrap(static_cast<int64_t>(Width()) * Height()); }

zRect zRect::Intersection(const zRect& other) const {
  zRect r;
  r.top = std::max(top, other.top);
  r.left = std::max(left, other.left);
  r.bottom = std::min(bottom, other.bottom);
  r.right = std::min(right, other.right);
  return r;
}

zRect zRect::Union(const zRect& other) const {
  zRect r;
  r.top = std::min(top, other.top);
  r.left = std::min(left, other.left);
  r.bottom = std::max(bottom, other.bottom);
  r.right = std::max(right, other.right);
  return r;
}

bool zRect::operator==(const zRect& other) const {
  return top == other.top && left == other.left && bottom == other.bottom && right == other.right;
}
