#pragma once
// Transfers of the stores whose pixels lie in rows rowBytes apart (the memory and the
// memory-mapped store, and a tile's part of the tiled store): checks, row copies with the
// record's sample rules, and the converting transfers through the float16 converters.
#include <cstdint>

#include "CImageRec.h"

// 1005 (logged) when the rectangle is empty or leaves the bounds, the planes lo..hi are
// not planes of the image, or the buffer is null. Stores never clip, so a transfer that
// passes this check stays inside the image memory.
VelmErrorStatus ImageStoreCheckTransfer(const CImageRec& image, const _VelmRect& rect, int lo, int hi,
                                        const void* buffer);

// Read rect (rect.width pixels, rect.height rows) from image memory whose first pixel is
// at first, rows stride apart, into the caller's buffer (rowBytes > 0: its row stride,
// else packed).
void ImageStoreReadRows(const CImageRec& image, const uint8_t* first, int64_t stride, const _VelmRect& rect, int lo,
                        int hi, uint8_t* buffer, int64_t rowBytes, VelmImageIOFlags flags);
void ImageStoreWriteRows(const CImageRec& image, uint8_t* first, int64_t stride, const _VelmRect& rect, int lo,
                         int hi, const uint8_t* buffer, int64_t rowBytes, VelmImageIOFlags flags);

// 1025 (logged) unless desc is kind 2 (floating point) and depth 16: the kind is tested
// first. 1005 (logged) for a null desc or a desc without channels.
VelmErrorStatus ImageStoreCheckConvertDesc(const _VelmImageConvertDesc* desc);

// Converts rect between image memory (first pixel at first, rows stride apart, the image's
// planes as channels) and the caller's half-precision buffer (desc rowBytes and channels).
// A converter error is logged unless 1007 and returned.
VelmErrorStatus ImageStoreConvertRows(const CImageRec& image, uint8_t* first, int64_t stride, const _VelmRect& rect,
                                      const _VelmImageConvertDesc& desc, uint8_t* caller, bool writing);
