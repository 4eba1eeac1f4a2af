/*
 * Make and CreateInstance build instances through the base Initialize, with pixels in memory. Read
 * and Write first record the call under fCounting, then turn back empty rectangles or a set fault,
 * and only then copy rows between the caller's buffer and fPixels while holding the record's own
 * LockMutex. A row is copied whole with memcpy when CopiesWholeRows allows it, and sample by
 * sample through ReadPixels and WritePixels otherwise. At, Byte and the Sample16 pair address
 * fPixels in absolute coordinates, so tests can check what a transfer touched.
 */
#pragma once
// A minimal contiguous store for the record tests: pixels in one vector, the transfer
// contract built on the record's shared sample rules. Counts its Read and Write calls,
// keeps the rectangles read, and fails its transfers or hides its buffer on request.
#include <cstring>
#include <mutex>
#include <vector>

#include "Image/CImageRec.h"

class TestImageRec : public CImageRec {
 public:
  using CImageRec::Initialize;

  // On a nonzero status from Initialize the new instance is released and nullptr returned;
  // otherwise its buffer is allocated, as the last argument is true.
  static TestImageRec* Make(_VelmRect rect, int depth, int planes, VelmColorSpaceType space, int transparency) {
    auto* image = new TestImageRec;
    if (image->Initialize(rect, depth, planes, space, transparency, kVelmImageDataSourceMemory, true)) {
      image->Release();
      return nullptr;
    }
    return image;
  }

  // out is cleared first so that a failure leaves it null; on success AddRef runs before Release,
  // which keeps the instance alive for out, while on failure only Release runs.
  VelmErrorStatus CreateInstance(const _VelmRect& rect, int d, int planes, VelmColorSpaceType space, int t,
                                 bool allocate, CImageRec*& out) override {
    out = nullptr;
    auto* image = new TestImageRec;
    VelmErrorStatus err = image->Initialize(rect, d, planes, space, t, kVelmImageDataSourceMemory, allocate);
    if (!err) {
      out = image;
      image->AddRef();
    }
    image->Release();
    return err;
  }
  uint8_t* LockBuffer() override { return noBuffer ? nullptr : fPixels.data(); }
  // Only the rectangle's origin is used; width and height play no part, and later rows follow
  // rowBytes apart.
  VelmErrorStatus LockBuffer2(_VelmRect rect, uint8_t*& out) override {
    out = At(rect.x, rect.y);
    return kVelmNoErr;
  }
  void UnlockBuffer() override {}
  VelmErrorStatus UnlockBuffer2(uint8_t*) override { return kVelmNoErr; }
  bool IsContiguous() override { return true; }
  VelmErrorStatus AllocateBuffer() override {
    // Zeroed bytes for bounds.height rows of rowBytes each, for example 10 rows of 40 bytes making
    // 400; size is set to that count.
    fPixels.assign(static_cast<size_t>(bounds.height * rowBytes), 0);
    size = static_cast<int64_t>(fPixels.size());
    return kVelmNoErr;
  }
  VelmErrorStatus ReadWithConversion(_VelmRect, _VelmImageConvertDesc*, uint8_t*) override {
    return kVelmErrNotSupported;
  }
  VelmErrorStatus WriteWithConversion(_VelmRect, _VelmImageConvertDesc*, const uint8_t*) override {
    return kVelmErrNotSupported;
  }

  // The call is counted and its rectangle kept even when it is then turned back, so tests also see
  // rejected reads.
  VelmErrorStatus Read(const _VelmRect& rect, int lo, int hi, uint8_t* buffer, int64_t stride,
                       VelmImageIOFlags flags) override {
    {
      std::lock_guard<std::mutex> lock(fCounting);  // transfers may come from several threads
      ++reads;
      readRects.push_back(rect);
    }
    if (rect.width < 1 || rect.height < 1) return kVelmErrBadParameter;
    if (failReads) return failReads;
    LockMutex();
    const int64_t pixel = CallerPixelBytes(lo, hi, flags, false);
    // A stride of zero or less means packed rows, for example width 8 at 3 bytes a pixel giving
    // 24.
    const int64_t row = stride > 0 ? stride : rect.width * pixel;
    for (int y = 0; y < rect.height; ++y) {
      if (CopiesWholeRows(hi, flags, false)) memcpy(buffer + y * row, At(rect.x, rect.y + y), rect.width * colBytes);
      else ReadPixels(At(rect.x, rect.y + y), rect.width, lo, hi, buffer + y * row, flags);
    }
    UnlockMutex();
    return kVelmNoErr;
  }
  VelmErrorStatus Write(const _VelmRect& rect, int lo, int hi, const uint8_t* buffer, int64_t stride,
                        VelmImageIOFlags flags) override {
    {
      std::lock_guard<std::mutex> lock(fCounting);
      ++writes;
    }
    // Unlike Read, the flags are checked first, and an empty rectangle succeeds with nothing
    // written.
    if (VelmErrorStatus err = CheckWriteFlags(flags)) return err;
    if (rect.width < 1 || rect.height < 1) return kVelmNoErr;
    if (failWrites) return failWrites;
    LockMutex();
    const int64_t pixel = CallerPixelBytes(lo, hi, flags, true);
    const int64_t row = stride > 0 ? stride : rect.width * pixel;
    for (int y = 0; y < rect.height; ++y) {
      if (CopiesWholeRows(hi, flags, true)) memcpy(At(rect.x, rect.y + y), buffer + y * row, rect.width * colBytes);
      else WritePixels(At(rect.x, rect.y + y), rect.width, lo, hi, buffer + y * row, flags);
    }
    UnlockMutex();
    return kVelmNoErr;
  }

  // Coordinates are absolute: with bounds at (10, 20), rowBytes 40 and colBytes 4, At(12, 21) lies
  // 1*40 + 2*4 = 48 bytes in.
  uint8_t* At(int x, int y) { return fPixels.data() + (y - bounds.y) * rowBytes + (x - bounds.x) * colBytes; }
  uint8_t Byte(int x, int y, int plane) { return At(x, y)[plane * planeBytes]; }
  // Samples are taken as 2 bytes each, and memcpy avoids unaligned 16-bit access.
  uint16_t Sample16(int x, int y, int plane) {
    uint16_t v;
    memcpy(&v, At(x, y) + plane * 2, 2);
    return v;
  }
  void SetSample16(int x, int y, int plane, uint16_t v) { memcpy(At(x, y) + plane * 2, &v, 2); }

  // These counters change under fCounting.
  int reads = 0;
  int writes = 0;
  // A nonzero status here is returned as is, before any pixel is copied.
  VelmErrorStatus failWrites = 0;
  VelmErrorStatus failReads = 0;
  std::vector<_VelmRect> readRects;
  // Hands out no buffer, like the stores that keep their pixels elsewhere.
  bool noBuffer = false;
  std::vector<uint8_t> fPixels;
  std::mutex fCounting;
};
