#pragma once
// Helpers of the store tests: records of each store by source type, patterns and whole
// reads.
#include <cstring>
#include <vector>

#include "Image/CImageRecFile.h"
#include "Image/CImageRecMemMap.h"
#include "Image/CImageRecMemory.h"
#include "Image/CImageRecSolidFill.h"

namespace VelmStoreTest {

using Image = CoreRef<CImageRec>;

inline Image MakeStore(VelmImageDataSourceType kind, _VelmRect rect, int depth, int planes,
                       VelmColorSpaceType space = kVelmColorSpaceRGB, int alpha = 0) {
  CImageRec* out = nullptr;
  switch (kind) {
    case kVelmImageDataSourceMemory: CImageRecMemory::Create(rect, depth, planes, space, alpha, true, out); break;
    case kVelmImageDataSourceMemMap: CImageRecMemMap::Create(rect, depth, planes, space, alpha, true, out); break;
    case kVelmImageDataSourceFile: CImageRecFile::Create(rect, depth, planes, space, alpha, true, out); break;
    case kVelmImageDataSourceSolidFill: CImageRecSolidFill::Create(rect, depth, planes, space, alpha, true, out); break;
    default: break;
  }
  return Image::Adopt(out);
}

inline const char* StoreName(VelmImageDataSourceType kind) {
  switch (kind) {
    case kVelmImageDataSourceMemory: return "Memory";
    case kVelmImageDataSourceMemMap: return "MemMap";
    case kVelmImageDataSourceFile: return "Tiled";
    default: return "Other";
  }
}

// Bytes that differ along rows and columns and between neighbouring samples.
inline std::vector<uint8_t> Pattern(size_t n, unsigned seed = 1) {
  std::vector<uint8_t> bytes(n);
  uint32_t state = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

// All planes of the whole image, packed.
inline std::vector<uint8_t> ReadAll(CImageRec* image, VelmErrorStatus* status = nullptr) {
  std::vector<uint8_t> bytes(static_cast<size_t>(image->rowBytes * image->bounds.height));
  const VelmErrorStatus err = image->Read(image->bounds, 0, -1, bytes.data(), -1, kVelmImageIONone);
  if (status) *status = err;
  return bytes;
}

inline VelmErrorStatus WriteAll(CImageRec* image, const std::vector<uint8_t>& bytes) {
  return image->Write(image->bounds, 0, -1, bytes.data(), -1, kVelmImageIONone);
}

}  // namespace VelmStoreTest
