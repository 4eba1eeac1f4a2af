#pragma once
// A processing image of one sample type T (unsigned char, unsigned short, short, int or
// float): it only ever holds a buffer of its own type, an empty buffer or none, and caches
// the buffer's origin and strides as a typed view for element access by (row, column,
// channel) in absolute coordinates. The accessors check nothing; their indexes are 64-bit.
// Every operation that changes the buffer refreshes the view (copyVars). Threads as for
// VelmGenImage.
#include <stdint.h>

#include "VelmCore/VelmCoreExport.h"
#include "VelmGenImage.h"

template <typename T>
class VELM_EXPORT VelmTypeImage : public VelmGenImage {
 public:
  static constexpr VelmDataType kType = kVelmDataTypeOf<T>;

  VelmTypeImage();
  VelmTypeImage(int channels, zRect roi, zRect original, int marginX, int marginY);
  // Shares the other's buffer when it is of this type (else none), or with copyPixels
  // holds a converted deep copy.
  VelmTypeImage(const VelmGenImage& other, bool copyPixels = false);
  VelmTypeImage(const VelmTypeImage& other, bool copyPixels = false);
  // A view in image, kept only when the image's depth gives this type (8: unsigned char,
  // 16: unsigned short, 32: float).
  VelmTypeImage(__VelmImage* image, zRect roi, int marginX, int marginY);
  ~VelmTypeImage();

  // Shares the other's buffer when it is of this type, else holds a fresh empty buffer.
  VelmGenImage& operator=(const VelmGenImage& other) override;
  VelmTypeImage& operator=(const VelmTypeImage& other);
  // Every sample of the processing region (not the margins), on the two workers.
  VelmTypeImage& operator=(T value);
  // 1005 unless the dump names this type (nothing read then); 1005, without a buffer, when
  // the dump cannot be read.
  int read(const char* file) override;

  void initial();
  void copyVars();
  void transfer(const VelmGenImage& other);

  // 1002 for a type other than this one's.
  int alloc(VelmDataType type, int channels, zRect roi, zRect original, int marginX, int marginY);
  int alloc(int channels, zRect roi, zRect original, int marginX, int marginY);
  int alloc_as(VelmDataType type, int channels, const VelmGenImage& other);
  int alloc_as(VelmDataType type, const VelmGenImage& other, bool copyPixels);
  int alloc_as(const VelmGenImage& other, bool copyPixels);
  void alloc();
  void dealloc();
  void shallow(const VelmGenImage& other);

  using VelmGenImage::copy;
  // A deep copy of this type.
  VelmTypeImage copy() const;

  T* Address(int row, int column) const { return origin + Index(row, column, 0); }
  T& operator()(int row, int column) { return origin[Index(row, column, 0)]; }
  T operator()(int row, int column) const { return origin[Index(row, column, 0)]; }
  T& operator()(int row, int column, int channel) { return origin[Index(row, column, channel)]; }
  T operator()(int row, int column, int channel) const { return origin[Index(row, column, channel)]; }

  T* origin = nullptr;
  int32_t rowStride = 0;
  int32_t pixelStride = 0;

 private:
  int64_t Index(int row, int column, int channel) const {
    return static_cast<int64_t>(row) * rowStride + channel + static_cast<int64_t>(column) * pixelStride;
  }
};

extern template class VelmTypeImage<unsigned char>;
extern template class VelmTypeImage<unsigned short>;
extern template class VelmTypeImage<short>;
extern template class VelmTypeImage<int>;
extern template class VelmTypeImage<float>;
