#pragma once
// A blitter resamples interleaved pixels from one size to another with a filter. It is set
// up once for the full source and destination sizes and then produces any rectangle of the
// destination from the source pixels that the rectangle needs.
#include <stdint.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmGeometryTypes.h"

enum VelmAccelerateBlitMode : int32_t {
  kVelmAccelerateBlitNearest = 0,   // the IPP-backed blitter only
  kVelmAccelerateBlitLinear = 1,    // triangle, radius 1
  kVelmAccelerateBlitCubic = 2,     // Mitchell-Netravali with B = C = 0.5, radius 2
  kVelmAccelerateBlitLanczos3 = 3   // Lanczos with three lobes, radius 3
};

class CBlitter : public CBaseCore {
 public:
  ~CBlitter() override;

  // Prepares a resampling from src.width x src.height to dst.width x dst.height pixels of
  // channels interleaved samples of bits each.
  virtual VelmErrorStatus setup(_VelmRect src, _VelmRect dst, unsigned int channels, unsigned int bits,
                                VelmAccelerateBlitMode mode) = 0;
  // For a rectangle of the destination: srcROI, the source pixels that its pixel centres map
  // onto, and srcFilterROI, the source pixels that the filter reads (clipped to the source).
  virtual VelmErrorStatus getROI(_VelmRect dst, _VelmRect& srcROI, _VelmRect& srcFilterROI) = 0;
  // Produces dstRect of the destination. src addresses the source pixel at the origin of
  // srcFilterROI, dst the destination pixel at the origin of dstRect; row strides in bytes.
  virtual VelmErrorStatus blit(unsigned char* src, unsigned int srcRowBytes, _VelmRect srcROI,
                               _VelmRect srcFilterROI, unsigned char* dst, unsigned int dstRowBytes,
                               _VelmRect dstRect) = 0;
};
