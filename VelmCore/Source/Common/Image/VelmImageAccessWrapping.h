#pragma once
// Read-only region access that answers coordinates outside the image by mirroring them
// back into it without repeating the edge pixel (column -1 reads column 1, column width
// reads width - 2). Over an image (retained, its buffer locked when it has one) or over a
// caller's pixel buffer. Reads ignore failures: what a failed read should have filled is
// left zero. Throws nothing; one thread at a time.
#include <stdint.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmGeometryTypes.h"
#include "VelmCore/VelmImageTypes.h"

class VelmImageAccessWrapping {
 public:
  explicit VelmImageAccessWrapping(__VelmImage* image);
  VelmImageAccessWrapping(_VelmRect bounds, int rowBytes, int colBytes, uint8_t* buffer);
  VelmImageAccessWrapping(const VelmImageAccessWrapping&) = delete;
  VelmImageAccessWrapping& operator=(const VelmImageAccessWrapping&) = delete;
  ~VelmImageAccessWrapping();

  // The rectangle's pixels (valid until the next call), rows rowBytes apart.
  const uint8_t* ReadRect(_VelmRect rect, int& rowBytes);
  const uint8_t* ReadRow(int y, int x, int count);
  // The rectangle buffer, large enough for rect (packed rows).
  uint8_t* AllocRect(_VelmRect rect, int& rowBytes);
  // p with p + colBytes * (x - bounds.x) addressing column x of row y, for the columns
  // that mirroring left .. right - 1 needs; only that span is read.
  const uint8_t* RowBuffer(int y, int left, int right);

  // The coordinate that offset d of an axis of length n (> 0) mirrors to.
  static int64_t Mirror(int64_t d, int64_t n);

 private:
  CoreRef<__VelmImage> fImage;
  _VelmRect fBounds{0, 0, 0, 0};
  int64_t fRowBytes = 0;
  int32_t fColBytes = 0;
  uint8_t* fBaseAddress = nullptr;
  uint8_t* fRect = nullptr;
  int64_t fRectSize = 0;
  uint8_t* fRow = nullptr;
  int64_t fRowSize = 0;
};
