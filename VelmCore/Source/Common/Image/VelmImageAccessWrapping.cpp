/*
 * Implements the mirrored reads. ReadRect hands out memory in place when the rectangle lies inside
 * a locked buffer; otherwise it fills fRect row by row, mirroring each row index into the image,
 * fetching that row through RowBuffer and copying columns through Mirror. RowBuffer answers memory
 * rows directly, or reads just the column span the mirroring needs into fRow. Both scratch blocks
 * grow with malloc and are reused across calls, so a returned pointer is valid only until the next
 * call.
 */
#include "VelmImageAccessWrapping.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CImageRec.h"
#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmRect.h"

namespace {

// A malloc block of at least size bytes, reused while large enough; null when none.
uint8_t* Grow(uint8_t*& block, int64_t& capacity, int64_t size) {
  // A failed malloc leaves block null and capacity 0, so the next call tries again; at least one
  // byte is asked for.
  if (block != nullptr && capacity >= size) return block;
  std::free(block);
  block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size > 0 ? size : 1)));
  capacity = block != nullptr ? size : 0;
  return block;
}

}  // namespace

VelmImageAccessWrapping::VelmImageAccessWrapping(__VelmImage* image) : fImage(image) {
  if (image == nullptr) return;
  fBounds = VelmImageGetBounds(image);
  fRowBytes = VelmImageGetRowBytes(image);
  fColBytes = static_cast<int32_t>(VelmImageGetColBytes(image));
  // The destructor unlocks only when an image was given and this call returned an address.
  fBaseAddress = static_cast<uint8_t*>(VelmImageLockBuffer(image));
}

VelmImageAccessWrapping::VelmImageAccessWrapping(_VelmRect bounds, int rowBytes, int colBytes, uint8_t* buffer)
    : fBounds(bounds), fRowBytes(rowBytes), fColBytes(colBytes), fBaseAddress(buffer) {}

VelmImageAccessWrapping::~VelmImageAccessWrapping() {
  std::free(fRect);
  std::free(fRow);
  if (fImage && fBaseAddress != nullptr) VelmImageUnlockBuffer(fImage.get());
}

int64_t VelmImageAccessWrapping::Mirror(int64_t d, int64_t n) {
  // With n 5: d -1 gives 1, d -2 gives 2, d 5 gives 3, d 6 gives 2; with n 1 every d gives 0.
  if (d >= 0 && d < n) return d;
  if (d >= n) return n - 1 - ((d + 1) % n);
  return -(d % n);
}

uint8_t* VelmImageAccessWrapping::AllocRect(_VelmRect rect, int& rowBytes) {
  // Negative width or height count as zero; rowBytes is set even when the allocation fails.
  const int64_t stride = static_cast<int64_t>(std::max(rect.width, 0)) * fColBytes;
  rowBytes = static_cast<int>(stride);
  return Grow(fRect, fRectSize, stride * std::max(rect.height, 0));
}

const uint8_t* VelmImageAccessWrapping::RowBuffer(int y, int left, int right) {
  const int64_t l = fBounds.x, r = static_cast<int64_t>(fBounds.x) + fBounds.width;
  // Memory rows are addressed straight from column bounds.x; y is not checked, and ReadRect passes
  // already mirrored rows.
  if (fBaseAddress != nullptr) return fBaseAddress + (static_cast<int64_t>(y) - fBounds.y) * fRowBytes;
  // The columns that left .. right - 1 mirror to, and nothing more.
  int64_t start = r, end = l;
  if (r > l) {
    const int64_t insideLeft = std::clamp<int64_t>(left, l, r), insideRight = std::clamp<int64_t>(right, l, r);
    if (insideRight > insideLeft) start = insideLeft, end = insideRight;
    // Columns left and right of the image add their mirror targets: bounds columns 0 .. 10 with
    // left -2 and right 3 need columns 0 .. 3.
    for (int64_t x = left; x < std::min<int64_t>(right, l); ++x) {
      const int64_t m = l + Mirror(x - l, r - l);
      start = std::min(start, m), end = std::max(end, m + 1);
    }
    for (int64_t x = std::max<int64_t>(left, r); x < right; ++x) {
      const int64_t m = l + Mirror(x - l, r - l);
      start = std::min(start, m), end = std::max(end, m + 1);
    }
  }
  const int64_t span = std::max<int64_t>(end - start, 0);
  uint8_t* row = Grow(fRow, fRowSize, span * fColBytes);
  if (row == nullptr) return nullptr;
  const _VelmRect spanRect{static_cast<int32_t>(start), y, static_cast<int32_t>(span), 1};
  // A failed read leaves the span zero.
  if (span > 0 &&
      VelmImageRead2(fImage.get(), spanRect, 0, -1, row, static_cast<int>(span * fColBytes), 0) != kVelmNoErr) {
    std::memset(row, 0, static_cast<size_t>(span * fColBytes));
  }
  // Offset back to column l: only columns start .. end - 1 are addressed through it.
  if (span == 0) start = l;
  // The offset is taken on integers because it can point before fRow's start; only columns start
  // .. end - 1 are dereferenced through it.
  return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(row) - (start - l) * fColBytes);
}

const uint8_t* VelmImageAccessWrapping::ReadRect(_VelmRect rect, int& rowBytes) {
  const _VelmRect clip = VelmRectIntersect(rect, fBounds);
  const bool inside = VelmRectEqual(clip, rect);
  if (inside && fBaseAddress != nullptr) {
    rowBytes = static_cast<int>(fRowBytes);
    return fBaseAddress + (static_cast<int64_t>(rect.y) - fBounds.y) * fRowBytes +
           (static_cast<int64_t>(rect.x) - fBounds.x) * fColBytes;
  }
  uint8_t* out = AllocRect(rect, rowBytes);
  // A failed allocation or an empty rectangle comes back as is, unfilled.
  if (out == nullptr || rect.width <= 0 || rect.height <= 0) return out;
  const int64_t stride = rowBytes;
  // Inside a non-memory image one read fills the rectangle; a failure leaves it zero.
  if (inside) {
    if (VelmImageRead2(fImage.get(), rect, 0, -1, out, rowBytes, 0) != kVelmNoErr)
      std::memset(out, 0, static_cast<size_t>(stride * rect.height));
    return out;
  }
  // An empty image has nothing to mirror, and Mirror needs n > 0.
  if (fBounds.width <= 0 || fBounds.height <= 0) {
    std::memset(out, 0, static_cast<size_t>(stride * rect.height));
    return out;
  }
  const int64_t right = static_cast<int64_t>(fBounds.x) + fBounds.width;
  const int64_t insideLeft = std::clamp<int64_t>(rect.x, fBounds.x, right);
  const int64_t insideRight = std::clamp<int64_t>(static_cast<int64_t>(rect.x) + rect.width, fBounds.x, right);
  for (int i = 0; i < rect.height; ++i) {
    const int64_t y = fBounds.y + Mirror(static_cast<int64_t>(rect.y) + i - fBounds.y, fBounds.height);
    const uint8_t* source = RowBuffer(static_cast<int>(y), rect.x, rect.x + rect.width);
    uint8_t* row = out + i * stride;
    if (source == nullptr) {
      std::memset(row, 0, static_cast<size_t>(stride));
      continue;
    }
    auto column = [&](int64_t x) { return source + Mirror(x - fBounds.x, fBounds.width) * fColBytes; };
    const int64_t end = static_cast<int64_t>(rect.x) + rect.width;
    int64_t x = rect.x;
    // Columns left of the image go one pixel at a time, the inside run in one copy, then the
    // columns to the right; a rectangle wholly left of the image has insideLeft = insideRight =
    // bounds.x, so the first loop covers it, and one wholly right skips to the last loop.
    for (; x < std::min(insideLeft, end); ++x) std::memcpy(row + (x - rect.x) * fColBytes, column(x), static_cast<size_t>(fColBytes));
    if (insideRight > insideLeft) {
      std::memcpy(row + (insideLeft - rect.x) * fColBytes, column(insideLeft),
                  static_cast<size_t>((insideRight - insideLeft) * fColBytes));
      x = insideRight;
    }
    for (; x < end; ++x)
      std::memcpy(row + (x - rect.x) * fColBytes, column(x), static_cast<size_t>(fColBytes));
  }
  return out;
}

const uint8_t* VelmImageAccessWrapping::ReadRow(int y, int x, int count) {
  int rowBytes = 0;
  // x and count pass straight through; a negative count gives an empty rectangle whose buffer
  // comes back unfilled.
  return ReadRect(_VelmRect{x, y, count, 1}, rowBytes);
}
