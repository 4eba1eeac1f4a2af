#include "VelmBlitter.h"

#include <new>

#include "CIppBlitter.h"
#include "SIMDBlitter.h"

namespace {

typedef CBlitter* (*BlitterFactory)();

template <class T, int N>
CBlitter* MakeSIMDBlitter() {
  return new (std::nothrow) SIMDBlitter<T, N, kSIMDSSE41>();
}

// The built-in resampler by sample bits (8, 16) and channel count (1 to 4).
constexpr BlitterFactory kSIMDFactories[2][4] = {
    {MakeSIMDBlitter<unsigned char, 1>, MakeSIMDBlitter<unsigned char, 2>, MakeSIMDBlitter<unsigned char, 3>,
     MakeSIMDBlitter<unsigned char, 4>},
    {MakeSIMDBlitter<unsigned short, 1>, MakeSIMDBlitter<unsigned short, 2>, MakeSIMDBlitter<unsigned short, 3>,
     MakeSIMDBlitter<unsigned short, 4>},
};

BlitterFactory SIMDFactory(unsigned int channels, unsigned int bits) {
  if ((bits != 8 && bits != 16) || channels < 1 || channels > 4) return nullptr;
  return kSIMDFactories[bits / 8 - 1][channels - 1];
}

}  // namespace

bool VelmBlitterSupported(VelmAccelerateBlitMode mode, unsigned int channels, unsigned int bits) {
  if (CIppBlitter::isSupported(mode, channels, bits)) return true;
  return mode >= kVelmAccelerateBlitLinear && mode <= kVelmAccelerateBlitLanczos3 && SIMDFactory(channels, bits);
}

VelmErrorStatus VelmBlitterCreate(_VelmRect src, _VelmRect dst, unsigned int channels, unsigned int bits,
                                  VelmAccelerateBlitMode mode, CBlitter** out) {
  if (!out) return VELM_TRAIL(kVelmErrBadParameter);
  if (src.x != 0 || src.y != 0 || dst.x != 0 || dst.y != 0) return VELM_TRAIL(kVelmErrBadParameter);

  CoreRef<CBlitter> blitter;
  if (CIppBlitter::isSupported(mode, channels, bits)) {
    blitter = CoreRef<CBlitter>::Adopt(new (std::nothrow) CIppBlitter());
  } else {
    BlitterFactory factory = SIMDFactory(channels, bits);
    if (!factory) return VELM_TRAIL(kVelmErrOutOfMemory);
    blitter = CoreRef<CBlitter>::Adopt(factory());
  }
  if (!blitter) return VELM_TRAIL(kVelmErrOutOfMemory);

  const VelmErrorStatus err = blitter->setup(src, dst, channels, bits, mode);
  if (err != kVelmNoErr) return VELM_TRAIL(err);
  *out = blitter.release();
  return kVelmNoErr;
}

VelmErrorStatus VelmBlitterGetSourceROI(CBlitter* blitter, _VelmRect dstRect, _VelmRect* srcROI,
                                        _VelmRect* srcFilterROI) {
  if (!blitter || !srcROI || !srcFilterROI) return VELM_TRAIL(kVelmErrBadParameter);
  return blitter->getROI(dstRect, *srcROI, *srcFilterROI);
}

VelmErrorStatus VelmBlitterBlit(CBlitter* blitter, unsigned char* src, unsigned int srcRowBytes, _VelmRect srcROI,
                                _VelmRect srcFilterROI, unsigned char* dst, unsigned int dstRowBytes,
                                _VelmRect dstRect) {
  if (!blitter) return VELM_TRAIL(kVelmErrBadParameter);
  return blitter->blit(src, srcRowBytes, srcROI, srcFilterROI, dst, dstRowBytes, dstRect);
}

CBlitter* VelmBlitterRetain(CBlitter* blitter) {
  if (!blitter) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  blitter->AddRef();
  return blitter;
}

void VelmBlitterRelease(CBlitter* blitter) {
  if (!blitter) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  blitter->Release();
}
