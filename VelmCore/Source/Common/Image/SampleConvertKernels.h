#pragma once
// The row loop of the processing images' conversions: n samples of type S, each read as a
// float, clamped to [low, high] (low kept when greater, high when less, so a NaN passes)
// and stored as D (VelmSampleStore.h). The template is the reference. An SSE2 version
// serves float destinations and may store around the caches (streaming stores, for runs
// that will not be read back soon); an AVX2 version (for processors that have it) serves
// them with plain stores. Both give bit for bit the reference's results.
#include <stdint.h>

#include "VelmSampleStore.h"

template <typename S, typename D>
inline void SampleConvertRun(const S* in, D* out, int64_t n, float low, float high) {
  for (int64_t i = 0; i < n; ++i) {
    float v = static_cast<float>(in[i]);
    v = low > v ? low : v;
    v = high < v ? high : v;
    out[i] = VelmStoreSample<D>(v);
  }
}

// SSE2, float destinations, for S unsigned char, unsigned short, short, int or float.
template <typename S>
void SampleConvertRunToFloatSSE2(const S* in, float* out, int64_t n, float low, float high, bool streaming);

// AVX2, float destinations, for the same source types; only on processors with AVX2.
template <typename S>
void SampleConvertRunToFloatAVX2(const S* in, float* out, int64_t n, float low, float high);
