// Copies and conversions between processing images, always over the overlap of the memory
// regions in absolute coordinates, margins included.
#include <string.h>

#include <type_traits>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmGenImage.h"
#include "VelmGenImageRegion.h"
#include "VelmRowWorkers.h"
#include "SampleConvertKernels.h"
#include "VelmAccelerate/BlitKernels.h"

namespace {

// Destinations of this many bytes and more are larger than the caches.
constexpr int64_t kStreamingBytes = int64_t{32} << 20;

// The float destinations' row loop: AVX2 with plain stores where the processor has it,
// else SSE2, which writes destinations larger than the caches around them.
template <typename S>
void ConvertRunToFloat(const S* in, float* out, int64_t n, float low, float high, bool large) {
  static const bool avx2 = BlitKernelLevelSupported(BlitKernelLevel::kAVX2);
  if (avx2)
    SampleConvertRunToFloatAVX2(in, out, n, low, high);
  else
    SampleConvertRunToFloatSSE2(in, out, n, low, high, large);
}

// One member of the conversion family: each sample of region is read as a float, clamped
// to the destination's range (already the source's; a NaN passes) and stored as D. The
// rows are split between the two workers; 1002 when one could not be started.
template <typename S, typename D>
int general_copy_to_timage(const VelmGenImage& source, VelmGenImage& destination, zRect region) {
  const VelmVolBuffer& from = *source.buffer;
  VelmVolBuffer& to = *destination.buffer;
  const int64_t run = static_cast<int64_t>(region.Width()) * from.channels;
  const float low = to.minValue, high = to.maxValue;
  const bool large = run * static_cast<int64_t>(sizeof(D)) * region.Height() >= kStreamingBytes;
  const bool started = VelmRunRowWorkers(
      region.top, region.bottom,
      [&](int first, int end) {
        for (int row = first; row < end; ++row) {
          const S* in = reinterpret_cast<const S*>(source.Address(row, region.left));
          D* out = reinterpret_cast<D*>(destination.Address(row, region.left));
          if constexpr (std::is_same_v<D, float>)
            ConvertRunToFloat(in, out, run, low, high, large);
          else
            SampleConvertRun(in, out, run, low, high);
        }
      },
      false);
  return started ? kVelmNoErr : kVelmErrOutOfMemory;
}

using Conversion = int (*)(const VelmGenImage&, VelmGenImage&, zRect);

template <typename S>
constexpr Conversion kConversionsFrom[] = {nullptr,
                                           &general_copy_to_timage<S, unsigned char>,
                                           &general_copy_to_timage<S, unsigned short>,
                                           &general_copy_to_timage<S, short>,
                                           &general_copy_to_timage<S, int>,
                                           &general_copy_to_timage<S, float>};

// Indexed by the source's and the destination's type codes.
constexpr const Conversion* kConversions[] = {nullptr,
                                              kConversionsFrom<unsigned char>,
                                              kConversionsFrom<unsigned short>,
                                              kConversionsFrom<short>,
                                              kConversionsFrom<int>,
                                              kConversionsFrom<float>};

}  // namespace

int VelmGenImage::copy_to(VelmDataType destType, VelmGenImage& destination) const {
  const zRect region = VelmMemoryRegion(*this).Intersection(VelmMemoryRegion(destination));
  if (Channels() != destination.Channels() || region.IsEmpty()) return kVelmErrOutOfMemory;
  const VelmDataType type = DataType();
  if (!VelmDataTypeIsValid(type) || !VelmDataTypeIsValid(destType)) return kVelmErrOutOfMemory;
  if (destType != destination.DataType()) return kVelmErrBadParameter;
  destination.buffer->maxValue = buffer->maxValue;
  destination.buffer->minValue = buffer->minValue;
  return kConversions[type][destType](*this, destination, region);
}

int VelmGenImage::copy_from(const VelmGenImage& source) { return source.copy_to(DataType(), *this); }

VelmGenImage VelmGenImage::copy(VelmDataType type) const {
  VelmGenImage result;
  if (buffer == nullptr) return result;
  const VelmDataType resultType = type == kVelmDataTypeNone ? DataType() : type;
  if (result.alloc(resultType, buffer->channels, buffer->roi, buffer->original, buffer->marginX, buffer->marginY) ==
      kVelmNoErr)
    copy_to(resultType, result);
  return result;
}

int VelmGenImage::copy_values(const VelmGenImage& source, zRect rect) {
  if (DataType() != source.DataType() || Channels() != source.Channels()) return kVelmErrBadParameter;
  const zRect mine = VelmMemoryRegion(*this), theirs = VelmMemoryRegion(source);
  zRect region = mine.Intersection(theirs);
  if (!rect.IsEmpty()) {
    if (!rect.EnclosedBy(mine) || !rect.EnclosedBy(theirs)) return kVelmErrBadParameter;
    region = rect;
  }
  if (region.IsEmpty()) return kVelmNoErr;
  const size_t rowBytes = VelmRunBytes(*this, region);
  for (int row = region.top; row < region.bottom; ++row)
    memmove(Address(row, region.left), source.Address(row, region.left), rowBytes);
  return kVelmNoErr;
}
