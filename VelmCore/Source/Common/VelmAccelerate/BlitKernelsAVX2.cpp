// The kernels for AVX2: eight samples a vector (Vec8, BlitKernelsLevels.h).
#define VELM_KERNEL_TARGET VELM_TARGET_AVX2
#include "BlitKernelsVector.h"

namespace blit {

// Transposes 8 x 8 blocks, each block row one 32-byte load of eight pixels. Leftover columns of
// each band of eight rows, then the leftover rows over all columns, go one pixel at a time.
// Example: 19 rows and 13 columns give columnBlocks 8, so bands 0 and 8 have a block at column 0
// and columns 8-12 singly, then rows 16-18 singly.
VELM_TARGET_AVX2 void Turn32AVX2(const uint8_t* src, int64_t srcStride, int64_t rows, int64_t columns, uint8_t* dst,
                                 int64_t dstStride) {
  const int64_t rowBlocks = rows / 8 * 8, columnBlocks = columns / 8 * 8;
  for (int64_t r = 0; r < rowBlocks; r += 8) {
    for (int64_t c = 0; c < columnBlocks; c += 8) {
      __m256i v[8];
      for (int k = 0; k < 8; ++k)
        v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + (r + k) * srcStride + c * 4));
      __m256i t[8], u[8];
      for (int k = 0; k < 8; k += 2) {
        // Interleaves rows k and k + 1 pixel by pixel, within each 128-bit half.
        t[k] = _mm256_unpacklo_epi32(v[k], v[k + 1]);
        t[k + 1] = _mm256_unpackhi_epi32(v[k], v[k + 1]);
      }
      for (int k = 0; k < 8; k += 4) {
        // Joins 64-bit pairs of the row pairs, so each 128-bit half holds one column of four rows.
        u[k] = _mm256_unpacklo_epi64(t[k], t[k + 2]);
        u[k + 1] = _mm256_unpackhi_epi64(t[k], t[k + 2]);
        u[k + 2] = _mm256_unpacklo_epi64(t[k + 1], t[k + 3]);
        u[k + 3] = _mm256_unpackhi_epi64(t[k + 1], t[k + 3]);
      }
      // u[j] holds columns j and j + 4 of rows 0-3 (u[j + 4]: of rows 4-7) in its two halves.
      for (int j = 0; j < 4; ++j) {
        // Selector 0x20 joins the low halves (column c + j, rows r to r + 7); 0x31 joins the high
        // halves, giving column c + j + 4.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + (c + j) * dstStride + r * 4),
                            _mm256_permute2x128_si256(u[j], u[j + 4], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + (c + j + 4) * dstStride + r * 4),
                            _mm256_permute2x128_si256(u[j], u[j + 4], 0x31));
      }
    }
    Turn32Range(src, srcStride, r, r + 8, columnBlocks, columns, dst, dstStride);
  }
  Turn32Range(src, srcStride, rowBlocks, rows, 0, columns, dst, dstStride);
}

// Both sample types share Turn32AVX2, since it only moves 4-byte pixels: four 8-bit or two 16-bit
// channels.
const BlitKernelSet kBlitKernelsAVX2 = {
    {ColumnTapsVector<Vec8, uint8_t>, LineTapsVector<Vec8, uint8_t>, Turn32AVX2},
    {ColumnTapsVector<Vec8, uint16_t>, LineTapsVector<Vec8, uint16_t>, Turn32AVX2},
};

}  // namespace blit
