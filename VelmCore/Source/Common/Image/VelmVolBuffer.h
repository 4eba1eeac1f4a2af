#pragma once
// The samples of one processing region (roi) of an image with margins of marginY rows
// above and below and marginX columns left and right (together the memory region memRoi),
// either in a block of its own or in a view of an image. Where the memory region reaches
// beyond original (the rectangle holding real data), the margins are mirrored from the
// inside without repeating the edge pixel.
//
// Sample (row, column, channel) lies at origin + row * rowBytes + column * pixelBytes +
// channel * bytesPerSample, in the absolute coordinates of the original image. A memory
// region must stay below 2^31 bytes (1002 otherwise).
//
// refCount counts the processing images sharing the buffer; they alone change it, and the
// one that drops it to 0 deletes the buffer. Not thread-safe: one thread at a time (the
// row workers of a fill or conversion write disjoint rows while their caller waits).
// Nothing is logged.
#include <stdint.h>
#include <stdio.h>

#include "VelmCoreExport.h"
#include "VelmDataType.h"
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
  // Mirrors the margins outside original, every source clamped into the memory region.
  int mirror_edges_4sections();
  // The geometry printout, to out or standard output; answers the flush's result.
  int report(FILE* out);

  // True when the buffer has a memory region to work on.
  bool HasMemory() const { return memory != nullptr; }

  uint8_t* memory = nullptr;
  uint8_t* origin = nullptr;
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
