#include "VelmTypeImage.h"

#include "VelmCore/VelmErrorStatus.h"
#include "VelmGenImageRegion.h"

template <typename T>
VelmTypeImage<T>::VelmTypeImage() = default;

template <typename T>
VelmTypeImage<T>::VelmTypeImage(int channels, zRect roi, zRect original, int marginX, int marginY) {
  alloc(channels, roi, original, marginX, marginY);
}

template <typename T>
VelmTypeImage<T>::VelmTypeImage(const VelmGenImage& other, bool copyPixels) {
  if (copyPixels)
    alloc_as(kType, other, true);
  else if (other.DataType() == kType)
    transfer(other);
}

template <typename T>
VelmTypeImage<T>::VelmTypeImage(const VelmTypeImage& other, bool copyPixels)
    : VelmTypeImage(static_cast<const VelmGenImage&>(other), copyPixels) {}

template <typename T>
VelmTypeImage<T>::VelmTypeImage(__VelmImage* image, zRect roi, int marginX, int marginY) {
  if (VelmGenImage::alloc(image, roi, marginX, marginY) == kVelmNoErr && DataType() != kType) VelmGenImage::dealloc();
  copyVars();
}

template <typename T>
VelmTypeImage<T>::~VelmTypeImage() = default;

template <typename T>
VelmGenImage& VelmTypeImage<T>::operator=(const VelmGenImage& other) {
  transfer(other);
  return *this;
}

template <typename T>
VelmTypeImage<T>& VelmTypeImage<T>::operator=(const VelmTypeImage& other) {
  transfer(other);
  return *this;
}

template <typename T>
VelmTypeImage<T>& VelmTypeImage<T>::operator=(T value) {
  if (HasMemory()) VelmFillRegion(*this, buffer->roi.Normalized(), value);
  return *this;
}

template <typename T>
int VelmTypeImage<T>::read(const char* file) {
  VelmDataType type = kVelmDataTypeNone;
  int width = 0, height = 0, channels = 0;
  bool planar = false;
  if (read_dimensions_and_type(file, type, width, height, channels, planar) != kVelmNoErr || type != kType)
    return kVelmErrBadParameter;
  if (VelmGenImage::read(file) != kVelmNoErr) {
    dealloc();
    return kVelmErrBadParameter;
  }
  copyVars();
  return kVelmNoErr;
}

template <typename T>
void VelmTypeImage<T>::initial() {
  buffer = nullptr;
  stream = stdout;
  origin = nullptr;
  rowStride = pixelStride = 0;
}

template <typename T>
void VelmTypeImage<T>::copyVars() {
  if (buffer == nullptr) {
    initial();
    return;
  }
  origin = reinterpret_cast<T*>(buffer->origin);
  rowStride = buffer->rowStride;
  pixelStride = buffer->pixelStride;
}

template <typename T>
void VelmTypeImage<T>::transfer(const VelmGenImage& other) {
  if (other.buffer != nullptr && other.buffer == buffer && buffer->dataType == kType) {
    copyVars();  // already shared: letting it go first could destroy it
    return;
  }
  alloc();
  if (other.buffer != nullptr && other.buffer->dataType == kType) VelmGenImage::shallow(other);
  copyVars();
}

template <typename T>
int VelmTypeImage<T>::alloc(VelmDataType type, int channels, zRect roi, zRect original, int marginX, int marginY) {
  if (type != kType) return kVelmErrOutOfMemory;
  const int status = VelmGenImage::alloc(kType, channels, roi, original, marginX, marginY);
  copyVars();
  return status;
}

template <typename T>
int VelmTypeImage<T>::alloc(int channels, zRect roi, zRect original, int marginX, int marginY) {
  return alloc(kType, channels, roi, original, marginX, marginY);
}

template <typename T>
int VelmTypeImage<T>::alloc_as(VelmDataType type, int channels, const VelmGenImage& other) {
  if (type != kType) return kVelmErrOutOfMemory;
  const int status = VelmGenImage::alloc_as(kType, channels, other);
  copyVars();
  return status;
}

template <typename T>
int VelmTypeImage<T>::alloc_as(VelmDataType type, const VelmGenImage& other, bool copyPixels) {
  if (type != kType) return kVelmErrOutOfMemory;
  const VelmGenImage source(other);  // keeps the other's pixels while this image reallocates
  if (VelmGenImage::alloc_as(kType, source.Channels(), source) != kVelmNoErr) {
    copyVars();
    return kVelmErrOutOfMemory;
  }
  copyVars();
  if (copyPixels && copy_from(source) != kVelmNoErr) {
    dealloc();
    return kVelmErrOutOfMemory;
  }
  return kVelmNoErr;
}

template <typename T>
int VelmTypeImage<T>::alloc_as(const VelmGenImage& other, bool copyPixels) {
  return alloc_as(kType, other, copyPixels);
}

template <typename T>
void VelmTypeImage<T>::alloc() {
  VelmGenImage::alloc();
  copyVars();
}

template <typename T>
void VelmTypeImage<T>::dealloc() {
  VelmGenImage::dealloc();
  copyVars();
}

template <typename T>
void VelmTypeImage<T>::shallow(const VelmGenImage& other) {
  if (other.buffer != nullptr && other.buffer->dataType == kType) {
    VelmGenImage::shallow(other);
    copyVars();
  } else {
    transfer(other);
  }
}

template <typename T>
VelmTypeImage<T> VelmTypeImage<T>::copy() const {
  VelmTypeImage<T> result;
  {
    const VelmGenImage generic = VelmGenImage::copy(kType);
    result.transfer(generic);
  }
  return result;
}

template class VelmTypeImage<unsigned char>;
template class VelmTypeImage<unsigned short>;
template class VelmTypeImage<short>;
template class VelmTypeImage<int>;
template class VelmTypeImage<float>;
