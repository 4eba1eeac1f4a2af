/*
 * Converts rows of 8- or 16-bit integer image samples to and from half or single precision floats.
 * Each public converter checks depth and arguments, then hands Walk a per-sample convert lambda
 * and an opaque-alpha writer, and Walk does all the row and pixel stepping. Half conversions go
 * through ImageHalfBestKernels. It picks either the F16C kernels or the plain bit-level ones once
 * per process, and every later call reuses that choice. Float-to-integer results pass through
 * Truncate without clamping, so values out of range wrap.
 */
#include "VelmImageConvertData.h"

#include <cpuid.h>

#include <cmath>
#include <cstring>

#include "VelmImageConvertDataKernels.h"

namespace {

// memcpy reads and writes samples in native byte order at any alignment, because row strides need
// not keep 2- or 4-byte samples aligned.
uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
void Store16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }

float LoadFloat(const uint8_t* p) {
  float v;
  memcpy(&v, p, 4);
  return v;
}

// trunc(v) in the sample's width; values no integer can hold (NaN, infinities, beyond
// 2^62) give 0, the rest wrap like an integer store.
uint32_t Truncate(float v) {
  // Worked through: 1.5 * 255 = 382.5 truncates to 382, and FromFloat's uint8_t cast turns that
  // into 126. Likewise -0.5 * 255 = -127.5 becomes -127 and then 129. The 4.6e18 bound keeps the
  // int64_t cast defined.
  const double t = std::trunc(static_cast<double>(v));
  if (!std::isfinite(t) || std::fabs(t) > 4.6e18) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(t));
}

// How one side's pixel is laid out and how its samples are read or written.
struct Side {
  int sampleBytes;
  int channels;
};

// The shared walk: n samples one to one, then the appended or skipped alpha.
template <class Convert, class Opaque>
void Walk(const uint8_t* src, size_t srcRowBytes, Side in, uint8_t* dst, size_t dstRowBytes, Side out, int rows,
          int columns, Convert convert, Opaque opaque) {
  // Only the shared channels are converted. For mismatches other than 3 to 4 or 4 to 3, such as 1
  // to 4, the pixel stride is just these n samples on both sides, so extra channels are neither
  // written nor stepped over.
  const int n = in.channels < out.channels ? in.channels : out.channels;
  const bool append = in.channels == 3 && out.channels == 4;
  const bool skip = in.channels == 4 && out.channels == 3;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* s = src + static_cast<size_t>(r) * srcRowBytes;
    uint8_t* d = dst + static_cast<size_t>(r) * dstRowBytes;
    for (int c = 0; c < columns; ++c) {
      for (int i = 0; i < n; ++i, s += in.sampleBytes, d += out.sampleBytes) convert(s, d);
      if (append) {
        opaque(d);
        d += out.sampleBytes;
      }
      if (skip) s += in.sampleBytes;
    }
  }
}

// Zero rows or columns pass and do nothing, but null pointers fail even then.
bool BadArguments(const uint8_t* src, uint8_t* dst, int srcChannels, int dstChannels, int rows, int columns) {
  return !src || !dst || srcChannels < 1 || dstChannels < 1 || rows < 0 || columns < 0;
}

}  // namespace

uint16_t VelmImageFloatToHalf(float value) {
  uint32_t x;
  memcpy(&x, &value, 4);
  const uint32_t sign = (x >> 16) & 0x8000u;
  uint32_t mantissa = x & 0x7FFFFFu;
  const int exponent = static_cast<int>((x >> 23) & 0xFF);
  // Infinities and NaNs: a NaN keeps its top mantissa bits and forces bit 9, so it can never
  // collapse into the infinity pattern 0x7C00.
  if (exponent == 0xFF) return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0));
  // Rebias the exponent: 1.0f has 127, giving e = 15 and the half 0x3C00.
  const int e = exponent - 127 + 15;
  if (e >= 0x1F) return static_cast<uint16_t>(sign | 0x7C00u);
  if (e <= 0) {
    // Subnormal half: units of 2^-24.
    if (e < -10) return static_cast<uint16_t>(sign);
    mantissa |= 0x800000u;
    // e = 0 needs a shift of 14 to express 1.m x 2^-15 in units of 2^-24, and each lower e shifts
    // one more, up to 24 at e = -10.
    const int shift = 14 - e;
    uint32_t half = mantissa >> shift;
    const uint32_t rest = mantissa & ((1u << shift) - 1);
    const uint32_t halfway = 1u << (shift - 1);
    // Ties go to even on the bits shifted out. A carry into bit 10 turns the largest subnormal
    // into the smallest normal, which is the right result.
    if (rest > halfway || (rest == halfway && (half & 1))) ++half;
    return static_cast<uint16_t>(sign | half);
  }
  uint32_t half = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
  // These are the 13 mantissa bits a half drops; 0x1000 is exactly half a unit in the half's last
  // place.
  const uint32_t rest = mantissa & 0x1FFFu;
  // A carry out of the mantissa raises the exponent, up to infinity: still nearest-even.
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1))) ++half;
  return static_cast<uint16_t>(sign | half);
}

float VelmImageHalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  uint32_t mantissa = half & 0x3FFu;
  uint32_t bits;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {
    // Subnormal half: normalise into a single-precision normal.
    int e = -1;
    // Example: half 0x0001 shifts ten times until bit 10 is set, so e = 9 and the exponent field
    // is 103, which is 2^-24.
    do {
      ++e;
      mantissa <<= 1;
    } while (!(mantissa & 0x400u));
    bits = sign | (static_cast<uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
  }
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

// ---------------------------------------------------------------- kernel choice

namespace {

const ImageHalfKernels kScalarKernels{VelmImageFloatToHalf, VelmImageHalfToFloat};
const ImageHalfKernels kF16CKernels{ImageFloatToHalfF16C, ImageHalfToFloatF16C};

}  // namespace

bool ImageHalfLevelSupported(ImageHalfLevel level) {
  if (level == ImageHalfLevel::kScalar) return true;
  // F16C (leaf 1, ECX bit 29) works on the AVX registers, whose state the system must save;
  // read from CPUID, as not every compiler's feature test knows the name.
  unsigned int a = 0, b = 0, c = 0, d = 0;
  // __builtin_cpu_init must run before __builtin_cpu_supports is asked.
  __builtin_cpu_init();
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0 && __builtin_cpu_supports("avx");
}

const ImageHalfKernels& ImageHalfKernelsFor(ImageHalfLevel level) {
  return level == ImageHalfLevel::kF16C ? kF16CKernels : kScalarKernels;
}

const ImageHalfKernels& ImageHalfBestKernels() {
  // This is a function-local static, so the CPU probe runs once, on the first call, and concurrent
  // first callers wait for it. It binds to one of the two namespace-scope tables, which live for
  // the whole program.
  static const ImageHalfKernels& best =
      ImageHalfKernelsFor(ImageHalfLevelSupported(ImageHalfLevel::kF16C) ? ImageHalfLevel::kF16C : ImageHalfLevel::kScalar);
  return best;
}

// ---------------------------------------------------------------- converters

VelmErrorStatus VelmImageConvertDataToFloat16(int depth, const uint8_t* src, size_t srcRowBytes, int srcChannels,
                                              uint8_t* dst, size_t dstRowBytes, int dstChannels, int rows,
                                              int columns) {
  // Depth is checked first and returned bare, so an unsupported depth wins over bad pointers and
  // skips VELM_TRAIL.
  if (depth != 8 && depth != 16) return kVelmErrNotSupported;
  if (BadArguments(src, dst, srcChannels, dstChannels, rows, columns)) return VELM_TRAIL(kVelmErrBadParameter);
  const auto opaque = [](uint8_t* d) { Store16(d, 0x3C00); };
  const auto toHalf = ImageHalfBestKernels().toHalf;
  if (depth == 8) {
    // 255 maps to 1.0f and so to 0x3C00. The 16-bit branch reads samples in native byte order and
    // scales them by 1/65535.
    Walk(src, srcRowBytes, Side{1, srcChannels}, dst, dstRowBytes, Side{2, dstChannels}, rows, columns,
         [toHalf](const uint8_t* s, uint8_t* d) { Store16(d, toHalf(*s * (1.0f / 255.0f))); }, opaque);
  } else {
    Walk(src, srcRowBytes, Side{2, srcChannels}, dst, dstRowBytes, Side{2, dstChannels}, rows, columns,
         [toHalf](const uint8_t* s, uint8_t* d) { Store16(d, toHalf(Load16(s) * (1.0f / 65535.0f))); }, opaque);
  }
  return kVelmNoErr;
}

namespace {

template <class Load>
VelmErrorStatus FromFloat(int depth, const uint8_t* src, size_t srcRowBytes, int srcChannels, int srcSampleBytes,
                          uint8_t* dst, size_t dstRowBytes, int dstChannels, int rows, int columns, Load load) {
  if (depth != 8 && depth != 16) return kVelmErrNotSupported;
  if (BadArguments(src, dst, srcChannels, dstChannels, rows, columns)) return VELM_TRAIL(kVelmErrBadParameter);
  if (depth == 8) {
    // Example: half 0.5 gives 127 at 8 bits and 32767 at 16 bits; the appended alpha is the
    // depth's maximum.
    Walk(src, srcRowBytes, Side{srcSampleBytes, srcChannels}, dst, dstRowBytes, Side{1, dstChannels}, rows, columns,
         [&](const uint8_t* s, uint8_t* d) { *d = static_cast<uint8_t>(Truncate(load(s) * 255.0f)); },
         [](uint8_t* d) { *d = 255; });
  } else {
    Walk(src, srcRowBytes, Side{srcSampleBytes, srcChannels}, dst, dstRowBytes, Side{2, dstChannels}, rows, columns,
         [&](const uint8_t* s, uint8_t* d) { Store16(d, static_cast<uint16_t>(Truncate(load(s) * 65535.0f))); },
         [](uint8_t* d) { Store16(d, 65535); });
  }
  return kVelmNoErr;
}

}  // namespace

VelmErrorStatus VelmImageConvertDataFromFloat16(int depth, const uint8_t* src, size_t srcRowBytes, int srcChannels,
                                                uint8_t* dst, size_t dstRowBytes, int dstChannels, int rows,
                                                int columns) {
  // Load reads two bytes per sample, which matches the srcSampleBytes of 2 passed below.
  const auto fromHalf = ImageHalfBestKernels().fromHalf;
  return FromFloat(depth, src, srcRowBytes, srcChannels, 2, dst, dstRowBytes, dstChannels, rows, columns,
                   [fromHalf](const uint8_t* s) { return fromHalf(Load16(s)); });
}

VelmErrorStatus VelmImageConvertDataFromFloat32(int depth, const uint8_t* src, size_t srcRowBytes, int srcChannels,
                                                uint8_t* dst, size_t dstRowBytes, int dstChannels, int rows,
                                                int columns) {
  return FromFloat(depth, src, srcRowBytes, srcChannels, 4, dst, dstRowBytes, dstChannels, rows, columns, LoadFloat);
}
