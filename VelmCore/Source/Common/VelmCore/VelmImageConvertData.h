#pragma once
// Sample converters between integer image samples (8 or 16 bits) and half- or
// single-precision floating point, used by the converting transfers of the stores.
//
// Each converts rows x columns pixels; row r starts at src + r * srcRowBytes and at
// dst + r * dstRowBytes. Per pixel min(srcChannels, dstChannels) samples are converted one
// to one; from 3 to 4 channels an opaque alpha is appended (half 1.0 = 0x3C00, 255 or
// 65535); from 4 to 3 channels the source's fourth sample is skipped. The pixels of a row
// are packed at the converted samples (plus the appended or skipped alpha).
//
// depth names the integer side: 8 or 16; any other depth answers 1025, unlogged.
#include <stddef.h>
#include <stdint.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"

VELM_EXTERN_C_BEGIN

// Integer samples to half precision: half(s * 1/255) or half(s * 1/65535).
VELM_EXPORT VelmErrorStatus VelmImageConvertDataToFloat16(int depth, const uint8_t* src, size_t srcRowBytes,
                                                          int srcChannels, uint8_t* dst, size_t dstRowBytes,
                                                          int dstChannels, int rows, int columns);
// Half precision to integer samples: trunc(float(h) * 255) or trunc(float(h) * 65535),
// stored in the sample's width without clamping.
VELM_EXPORT VelmErrorStatus VelmImageConvertDataFromFloat16(int depth, const uint8_t* src, size_t srcRowBytes,
                                                            int srcChannels, uint8_t* dst, size_t dstRowBytes,
                                                            int dstChannels, int rows, int columns);
// Single precision to integer samples: trunc(v * 255) or trunc(v * 65535), stored likewise.
VELM_EXPORT VelmErrorStatus VelmImageConvertDataFromFloat32(int depth, const uint8_t* src, size_t srcRowBytes,
                                                            int srcChannels, uint8_t* dst, size_t dstRowBytes,
                                                            int dstChannels, int rows, int columns);

// IEEE 754 half precision from single precision, nearest-even; and back.
VELM_EXPORT uint16_t VelmImageFloatToHalf(float value);
VELM_EXPORT float VelmImageHalfToFloat(uint16_t half);

VELM_EXTERN_C_END
