#pragma once
// The untyped processing image: a handle on a shared VelmVolBuffer (processing region plus
// mirrored margins) with the allocations, sharing, bounds checks, comparisons, fills, the
// float normalisation, the conversions between sample types and the raw dumps. Copying or
// assigning a handle shares the buffer; deep copies go through copy, copy_to and the
// allocations with copyPixels. Rows and columns are absolute coordinates of the original
// image. Statuses: 0, 1002 allocation or geometry, 1005 argument or type, 1006 no memory
// region, 1073 and 1074 a dump not written or not read; nothing is logged, and a status
// thrown by the region accessor is answered as the status of the operation that met it.
//
// Threads: one thread at a time per buffer (the count and the samples are unguarded). The
// fills, normalize_by and the conversions run their rows on two worker threads started
// for the call and wait for both (VelmRowWorkers.h); everything else runs on the caller's.
#include <stdint.h>
#include <stdio.h>

#include "VelmCore/VelmCoreExport.h"
#include "VelmDataType.h"
#include "VelmVolBuffer.h"
#include "zRect.h"

class VELM_EXPORT VelmGenImage {
 public:
  VelmGenImage();
  VelmGenImage(VelmDataType type, int channels, zRect roi, zRect original, int marginX, int marginY);
  // Shares the other's buffer, or with copyPixels makes a deep copy of its type.
  VelmGenImage(const VelmGenImage& other, bool copyPixels = false);
  // A view of roi and its margins in image (see alloc).
  VelmGenImage(__VelmImage* image, zRect roi, int marginX, int marginY);
  ~VelmGenImage();

  virtual VelmGenImage& operator=(const VelmGenImage& other);
  // Converts the overlap of both memory regions into destination, whose data type destType
  // must be: 1002 for other channel counts, no overlap, no source or a type outside 1..5,
  // 1005 for a destType that is not the destination's; nothing is written then.
  virtual int copy_to(VelmDataType destType, VelmGenImage& destination) const;
  virtual int copy_from(const VelmGenImage& source);
  // A new image of the type (0: this one's) and this geometry holding the converted
  // samples; without a buffer when it could not be allocated.
  virtual VelmGenImage copy(VelmDataType type) const;
  // Raw dump of rect (empty: the memory region) to base + "_pla_..." or "_rgb_...": 0 or 1073.
  virtual int write(const char* file, zRect rect, bool planar, bool withPosition) const;
  // The base is folder + name, name a plain file name.
  virtual int write(const char* folder, const char* name, zRect rect, bool planar, bool withPosition) const;
  // Rebuilds the image from a dump written with the default rectangle: 0 or 1074.
  virtual int read(const char* file);

  // ---- buffer management
  void dealloc();
  // A fresh empty buffer; none when it cannot be had.
  void alloc();
  int alloc(VelmDataType type, int channels, zRect roi, zRect original, int marginX, int marginY);
  // A view of the normalised roi and its margins in image, of the image's sample type and
  // planes: 0, 1002, or the status the accessor threw; on failure the image keeps a buffer
  // without samples.
  int alloc(__VelmImage* image, zRect roi, int marginX, int marginY);
  int alloc_as(VelmDataType type, int channels, const VelmGenImage& other);
  int alloc_as(VelmDataType type, const VelmGenImage& other, bool copyPixels);
  int alloc_as(const VelmGenImage& other, bool copyPixels);
  void shallow(const VelmGenImage& other);

  // ---- queries
  // Pixel (row, column)'s first sample; null without a buffer. No bounds check.
  uint8_t* Address(int row, int column) const;
  bool CheckRoiBounds(int row, int column, int channel, bool report) const;
  bool CheckMemoryBounds(int row, int column, int channel, bool report) const;
  bool CheckOriginalBounds(int row, int column, int channel, bool report) const;
  bool HasSameMemoryDimensions(const VelmGenImage& other) const;
  bool HasSameRoiDimensions(const VelmGenImage& other) const;
  bool HasSameOriginDimensions(const VelmGenImage& other) const;
  // Same normalised memory region, same type, same bytes (padding between rows ignored).
  bool Equals(const VelmGenImage& other) const;
  VelmDataType DataType() const { return buffer ? buffer->dataType : kVelmDataTypeNone; }
  int Channels() const { return buffer ? buffer->channels : 0; }
  // True when the image has a buffer with a memory region.
  bool HasMemory() const { return buffer != nullptr && buffer->HasMemory(); }

  // ---- fills
  int ZeroTheMemory();
  // Every sample of the memory region; integer types keep the low bits of the value
  // truncated to int32 (NaN 0, beyond the int32 range saturated first).
  int SetTheMemory(float value);
  // flt32 only: sample = max(floor, sample / divisor); range becomes [floor, 1].
  int normalize_by(float divisor, float floor);

  // ---- copies
  // Bytes of rect (empty: the overlap of both memory regions; else inside both) from a
  // source of the same type and channel count: 0 or 1005.
  int copy_values(const VelmGenImage& source, zRect rect);

  // ---- dumps and printouts
  FILE* open_file_for_writing(const char* base, bool planar, bool withPosition) const;
  int write_as_planar(const char* base, zRect rect, bool withPosition) const;
  int write_as_rgb(const char* base, zRect rect, bool withPosition) const;
  static int write_footer(FILE* file, zRect a, zRect b, zRect c);
  static int read_dimensions_and_type(const char* file, VelmDataType& type, int& width, int& height, int& channels,
                                      bool& planar);
  static int read_footer(FILE* file, unsigned long offset, zRect& a, zRect& b, zRect& c);
  static int read_as_planar(const char* file, VelmGenImage& destination);
  static int read_as_rgb(const char* file, VelmGenImage& destination);
  void Report(FILE* out, char* title) const;
  int peek(const char* file, const char* title, int firstRow, int firstColumn, int channel, int columnCount,
           int rowCount) const;

  VelmVolBuffer* buffer = nullptr;
  FILE* stream = stdout;

 protected:
  int WriteDump(const char* base, zRect rect, bool planar, bool withPosition) const;
  bool CheckBounds(const zRect& rect, int row, int column, int channel, bool report, const char* what) const;
};
