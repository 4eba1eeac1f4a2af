/*
 * Implements the region access declared in VelmImageAccess.h. SetImage records the image's bounds,
 * strides and pixel size, and locks memory images so they can be addressed in place. ReadRect,
 * ReadWriteRect and WriteRect either hand out an address inside that memory or use the one cached
 * buffer, filled from the image and padded outside it. fState tracks that buffer: 0 means nothing
 * valid, 1 readable contents, 2 a write-back pending. Every read or write call runs FlushBuffer
 * first, so a pending buffer reaches the image before it is reused, and Dispose does the same
 * before releasing the buffer, the lock and the image.
 */
#include "VelmImageAccess.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "CImageRec.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmImage.h"

namespace {

// Status thrown when the cache buffer cannot be sized or allocated.
constexpr int kErrNoMemory = -108;

// Saturates a 64-bit result into int32 so rectangle edges computed in wider arithmetic never wrap.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Division rounding toward negative infinity for k > 0, where plain / truncates toward zero:
// FloorDiv(-5, 4) is -2, not -1.
int64_t FloorDiv(int64_t a, int64_t k) { return a >= 0 ? a / k : -((-a + k - 1) / k); }

}  // namespace

// ---- VRect ----------------------------------------------------------------------------

VelmImageAccess::VRect VelmImageAccess::VRect::Intersect(const VRect& o) const {
  VRect r;
  r.top = std::max(top, o.top);
  r.left = std::max(left, o.left);
  // Bottom and right are held at least at top and left, so disjoint rectangles give zero width or
  // height rather than a negative one.
  r.bottom = std::max(r.top, std::min(bottom, o.bottom));
  r.right = std::max(r.left, std::min(right, o.right));
  return r;
}

VelmImageAccess::VRect VelmImageAccess::VRect::Union(const VRect& o) const {
  return VRect(std::min(top, o.top), std::min(left, o.left), std::max(bottom, o.bottom), std::max(right, o.right));
}

// Scales every edge in 64 bits and saturates, so large coordinates stick at the int32 limits
// instead of overflowing.
VelmImageAccess::VRect VelmImageAccess::VRect::operator*(int k) const {
  return VRect(Clamp32(static_cast<int64_t>(top) * k), Clamp32(static_cast<int64_t>(left) * k),
               Clamp32(static_cast<int64_t>(bottom) * k), Clamp32(static_cast<int64_t>(right) * k));
}

VelmImageAccess::VRect VelmImageAccess::VRect::operator/(int k) const {
  // Top and left round down and bottom and right round up (v / k already rounds a non-positive v
  // up), so the result covers every source pixel: with k = 4, rows -5 .. 5 become -2 .. 2.
  auto up = [k](int64_t v) { return v > 0 ? (v + k - 1) / k : v / k; };
  return VRect(static_cast<int32_t>(FloorDiv(top, k)), static_cast<int32_t>(FloorDiv(left, k)),
               static_cast<int32_t>(up(bottom)), static_cast<int32_t>(up(right)));
}

// ---- lifecycle ------------------------------------------------------------------------

VelmImageAccess::VelmImageAccess() = default;

VelmImageAccess::VelmImageAccess(__VelmImage* image, void* fillPixel, bool allPlanes) {
  SetImage(image, fillPixel, allPlanes);
}

// Copies the geometry and fill pixel but not the cache buffer or its state; fBuffer stays null and
// fState 0.
VelmImageAccess::VelmImageAccess(const VelmImageAccess& other)
    : fImage(other.fImage),
      fBounds(other.fBounds),
      fRowBytes(other.fRowBytes),
      fColBytes(other.fColBytes),
      fPixelBytes(other.fPixelBytes),
      fFillPixel(other.fFillPixel) {
  if (!fImage) return;
  // Takes a lock of its own when the source addressed memory in place, so each object's Dispose
  // releases exactly the lock it took.
  if (other.fBaseAddress != nullptr) fBaseAddress = static_cast<uint8_t*>(VelmImageLockBuffer(fImage.get()));
}

VelmImageAccess::~VelmImageAccess() {
  // Dispose can throw the int status of a failed write-back; setting fState to 0 makes the second
  // Dispose skip the flush and only free the buffer, the lock and the image.
  try {
    Dispose();
  } catch (int) {
    // The write-back's status has been logged where it failed; let the image go anyway.
    fState = 0;
    Dispose();
  }
}

void VelmImageAccess::Init() {
  fImage = nullptr;
  fRowBytes = 0;
  fColBytes = 0;
  fBuffer = nullptr;
  fBaseAddress = nullptr;
  fFillPixel = nullptr;
  fState = 0;
}

void VelmImageAccess::SetImage(__VelmImage* image, void* fillPixel, bool allPlanes) {
  // A write still pending on the previous image is flushed first and may throw before the new
  // image is taken.
  Dispose();
  fImage = CoreRef<__VelmImage>(image);
  fFillPixel = static_cast<const uint8_t*>(fillPixel);
  if (image == nullptr) return;
  const _VelmRect bounds = VelmImageGetBounds(image);
  fBounds = ToVRect(bounds);
  fRowBytes = VelmImageGetRowBytes(image);
  fColBytes = static_cast<int32_t>(VelmImageGetColBytes(image));
  const int32_t planes = VelmImageGetNumPlanes(image);
  const int32_t alpha = VelmImageGetTransparency(image);
  // Without allPlanes the planes counted by the transparency call are left out: 4 planes with 1
  // such plane at 1 byte each give 3 of the 4 column bytes, and CopyPixel clears the fourth byte
  // in replicated pixels.
  fPixelBytes = allPlanes ? fColBytes : (planes - alpha) * static_cast<int32_t>(VelmImageGetPlaneBytes(image));
  // Keeps CopyPixel's copy and clear lengths within one pixel.
  fPixelBytes = std::clamp(fPixelBytes, 0, fColBytes);
  // A stride that the int out-parameter cannot carry is served through the cache.
  if (VelmImageGetDataSourceType(image) == kVelmImageDataSourceMemory && fRowBytes <= INT_MAX)
    fBaseAddress = static_cast<uint8_t*>(VelmImageLockBuffer(image));
}

void VelmImageAccess::Dispose() {
  // Flushes before freeing fBuffer, since a pending write-back reads its pixels from the buffer,
  // and unlocks before releasing fImage, which the unlock call needs.
  FlushBuffer();
  delete[] fBuffer;
  fBuffer = nullptr;
  fBufferCapacity = 0;
  if (fBaseAddress != nullptr) VelmImageUnlockBuffer(fImage.get());
  fImage = nullptr;
  Init();
}

// ---- rectangles -----------------------------------------------------------------------

VelmImageAccess::VRect VelmImageAccess::ToVRect(const _VelmRect& rect) {
  // _VelmRect is origin plus size; the exclusive bottom and right are summed in 64 bits and
  // saturated.
  return VRect(rect.y, rect.x, Clamp32(static_cast<int64_t>(rect.y) + rect.height),
               Clamp32(static_cast<int64_t>(rect.x) + rect.width));
}

// Logs the status with its source location through VelmTrail, then throws it as a bare int, which
// is what the destructor catches.
void VelmImageAccess::Throw(int status, const char* file, int line) {
  VelmTrail(status, file, line);
  throw status;
}

uint8_t* VelmImageAccess::GetAddressInMemory(const VRect& rect, int& rowBytes) {
  // Only a locked memory image and a rectangle wholly inside the bounds qualify; rowBytes is left
  // untouched when null is returned.
  if (fBaseAddress == nullptr || !(rect.Intersect(fBounds) == rect)) return nullptr;
  rowBytes = static_cast<int>(fRowBytes);
  // fBaseAddress is the pixel at the bounds' top left, so the rectangle is addressed by its offset
  // from there.
  return fBaseAddress + (static_cast<int64_t>(rect.top) - fBounds.top) * fRowBytes +
         (static_cast<int64_t>(rect.left) - fBounds.left) * fColBytes;
}

uint8_t* VelmImageAccess::AllocBuffer(const VRect& rect, int& rowBytes) {
  const int64_t width = std::max<int64_t>(rect.Width(), 0), height = std::max<int64_t>(rect.Height(), 0);
  const int64_t stride = width * fColBytes;
  // The stride must fit the int rowBytes out-parameter and the total size must fit int64;
  // otherwise -108 is thrown before anything is allocated.
  if (stride > INT_MAX || (height > 0 && stride > INT64_MAX / height)) Throw(kErrNoMemory, __FILE__, __LINE__);
  const int64_t size = stride * height;
  if (fBuffer == nullptr || fBufferCapacity < size) {
    delete[] fBuffer;
    fBuffer = nullptr;
    fBufferCapacity = 0;
    // At least one byte, so an empty rectangle still gets a non-null buffer; the old block was
    // freed and nulled first, so a failed allocation leaves fBuffer null with zero capacity.
    fBuffer = new (std::nothrow) uint8_t[size > 0 ? size : 1];
    if (fBuffer == nullptr) Throw(kErrNoMemory, __FILE__, __LINE__);
    fBufferCapacity = size;
  }
  rowBytes = static_cast<int>(stride);
  // FlushBuffer writes back according to this rectangle and flag.
  fBufferRect = rect;
  fBufferDirect = false;
  return fBuffer;
}

void VelmImageAccess::CopyPixel(const uint8_t* from, uint8_t* to) const {
  // memmove tolerates overlap; a pixel copied onto itself only has its trailing bytes cleared.
  if (from != to) std::memmove(to, from, static_cast<size_t>(fPixelBytes));
  std::memset(to + fPixelBytes, 0, static_cast<size_t>(fColBytes - fPixelBytes));
}

uint8_t* VelmImageAccess::ReadRect(const _VelmRect& rect, int& rowBytes) {
  const VRect r = ToVRect(rect);
  // A pending write must reach the image before the buffer is refilled or a new address handed
  // out.
  FlushBuffer();
  if (uint8_t* direct = GetAddressInMemory(r, rowBytes)) {
    fBufferRect = r;
    fBufferDirect = true;
    fState = 1;
    return direct;
  }
  // Without an image nothing is read: the cache pointer, null when no image was set, comes back
  // and rowBytes is not set.
  if (!fImage) return fBuffer;
  // State 0 until filled, so a throw from AllocBuffer or from the read leaves nothing marked
  // readable or pending.
  fState = 0;
  uint8_t* buffer = AllocBuffer(r, rowBytes);
  if (r.Empty()) {
    fState = 1;
    return buffer;
  }
  const int64_t stride = rowBytes;
  const int32_t itop = std::max(fBounds.top, r.top), ileft = std::max(fBounds.left, r.left);
  const int32_t ibottom = std::max(itop, std::min(fBounds.bottom, r.bottom));
  const int32_t iright = std::max(ileft, std::min(fBounds.right, r.right));
  const bool inside = r.Intersect(fBounds) == r;
  auto at = [&](int64_t y, int64_t x) { return buffer + (y - r.top) * stride + (x - r.left) * fColBytes; };

  if (fFillPixel != nullptr) {
    if (!inside) {
      // Outside pixels come from the fill pixel: the whole packed buffer is filled first, all
      // fColBytes of each pixel, and the read below overwrites only the intersection.
      for (int64_t i = 0, n = r.Width() * r.Height(); i < n; ++i)
        std::memcpy(buffer + i * fColBytes, fFillPixel, static_cast<size_t>(fColBytes));
    }
    // An empty intersection leaves nothing to read, and the filled buffer is already complete.
    if (itop >= std::min(fBounds.bottom, r.bottom) || ileft >= std::min(fBounds.right, r.right)) {
      fState = 1;
      return buffer;
    }
  } else if (fBounds.Empty()) {
    // Nothing to replicate.
    std::memset(buffer, 0, static_cast<size_t>(stride * r.Height()));
    fState = 1;
    return buffer;
  }

  // The image rows and columns to read, and where they go: the intersection, or the
  // nearest edge row or column when the rectangle lies wholly on one side.
  int32_t readTop = itop, readRows = ibottom - itop, dataTop = itop;
  // Rectangle wholly below the image: the last image row goes into the rectangle's first row and
  // replication spreads it downward; for bounds rows 0 .. 10 and rectangle rows 12 .. 15, image
  // row 9 is read into buffer row 12.
  if (r.top >= fBounds.bottom) {
    readTop = fBounds.bottom - 1, readRows = 1, dataTop = r.top;
  } else if (r.bottom <= fBounds.top) {
    // Rectangle wholly above: the first image row goes into the rectangle's last row and is spread
    // upward.
    readTop = fBounds.top, readRows = 1, dataTop = r.bottom - 1;
  }
  int32_t readLeft = ileft, readColumns = iright - ileft, dataLeft = ileft;
  if (r.left >= fBounds.right) {
    readLeft = fBounds.right - 1, readColumns = 1, dataLeft = r.left;
  } else if (r.right <= fBounds.left) {
    readLeft = fBounds.left, readColumns = 1, dataLeft = r.right - 1;
  }
  // The destination is the buffer position of (dataTop, dataLeft) with the buffer stride, so the
  // read block lands where those image pixels belong in the rectangle.
  const VelmErrorStatus err = VelmImageRead2(fImage.get(), _VelmRect{readLeft, readTop, readColumns, readRows}, 0,
                                             -1, at(dataTop, dataLeft), static_cast<int>(stride), 0);
  // A failed read throws with fState still 0.
  if (err != kVelmNoErr) Throw(err, __FILE__, __LINE__);
  // With a fill pixel the margins were filled before the read, so no replication follows.
  if (fFillPixel != nullptr) {
    fState = 1;
    return buffer;
  }

  // Edge replication: the columns beside the data, then the rows above and below it.
  const int32_t dataBottom = dataTop + readRows, dataRight = dataLeft + readColumns;
  for (int64_t y = dataTop; y < dataBottom; ++y) {
    // Left and right margins are copied pixel by pixel from the nearest read column, with
    // CopyPixel clearing bytes past fPixelBytes.
    for (int64_t x = r.left; x < std::min(fBounds.left, r.right); ++x) CopyPixel(at(y, dataLeft), at(y, x));
    for (int64_t x = std::max(r.left, fBounds.right); x < r.right; ++x) CopyPixel(at(y, dataRight - 1), at(y, x));
  }
  const size_t rowLength = static_cast<size_t>(r.Width() * fColBytes);
  if (r.top < fBounds.top) {
    // The top margin's first row is built with CopyPixel from the first data row, margins
    // included, and the other margin rows are whole-row copies of it.
    for (int64_t x = r.left; x < r.right; ++x) CopyPixel(at(dataTop, x), at(r.top, x));
    for (int64_t y = r.top + 1; y < std::min(fBounds.top, r.bottom); ++y) std::memcpy(at(y, r.left), at(r.top, r.left), rowLength);
  }
  // Likewise below: the rectangle's last row comes from the last data row and the rows in between
  // copy it; in the wholly-below case this also overwrites the read row with its cleared copy.
  if (fBounds.bottom < r.bottom) {
    const int64_t last = static_cast<int64_t>(r.bottom) - 1;
    for (int64_t x = r.left; x < r.right; ++x) CopyPixel(at(dataBottom - 1, x), at(last, x));
    for (int64_t y = std::max(r.top, fBounds.bottom); y < last; ++y) std::memcpy(at(y, r.left), at(last, r.left), rowLength);
  }
  fState = 1;
  return buffer;
}

uint8_t* VelmImageAccess::ReadWriteRect(const _VelmRect& rect, int& rowBytes) {
  uint8_t* pixels = ReadRect(rect, rowBytes);
  // A pointer marks the buffer pending, so FlushBuffer writes it back; null means no image and
  // nothing pending.
  if (pixels != nullptr) fState = 2;
  return pixels;
}

uint8_t* VelmImageAccess::WriteRect(const _VelmRect& rect, int& rowBytes) {
  const VRect r = ToVRect(rect);
  FlushBuffer();
  // No read: a cache buffer keeps whatever it held, and state 2 makes the next flush write all of
  // it that lies inside the image.
  uint8_t* pixels = GetAddressInMemory(r, rowBytes);
  if (pixels != nullptr) {
    fBufferRect = r;
    fBufferDirect = true;
  } else {
    pixels = AllocBuffer(r, rowBytes);
  }
  fState = 2;
  return pixels;
}

VelmImageAccess::VRect VelmImageAccess::RowToRect(int y, int x, int count) const {
  // Example: y 3, x kLeftEdge and count -1 over bounds columns 0 .. 100 give rows 3 .. 4 and
  // columns 0 .. 100.
  const int64_t left = x == kLeftEdge ? fBounds.left : x;
  const int64_t right = count < 0 ? fBounds.right : left + count;
  return VRect(y, Clamp32(left), Clamp32(static_cast<int64_t>(y) + 1), Clamp32(right));
}

uint8_t* VelmImageAccess::ReadRow(int y, int x, int count) {
  const VRect r = RowToRect(y, x, count);
  int rowBytes = 0;
  // For a single row the stride is not needed, so rowBytes is dropped.
  return ReadRect(_VelmRect{r.left, r.top, static_cast<int32_t>(r.Width()), 1}, rowBytes);
}

uint8_t* VelmImageAccess::ReadWriteRow(int y, int x, int count) {
  const VRect r = RowToRect(y, x, count);
  int rowBytes = 0;
  return ReadWriteRect(_VelmRect{r.left, r.top, static_cast<int32_t>(r.Width()), 1}, rowBytes);
}

uint8_t* VelmImageAccess::WriteRow(int y, int x, int count) {
  const VRect r = RowToRect(y, x, count);
  int rowBytes = 0;
  return WriteRect(_VelmRect{r.left, r.top, static_cast<int32_t>(r.Width()), 1}, rowBytes);
}

void VelmImageAccess::Flush() { FlushBuffer(); }

void VelmImageAccess::FlushBuffer() {
  // Only a pending buffer is written back.
  if (fState != 2) return;
  const VRect inside = fBounds.Intersect(fBufferRect);
  // Direct addresses were written in place, and a buffer wholly outside the image has nothing to
  // write back.
  if (!inside.Empty() && !fBufferDirect && fImage) {
    const int64_t stride = fBufferRect.Width() * fColBytes;
    const uint8_t* first = fBuffer + (static_cast<int64_t>(inside.top) - fBufferRect.top) * stride +
                           (static_cast<int64_t>(inside.left) - fBufferRect.left) * fColBytes;
    // -1 goes in place of the stride when the written part spans whole buffer rows, otherwise the
    // buffer stride is passed.
    const int rowBytes = inside.Width() == fBufferRect.Width() ? -1 : static_cast<int>(stride);
    const VelmErrorStatus err =
        VelmImageWrite2(fImage.get(),
                        _VelmRect{inside.left, inside.top, static_cast<int32_t>(inside.Width()),
                                  static_cast<int32_t>(inside.Height())},
                        0, -1, const_cast<uint8_t*>(first), rowBytes, 0);
    // A failed write throws with fState still 2, so the next Flush or Dispose tries again; the
    // destructor clears the state before its retry.
    if (err != kVelmNoErr) Throw(err, __FILE__, __LINE__);
  }
  fState = 1;
}
