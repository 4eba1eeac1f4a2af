// The dispatch: which level this processor runs, and the kernels of each level.
#include "BlitKernels.h"

#include <initializer_list>

#include "BlitKernelsLevels.h"

namespace {

// Indexed by BlitKernelLevel.
const blit::BlitKernelSet* const kKernelSets[] = {&blit::kBlitKernelsScalar, &blit::kBlitKernelsSSE41,
                                                  &blit::kBlitKernelsAVX2, &blit::kBlitKernelsAVX512};

}  // namespace

// Calls __builtin_cpu_init before testing so the feature queries hold even when this runs from
// another static initialiser; kAVX512 is judged by the avx512f flag alone.
bool BlitKernelLevelSupported(BlitKernelLevel level) {
  __builtin_cpu_init();
  switch (level) {
    case BlitKernelLevel::kScalar:
      return true;
    case BlitKernelLevel::kSSE41:
      return __builtin_cpu_supports("sse4.1");
    case BlitKernelLevel::kAVX2:
      return __builtin_cpu_supports("avx2");
    case BlitKernelLevel::kAVX512:
      return __builtin_cpu_supports("avx512f");
  }
  // Reached only for a value outside the enumeration.
  return false;
}

BlitKernelLevel BlitKernelBestLevel() {
  // Worked out once, on the first call, and kept: levels are tried from the widest down, so a
  // processor with AVX2 but not AVX-512F gets kAVX2, and one without SSE4.1 gets kScalar.
  static const BlitKernelLevel best = [] {
    for (BlitKernelLevel level : {BlitKernelLevel::kAVX512, BlitKernelLevel::kAVX2, BlitKernelLevel::kSSE41})
      if (BlitKernelLevelSupported(level)) return level;
    return BlitKernelLevel::kScalar;
  }();
  return best;
}

// Indexes kKernelSets by the level's value, so the enumeration order must match that table; the
// level is not checked here.
const BlitKernels<uint8_t>& BlitKernels8(BlitKernelLevel level) {
  return kKernelSets[static_cast<int>(level)]->samples8;
}

const BlitKernels<uint16_t>& BlitKernels16(BlitKernelLevel level) {
  return kKernelSets[static_cast<int>(level)]->samples16;
}
