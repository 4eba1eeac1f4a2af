#pragma once
// The samples of one processing region (roi) of an image with margins of marginY rows
// above and below and marginX columns left and right (together the memory region memRoi),
// either in a block of its own or in a read-write view of an image through the region
// accessor. Where the memory region reaches beyond original (the rectangle holding real
// data; an image's bounds), the margins are mirrored from the inside without repeating the
// edge pixel. Changes to a view reach its image at the next flush (writeBuffer into the
// same image, dealloc, destruction), at once where the view lies in a memory image.
//
// Sample (row, column, channel) lies at origin + row * rowBytes + column * pixelBytes +
// channel * bytesPerSample, in the absolute coordinates of the original image. A memory
// region must stay below 2^31 bytes (1002 otherwise).
//
// refCount counts the processing images sharing the buffer; they alone change it, and the
// one that drops it to 0 deletes the buffer. Not thread-safe: one thread at a time (the
// row workers of a fill or conversion write disjoint rows while their caller waits).
// A status the accessor throws is answered by the operation that met it; nothing is
// logged, except a write-back that fails while the buffer is destroyed.
#include <stdint.h>
#include <stdio.h>

#include "VelmCore/VelmCoreExport.h"
#include "VelmDataType.h"
#include "VelmImageAccess.h"
#include "VelmCore/VelmImageTypes.h"
#include "zRect.h"

class VELM_EXPORT VelmVolBuffer {
 public:
  VelmVolBuffer();
  ~VelmVolBuffer();
  VelmVolBuffer(const VelmVolBuffer&) = delete;
  VelmVolBuffer& operator=(const VelmVolBuffer&) = delete;

  // Clears the count, type, memory and sizes (not the rectangles). Returns 0.
  int initialize();
  // Gives the memory region up (a view is written back first); returns 0 or the status of
  // that write-back.
  int dealloc();
  // Sets roi, memRoi, original and the margins: 1002 for an empty roi or a negative margin,
  // 1005 when original's bottom or right lies inside the roi (it is moved to the roi's);
  // an empty original becomes {0, 0, memRoi.bottom, memRoi.right} without negative edges.
  int makeRoi(int unused, zRect roi, zRect original, int marginX, int marginY);
  // Own memory for one of the five types and one channel or more, margins mirrored (the
  // samples inside are left uninitialised for the caller): 0 or 1002.
  int alloc(VelmDataType type, int channels, zRect roi, zRect original, int marginX, int marginY);
  // A view of roi and its margins in image, of the image's sample type (depth 8: uint8, 16:
  // uint16, 32: flt32, else 1004) and plane count: 0, 1002 for the geometry, 1004, 1074
  // without a view, or the accessor's status.
  int alloc(__VelmImage* image, zRect roi, int marginX, int marginY);
  // Writes the samples of rect (empty: roi; only the part inside the memory region) into
  // image, which must have the buffer's pixel size (1005 otherwise). Into the buffer's own
  // image it flushes the view; into any other through an accessor made for the call,
  // leaving this buffer's view and binding as they are. 0, 1074 without a view, 1006
  // without samples, or the accessor's status.
  int writeBuffer(__VelmImage* image, zRect rect);
  // Mirrors the margins outside original, every source clamped into the memory region.
  int mirror_edges_4sections();
  // The geometry printout, to out or standard output; answers the flush's result.
  int report(FILE* out);

  // True when the buffer has a memory region to work on.
  bool HasMemory() const { return memory != nullptr; }

  uint8_t* memory = nullptr;
  uint8_t* origin = nullptr;
  VelmImageAccess access;
  __VelmImage* image = nullptr;  // the accessor holds the reference
  bool ownsMemory = false;
  int32_t refCount = 0;
  VelmDataType dataType = kVelmDataTypeNone;
  int32_t bytesPerSample = 0;
  int32_t bitsPerSample = 0;
  int32_t rows = 0;
  int32_t cols = 0;
  int32_t channels = 0;
  int32_t rowBytes = 0;
  int32_t pixelBytes = 0;
  int32_t rowStride = 0;
  int32_t pixelStride = 0;
  int32_t marginY = 0;
  int32_t marginX = 0;
  zRect roi;
  zRect memRoi;
  zRect original;
  float maxValue = 0.0f;
  float minValue = 0.0f;

 private:
  void SetOrigin();
};
