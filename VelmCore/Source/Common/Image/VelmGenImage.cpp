#include "VelmGenImage.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmGenImageRegion.h"
#include "VelmRowWorkers.h"
#include "VelmSampleStore.h"

VelmGenImage::VelmGenImage() = default;

VelmGenImage::VelmGenImage(VelmDataType type, int channels, zRect roi, zRect original, int marginX, int marginY) {
  alloc(type, channels, roi, original, marginX, marginY);
}

VelmGenImage::VelmGenImage(const VelmGenImage& other, bool copyPixels) {
  if (!copyPixels) {
    shallow(other);
    return;
  }
  if (alloc_as(other.DataType(), other.Channels(), other) == kVelmNoErr) copy_from(other);
}

VelmGenImage::VelmGenImage(__VelmImage* image, zRect roi, int marginX, int marginY) {
  alloc(image, roi, marginX, marginY);
}

VelmGenImage::~VelmGenImage() { dealloc(); }

VelmGenImage& VelmGenImage::operator=(const VelmGenImage& other) {
  stream = stdout;
  shallow(other);
  return *this;
}

// ---------------------------------------------------------------- buffer management

void VelmGenImage::dealloc() {
  if (buffer != nullptr) {
    buffer->refCount = std::max(buffer->refCount - 1, 0);
    if (buffer->refCount == 0) delete buffer;
  }
  buffer = nullptr;
  stream = stdout;
}

void VelmGenImage::alloc() {
  dealloc();
  buffer = new (std::nothrow) VelmVolBuffer;
  if (buffer != nullptr) buffer->refCount = 1;  // this image's reference
}

int VelmGenImage::alloc(VelmDataType type, int channels, zRect roi, zRect original, int marginX, int marginY) {
  alloc();
  if (buffer == nullptr) return kVelmErrOutOfMemory;
  if (buffer->alloc(type, channels, roi, original, marginX, marginY) != kVelmNoErr) {
    dealloc();
    return kVelmErrOutOfMemory;
  }
  return kVelmNoErr;
}

int VelmGenImage::alloc(__VelmImage* image, zRect roi, int marginX, int marginY) {
  alloc();
  if (buffer == nullptr) return kVelmErrOutOfMemory;
  const int status = buffer->alloc(image, roi.Normalized(), marginX, marginY);
  buffer->refCount = 1;  // kept, with or without samples
  // The buffer's own refusals are an allocation failure here; what the accessor threw
  // passes as it is.
  const int kRefusals[] = {kVelmErrOutOfMemory, kVelmErrBadParameter, kVelmImageErrUnsupportedDepth,
                           kVelmErrReadFailed};
  for (int refusal : kRefusals)
    if (status == refusal) return kVelmErrOutOfMemory;
  return status;
}

int VelmGenImage::alloc_as(VelmDataType type, int channels, const VelmGenImage& other) {
  // Taken before this image lets its buffer go: other may be this image.
  const VelmVolBuffer none;
  const VelmVolBuffer& geometry = other.buffer ? *other.buffer : none;
  const zRect roi = geometry.roi, original = geometry.original;
  const int marginX = geometry.marginX, marginY = geometry.marginY;
  return alloc(type, channels, roi, original, marginX, marginY);
}

int VelmGenImage::alloc_as(VelmDataType type, const VelmGenImage& other, bool copyPixels) {
  const VelmGenImage source(other);  // keeps the other's pixels while this image reallocates
  if (int status = alloc_as(type, source.Channels(), source)) return status;
  if (!copyPixels) return kVelmNoErr;
  buffer->maxValue = source.buffer->maxValue;
  buffer->minValue = source.buffer->minValue;
  return type == source.DataType() ? copy_values(source, zRect()) : copy_from(source);
}

int VelmGenImage::alloc_as(const VelmGenImage& other, bool copyPixels) {
  return alloc_as(other.DataType(), other, copyPixels);
}

void VelmGenImage::shallow(const VelmGenImage& other) {
  if (other.buffer == buffer) return;
  VelmVolBuffer* shared = other.buffer;
  if (shared != nullptr) ++shared->refCount;  // before the release: other may hold our last reference
  dealloc();
  buffer = shared;
}

// ---------------------------------------------------------------- queries

uint8_t* VelmGenImage::Address(int row, int column) const {
  if (buffer == nullptr || buffer->origin == nullptr) return nullptr;
  return buffer->origin + static_cast<int64_t>(row) * buffer->rowBytes + static_cast<int64_t>(column) * buffer->pixelBytes;
}

bool VelmGenImage::CheckBounds(const zRect& rect, int row, int column, int channel, bool report,
                               const char* what) const {
  if (buffer == nullptr) return false;
  const bool inside = rect.Contains(column, row) && channel >= 0 && channel < buffer->channels;
  if (!inside && report) fprintf(stream, "VelmGenImage :: %s( %d, %d, %d ) \n", what, row, column, channel);
  return inside;
}

bool VelmGenImage::CheckRoiBounds(int row, int column, int channel, bool report) const {
  return CheckBounds(buffer ? buffer->roi : zRect(), row, column, channel, report, "Roi out-of-bounds");
}

bool VelmGenImage::CheckMemoryBounds(int row, int column, int channel, bool report) const {
  return CheckBounds(buffer ? buffer->memRoi : zRect(), row, column, channel, report, "Memory out-of-bounds");
}

bool VelmGenImage::CheckOriginalBounds(int row, int column, int channel, bool report) const {
  return CheckBounds(buffer ? buffer->original : zRect(), row, column, channel, report,
                     "original coords out-of-bounds");
}

bool VelmGenImage::HasSameMemoryDimensions(const VelmGenImage& other) const {
  return buffer != nullptr && other.buffer != nullptr && buffer->memRoi == other.buffer->memRoi;
}

bool VelmGenImage::HasSameRoiDimensions(const VelmGenImage& other) const {
  return buffer != nullptr && other.buffer != nullptr && buffer->roi == other.buffer->roi;
}

bool VelmGenImage::HasSameOriginDimensions(const VelmGenImage& other) const {
  return HasSameMemoryDimensions(other) && buffer->original == other.buffer->original;
}

bool VelmGenImage::Equals(const VelmGenImage& other) const {
  const zRect region = VelmMemoryRegion(*this);
  if (region != VelmMemoryRegion(other) || DataType() != other.DataType()) return false;
  if (region.IsEmpty()) return true;
  const size_t rowBytes = VelmRunBytes(*this, region);
  for (int row = region.top; row < region.bottom; ++row)
    if (memcmp(Address(row, region.left), other.Address(row, region.left), rowBytes) != 0) return false;
  return true;
}

// ---------------------------------------------------------------- fills

int VelmGenImage::ZeroTheMemory() {
  if (buffer == nullptr) return kVelmNoErr;
  if (!buffer->HasMemory()) return kVelmErrCorruptData;
  const zRect region = VelmMemoryRegion(*this);
  for (int row = region.top; row < region.bottom; ++row) memset(Address(row, region.left), 0, VelmRunBytes(*this, region));
  return kVelmNoErr;
}

int VelmGenImage::SetTheMemory(float value) {
  if (!HasMemory()) return kVelmNoErr;
  VelmVisitDataType(DataType(), [&](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    VelmFillRegion(*this, VelmMemoryRegion(*this), VelmStoreSample<T>(value));
  });
  return kVelmNoErr;
}

int VelmGenImage::normalize_by(float divisor, float floor) {
  if (!HasMemory() || DataType() != kVelmDataTypeFlt32 || divisor == 0.0f) return kVelmErrBadParameter;
  const zRect region = VelmMemoryRegion(*this);
  const int64_t run = static_cast<int64_t>(region.Width()) * buffer->channels;
  VelmRunRowWorkers(
      region.top, region.bottom,
      [&](int first, int end) {
        for (int row = first; row < end; ++row) {
          float* samples = reinterpret_cast<float*>(Address(row, region.left));
          for (int64_t i = 0; i < run; ++i) {
            const float q = samples[i] / divisor;
            samples[i] = floor > q ? floor : q;
          }
        }
      },
      true);
  buffer->minValue = floor;
  buffer->maxValue = 1.0f;
  return kVelmNoErr;
}
