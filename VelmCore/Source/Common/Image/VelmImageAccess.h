#pragma once
// Region access to any image: a plain pointer and row stride for any rectangle, even one
// reaching outside the image. Memory images are handed out in place; other stores go
// through one cached rectangle buffer, filled from the image, with the pixels outside the
// image taken from a fill pixel or from the nearest edge pixel (its alpha samples cleared
// unless all planes are asked for). A buffer handed out for writing is written back, only
// the part inside the image, when the next rectangle is asked for, on Flush or on Dispose.
// A pointer is valid until the next call.
//
// Failures of the image's transfers are thrown as their int status (logged unless 1007),
// an allocation failure as -108. The destructor throws nothing: a failed final write-back
// is logged and dropped, so callers that need its status call Flush first.
//
// One thread at a time; each transfer locks the image record on its own.
#include <stdint.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmGeometryTypes.h"
#include "VelmCore/VelmImageTypes.h"

class VelmImageAccess {
 public:
  // Half-open rectangle: bottom and right exclusive.
  struct VELM_EXPORT VRect {
    int32_t top = 0, left = 0, bottom = 0, right = 0;

    VRect() = default;
    VRect(int32_t t, int32_t l, int32_t b, int32_t r) : top(t), left(l), bottom(b), right(r) {}
    // An empty intersection has zero size, never a negative one.
    VRect Intersect(const VRect& other) const;
    VRect Union(const VRect& other) const;
    VRect operator*(int k) const;
    // k > 0; the result covers the undivided rectangle.
    VRect operator/(int k) const;
    bool operator==(const VRect& other) const = default;
    int64_t Width() const { return static_cast<int64_t>(right) - left; }
    int64_t Height() const { return static_cast<int64_t>(bottom) - top; }
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
  };

  // The left edge of the image, as the x of a row form.
  static constexpr int kLeftEdge = 0x8000000;

  VelmImageAccess();
  VelmImageAccess(__VelmImage* image, void* fillPixel, bool allPlanes);
  // The same image and fill pixel, no cache.
  VelmImageAccess(const VelmImageAccess& other);
  VelmImageAccess& operator=(const VelmImageAccess&) = delete;
  ~VelmImageAccess();

  // Clears the fields without releasing anything.
  void Init();
  void SetImage(__VelmImage* image, void* fillPixel, bool allPlanes);
  // Writes back what is pending (may throw), then lets the image go.
  void Dispose();

  uint8_t* ReadRect(const _VelmRect& rect, int& rowBytes);
  uint8_t* ReadWriteRect(const _VelmRect& rect, int& rowBytes);
  // A buffer of undefined contents; every pixel written is written back.
  uint8_t* WriteRect(const _VelmRect& rect, int& rowBytes);
  // Row forms: x = kLeftEdge is the image's left edge, a negative count reaches its right edge.
  uint8_t* ReadRow(int y, int x, int count);
  uint8_t* ReadWriteRow(int y, int x, int count);
  uint8_t* WriteRow(int y, int x, int count);
  VRect RowToRect(int y, int x, int count) const;
  void Flush();

  // The rectangle's first pixel in the image's own memory, or null.
  uint8_t* GetAddressInMemory(const VRect& rect, int& rowBytes);
  // The cache buffer for rect (packed rows), reused while large enough.
  uint8_t* AllocBuffer(const VRect& rect, int& rowBytes);

  __VelmImage* Image() const { return fImage.get(); }

 private:
  static VRect ToVRect(const _VelmRect& rect);
  void FlushBuffer();
  // Copies a pixel's first pixelBytes bytes and clears the rest.
  void CopyPixel(const uint8_t* from, uint8_t* to) const;
  [[noreturn]] static void Throw(int status, const char* file, int line);

  CoreRef<__VelmImage> fImage;
  VRect fBounds;
  int64_t fRowBytes = 0;
  int32_t fColBytes = 0;
  int32_t fPixelBytes = 0;
  uint8_t* fBaseAddress = nullptr;
  const uint8_t* fFillPixel = nullptr;
  int32_t fState = 0;
  uint8_t* fBuffer = nullptr;
  int64_t fBufferCapacity = 0;
  VRect fBufferRect;
  bool fBufferDirect = false;
};
