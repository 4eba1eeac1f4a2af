// The plain kernels: the reference every vector version matches bit for bit.
#include "BlitKernelsLevels.h"

namespace blit {
namespace {

// Each column i has its own lines and weights, both starting at i * tapStride, and tapCounts[i]
// taps. Sample k of column i goes to out at i * columnStep, then group k / 4 (groups groupStride
// apart), slot k % 4. For example, k = 6 goes to group 1, slot 2.
template <class T>
void ColumnTapsScalar(const T* const* lines, const float* weights, const int64_t* tapCounts, int64_t tapStride,
                      int64_t columns, int64_t count, float* out, int64_t columnStep, int64_t groupStride) {
  // Walks k in bands of kColumnBand samples, doing every column for one band before the next. The
  // last band is cut at count.
  for (int64_t k0 = 0; k0 < count; k0 += kColumnBand) {
    const int64_t k1 = k0 + kColumnBand < count ? k0 + kColumnBand : count;
    for (int64_t i = 0; i < columns; ++i) {
      const T* const* l = lines + i * tapStride;
      const float* w = weights + i * tapStride;
      for (int64_t k = k0; k < k1; ++k) {
        float acc = 0.0f;
        // Taps are summed in order from t = 0 in single precision, the same order ColumnTapsVector
        // uses in each lane.
        for (int64_t t = 0; t < tapCounts[i]; ++t) acc += static_cast<float>(l[t][k]) * w[t];
        out[i * columnStep + (k / 4) * groupStride + k % 4] = StoreValue<T>(acc);
      }
    }
  }
}

// Hands the whole range 0 to count to LineTapsScalarRange, which the vector pass also uses for its
// leftover tail.
template <class T>
void LineTapsScalar(const float* const* rows, const float* weights, int64_t taps, int64_t count, T* out) {
  LineTapsScalarRange(rows, weights, taps, 0, count, out);
}

void Turn32Scalar(const uint8_t* src, int64_t srcStride, int64_t rows, int64_t columns, uint8_t* dst,
                  int64_t dstStride) {
  Turn32Range(src, srcStride, 0, rows, 0, columns, dst, dstStride);
}

}  // namespace

// The first row is for 8-bit samples and the second for 16-bit ones. Both rows share Turn32Scalar,
// which works on bytes.
const BlitKernelSet kBlitKernelsScalar = {
    {ColumnTapsScalar<uint8_t>, LineTapsScalar<uint8_t>, Turn32Scalar},
    {ColumnTapsScalar<uint16_t>, LineTapsScalar<uint16_t>, Turn32Scalar},
};

}  // namespace blit
