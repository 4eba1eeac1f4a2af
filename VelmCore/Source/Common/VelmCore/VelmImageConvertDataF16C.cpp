// Half-precision conversions with the F16C instructions; the plain reference is in
// VelmImageConvertData.cpp.
#include <immintrin.h>

#include "VelmImageConvertDataKernels.h"

__attribute__((target("f16c"))) uint16_t ImageFloatToHalfF16C(float value) {
  return static_cast<uint16_t>(_cvtss_sh(value, _MM_FROUND_TO_NEAREST_INT));
}

__attribute__((target("f16c"))) float ImageHalfToFloatF16C(uint16_t half) { return _cvtsh_ss(half); }
