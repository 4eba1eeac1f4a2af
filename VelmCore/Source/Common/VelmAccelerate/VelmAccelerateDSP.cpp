#include "VelmAccelerateDSP.h"

#include <emmintrin.h>
#include <string.h>

#include "VelmAccelerate.h"
#include "VelmAccelerateCPU.h"

VelmAccelerateDotProc VelmAccelerateDot = dot_cpp;
VelmAccelerateDot4Proc VelmAccelerateDot4 = dot4_cpp;

namespace {

// ((s2 + s3) + s1) + s0 over the lanes of v.
float SumLanes(__m128 v) {
  alignas(16) float s[4];
  _mm_store_ps(s, v);
  return ((s[2] + s[3]) + s[1]) + s[0];
}

// Up to four elements from p, the missing lanes zero.
__m128 LoadPartial(const float* p, int count) {
  alignas(16) float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  memcpy(lanes, p, sizeof(float) * static_cast<size_t>(count));
  return _mm_load_ps(lanes);
}

}  // namespace

VelmErrorStatus VelmAccelerateDSPInit(void) {
  if (VelmAccelerateCPUCapabilities() & kVelmAccelerateCapSSE2) {
    VelmAccelerateDot = dot_sse2;
    VelmAccelerateDot4 = dot4_sse2;
  }
  return kVelmNoErr;
}

float dot_cpp(const float* a, const float* b, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

float dot_sse2(const float* a, const float* b, int n) {
  __m128 acc0 = _mm_setzero_ps();
  __m128 acc1 = _mm_setzero_ps();
  __m128 acc2 = _mm_setzero_ps();
  __m128 acc3 = _mm_setzero_ps();
  const int blocks = n & ~15;
  int i = 0;
  for (; i < blocks; i += 16) {
    acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    acc1 = _mm_add_ps(acc1, _mm_mul_ps(_mm_loadu_ps(a + i + 4), _mm_loadu_ps(b + i + 4)));
    acc2 = _mm_add_ps(acc2, _mm_mul_ps(_mm_loadu_ps(a + i + 8), _mm_loadu_ps(b + i + 8)));
    acc3 = _mm_add_ps(acc3, _mm_mul_ps(_mm_loadu_ps(a + i + 12), _mm_loadu_ps(b + i + 12)));
  }
  for (; i + 4 <= n; i += 4)
    acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
  if (i < n) acc0 = _mm_add_ps(acc0, _mm_mul_ps(LoadPartial(a + i, n - i), LoadPartial(b + i, n - i)));
  return SumLanes(_mm_add_ps(_mm_add_ps(_mm_add_ps(acc0, acc1), acc2), acc3));
}

void dot4_cpp(const float* a, const float* const* b, float* out, int n) {
  for (int k = 0; k < 4; ++k) out[k] = 0.0f;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) out[k] += a[i] * b[k][i];
}

void dot4_sse2(const float* a, const float* const* b, float* out, int n) {
  __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
  const int groups = n & ~3;
  for (int i = 0; i < groups; i += 4) {
    const __m128 va = _mm_loadu_ps(a + i);
    for (int k = 0; k < 4; ++k) acc[k] = _mm_add_ps(acc[k], _mm_mul_ps(va, _mm_loadu_ps(b[k] + i)));
  }
  for (int k = 0; k < 4; ++k) out[k] = 0.0f + SumLanes(acc[k]);
  for (int i = groups; i < n; ++i)
    for (int k = 0; k < 4; ++k) out[k] += a[i] * b[k][i];
}
