#include "VelmVolBuffer.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmImage.h"

namespace {

// The largest memory region the 32-bit sizes describe.
constexpr int64_t kMaxRegionBytes = INT32_MAX;

// Sample sizes of the own-memory types; all 0 for any other type.
struct SampleLayout {
  int32_t bytes, bits;
};

SampleLayout LayoutOf(VelmDataType type) {
  const int32_t bytes = VelmDataTypeSizeOf(type);
  return SampleLayout{bytes, bytes * 8};
}

// Reflection about the first and last row (or column) of original without repeating it,
// clamped into the memory region [m0, m1).
int64_t MirrorIndex(int64_t i, int64_t v0, int64_t v1, int64_t m0, int64_t m1) {
  int64_t s = i;
  if (i < v0)
    s = std::min(2 * v0 - i, m1 - 1);
  else if (i >= v1)
    s = std::max(2 * v1 - 2 - i, v0);
  return std::clamp(s, m0, m1 - 1);
}

}  // namespace

VelmVolBuffer::VelmVolBuffer() = default;

VelmVolBuffer::~VelmVolBuffer() {
  // Nobody can be told of a failed write-back now: it is logged and dropped.
  VELM_TRAIL(dealloc());
}

int VelmVolBuffer::initialize() {
  refCount = 0;
  dataType = kVelmDataTypeNone;
  bytesPerSample = 0;
  ownsMemory = false;
  memory = nullptr;
  origin = nullptr;
  rows = cols = channels = rowBytes = pixelBytes = rowStride = pixelStride = 0;
  marginX = marginY = 0;
  return kVelmNoErr;
}

int VelmVolBuffer::dealloc() {
  int status = kVelmNoErr;
  if (ownsMemory) {
    free(memory);
  } else if (memory != nullptr) {
    try {
      access.Flush();
    } catch (int thrown) {
      status = thrown;
    }
  }
  initialize();
  return status;
}

int VelmVolBuffer::makeRoi(int, zRect newRoi, zRect newOriginal, int newMarginX, int newMarginY) {
  if (newRoi.IsEmpty()) return kVelmErrOutOfMemory;
  roi = newRoi;
  if (newMarginX < 0 || newMarginY < 0) return kVelmErrOutOfMemory;
  const int64_t edges[4] = {static_cast<int64_t>(roi.top) - newMarginY, static_cast<int64_t>(roi.left) - newMarginX,
                            static_cast<int64_t>(roi.bottom) + newMarginY, static_cast<int64_t>(roi.right) + newMarginX};
  for (int64_t edge : edges)
    if (edge < INT32_MIN || edge > INT32_MAX) return kVelmErrOutOfMemory;
  memRoi.top = static_cast<int32_t>(edges[0]);
  memRoi.left = static_cast<int32_t>(edges[1]);
  memRoi.bottom = static_cast<int32_t>(edges[2]);
  memRoi.right = static_cast<int32_t>(edges[3]);
  marginX = newMarginX;
  marginY = newMarginY;
  original = newOriginal;
  if (newOriginal.IsEmpty()) {
    original.top = 0;
    original.left = 0;
    original.bottom = std::max(memRoi.bottom, 0);
    original.right = std::max(memRoi.right, 0);
    return kVelmNoErr;
  }
  int result = kVelmNoErr;
  if (original.bottom < roi.bottom) {
    original.bottom = roi.bottom;
    result = kVelmErrBadParameter;
  }
  if (original.right < roi.right) {
    original.right = roi.right;
    result = kVelmErrBadParameter;
  }
  return result;
}

void VelmVolBuffer::SetOrigin() {
  origin = memory - static_cast<int64_t>(memRoi.top) * rowBytes - static_cast<int64_t>(memRoi.left) * pixelBytes;
}

int VelmVolBuffer::alloc(VelmDataType type, int newChannels, zRect newRoi, zRect newOriginal, int newMarginX,
                         int newMarginY) {
  dealloc();
  if (makeRoi(0, newRoi.Normalized(), newOriginal.Normalized(), newMarginX, newMarginY) != kVelmNoErr)
    return kVelmErrOutOfMemory;
  dataType = type;
  const SampleLayout layout = LayoutOf(type);
  bytesPerSample = layout.bytes;
  bitsPerSample = layout.bits;
  VelmDefaultPixelValues(type, minValue, maxValue);
  const int64_t regionBytes = static_cast<int64_t>(memRoi.Height()) * memRoi.Width() * newChannels * bytesPerSample;
  if (!VelmDataTypeIsValid(type) || newChannels < 1 || regionBytes > kMaxRegionBytes) {
    dealloc();
    return kVelmErrOutOfMemory;
  }
  rows = memRoi.Height();
  cols = memRoi.Width();
  channels = newChannels;
  pixelBytes = bytesPerSample * channels;
  pixelStride = channels;
  rowStride = cols * channels;
  rowBytes = rowStride * bytesPerSample;
  refCount = 0;
  memory = static_cast<uint8_t*>(malloc(static_cast<size_t>(std::max<int64_t>(regionBytes, 1))));
  if (memory == nullptr) {
    dealloc();
    return kVelmErrOutOfMemory;
  }
  ownsMemory = true;
  SetOrigin();
  mirror_edges_4sections();
  refCount = 1;
  return kVelmNoErr;
}

int VelmVolBuffer::alloc(__VelmImage* source, zRect newRoi, int newMarginX, int newMarginY) {
  if (const int status = dealloc()) return status;
  if (source == nullptr) return kVelmErrBadParameter;
  const int32_t depth = VelmImageGetDepth(source);
  const struct {
    int32_t depth;
    VelmDataType type;
  } kDepthTypes[] = {{8, kVelmDataTypeUInt8}, {16, kVelmDataTypeUInt16}, {32, kVelmDataTypeFlt32}};
  VelmDataType type = kVelmDataTypeNone;
  for (const auto& entry : kDepthTypes)
    if (entry.depth == depth) type = entry.type;
  if (type == kVelmDataTypeNone) return kVelmImageErrUnsupportedDepth;
  float ignored = 0;
  VelmDefaultPixelValues(type, ignored, maxValue);
  minValue = 0.0f;
  dataType = type;
  channels = VelmImageGetNumPlanes(source);
  if (makeRoi(0, newRoi.Normalized(), zRect(VelmImageGetBounds(source)), newMarginX, newMarginY) != kVelmNoErr)
    return kVelmErrOutOfMemory;
  const int64_t regionBytes = static_cast<int64_t>(memRoi.Height()) * memRoi.Width() * channels * (depth / 8);
  if (channels < 1 || regionBytes > kMaxRegionBytes) return kVelmErrOutOfMemory;
  rows = memRoi.Height();
  cols = memRoi.Width();
  bitsPerSample = depth;
  bytesPerSample = depth / 8;
  refCount = 0;
  image = source;
  int viewRowBytes = 0;
  uint8_t* view = nullptr;
  try {
    access.SetImage(source, nullptr, false);
    view = access.ReadWriteRect(memRoi.get_VelmRect(), viewRowBytes);
  } catch (int thrown) {
    return thrown;
  }
  if (view == nullptr) return kVelmErrReadFailed;
  memory = view;
  rowBytes = viewRowBytes;
  pixelBytes = bytesPerSample * channels;
  rowStride = rowBytes / bytesPerSample;
  pixelStride = channels;
  SetOrigin();
  mirror_edges_4sections();
  ownsMemory = false;
  refCount = 1;
  return kVelmNoErr;
}

int VelmVolBuffer::writeBuffer(__VelmImage* target, zRect rect) {
  const zRect written = rect.IsEmpty() ? roi : rect;
  if (target == image) {
    if (image == nullptr) return kVelmNoErr;
    try {
      access.Flush();
    } catch (int thrown) {
      return thrown;
    }
    return kVelmNoErr;
  }
  if (memory == nullptr) return kVelmErrCorruptData;
  // Samples are copied byte for byte: a pixel of another size would not fit the view.
  if (target != nullptr && VelmImageGetColBytes(target) != pixelBytes) return kVelmErrBadParameter;
  const zRect region = written.Intersection(memRoi);
  if (region.IsEmpty()) return kVelmNoErr;
  try {
    VelmImageAccess writer(target, nullptr, false);
    int viewRowBytes = 0;
    uint8_t* view = writer.ReadWriteRect(region.get_VelmRect(), viewRowBytes);
    if (view == nullptr) return kVelmErrReadFailed;
    const size_t runBytes = static_cast<size_t>(region.Width()) * static_cast<size_t>(pixelBytes);
    for (int64_t r = region.top; r < region.bottom; ++r)
      memcpy(view + (r - region.top) * viewRowBytes, origin + r * rowBytes + static_cast<int64_t>(region.left) * pixelBytes,
             runBytes);
    writer.Flush();
  } catch (int thrown) {
    return thrown;
  }
  return kVelmNoErr;
}

int VelmVolBuffer::mirror_edges_4sections() {
  if (memory == nullptr || roi == memRoi || memRoi.EnclosedBy(original)) return kVelmNoErr;
  const int64_t mt = memRoi.top, ml = memRoi.left, mb = memRoi.bottom, mr = memRoi.right;
  const int64_t vt = original.top, vl = original.left, vb = original.bottom, vr = original.right;
  const size_t px = static_cast<size_t>(pixelBytes);
  auto pixel = [&](int64_t r, int64_t c) { return origin + r * rowBytes + c * pixelBytes; };
  auto column = [&](int64_t c) { return MirrorIndex(c, vl, vr, ml, mr); };
  // Columns [from, to) of row r from the mirrored columns of row s, in ascending order.
  auto mirrorColumns = [&](int64_t r, int64_t s, int64_t from, int64_t to) {
    for (int64_t c = from; c < to; ++c) memmove(pixel(r, c), pixel(s, column(c)), px);
  };
  // A whole row of the memory region from the mirrored pixels of row s; the span inside
  // original maps onto itself and goes in one copy.
  auto mirrorRow = [&](int64_t r, int64_t s) {
    const int64_t in0 = std::clamp(vl, ml, mr), in1 = std::clamp(vr, in0, mr);
    mirrorColumns(r, s, ml, in0);
    if (r != s && in1 > in0) memcpy(pixel(r, in0), pixel(s, in0), static_cast<size_t>(in1 - in0) * px);
    mirrorColumns(r, s, in1, mr);
  };
  for (int64_t r = mt; r < std::min(vt, mb); ++r) mirrorRow(r, MirrorIndex(r, vt, vb, mt, mb));
  for (int64_t r = std::max(vb, mt); r < mb; ++r) mirrorRow(r, MirrorIndex(r, vt, vb, mt, mb));
  const int64_t left1 = std::clamp(vl, ml, mr), right0 = std::clamp(vr, ml, mr);
  for (int64_t r = std::max(mt, vt); r < std::min(mb, vb); ++r) {
    mirrorColumns(r, r, ml, left1);
    mirrorColumns(r, r, right0, mr);
  }
  return kVelmNoErr;
}

int VelmVolBuffer::report(FILE* out) {
  FILE* f = out ? out : stdout;
  fprintf(f, "   VelmVolBuffer memory buffer dimensions\n\n");
  fprintf(f, "    data type: %d\n    # of rows: %d\n    # of cols: %d\n# of channels: %d\n\n", dataType, rows, cols,
          channels);
  const struct {
    const char* title;
    const zRect& rect;
  } regions[] = {{"    region of interest for memory (memRoi)\n", memRoi},
                 {"    region of interest for processing (roi)\n", roi}};
  for (const auto& region : regions)
    fprintf(f, "%s        top: %d\n     bottom: %d\n       left: %d\n      right: %d\n\n", region.title,
            region.rect.top, region.rect.bottom, region.rect.left, region.rect.right);
  fprintf(f, "    original image\n      width: %d\n     height: %d\n", original.Width(), original.Height());
  return fflush(f);
}
