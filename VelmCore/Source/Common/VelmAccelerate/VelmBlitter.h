#pragma once
// The flat blitter interface: which requests are served, creation (the IPP-backed blitter
// when it is available and takes the request, else the built-in resampler), source regions,
// blits and references.
//
// Calling order: VelmBlitterCreate, then for each destination rectangle
// VelmBlitterGetSourceROI followed by VelmBlitterBlit, then VelmBlitterRelease.
#include "CBlitter.h"
#include "VelmCore/VelmCoreExport.h"

VELM_EXTERN_C_BEGIN

// True when a blitter can be created for the mode, channel count and sample bits.
VELM_EXPORT bool VelmBlitterSupported(VelmAccelerateBlitMode mode, unsigned int channels, unsigned int bits);
// Creates and sets up a blitter from src.width x src.height to dst.width x dst.height pixels
// (both origins must be 0, 0). On success *out holds it with one reference; otherwise *out is
// not written.
VELM_EXPORT VelmErrorStatus VelmBlitterCreate(_VelmRect src, _VelmRect dst, unsigned int channels, unsigned int bits,
                                              VelmAccelerateBlitMode mode, CBlitter** out);
// The source regions that the destination rectangle dstRect needs (see CBlitter::getROI).
VELM_EXPORT VelmErrorStatus VelmBlitterGetSourceROI(CBlitter* blitter, _VelmRect dstRect, _VelmRect* srcROI,
                                                    _VelmRect* srcFilterROI);
// Produces dstRect of the destination from the source regions VelmBlitterGetSourceROI gave
// for it (see CBlitter::blit).
VELM_EXPORT VelmErrorStatus VelmBlitterBlit(CBlitter* blitter, unsigned char* src, unsigned int srcRowBytes,
                                            _VelmRect srcROI, _VelmRect srcFilterROI, unsigned char* dst,
                                            unsigned int dstRowBytes, _VelmRect dstRect);
// Adds a reference and returns the blitter (null for null).
VELM_EXPORT CBlitter* VelmBlitterRetain(CBlitter* blitter);
// Drops a reference; the last one deletes the blitter.
VELM_EXPORT void VelmBlitterRelease(CBlitter* blitter);

VELM_EXTERN_C_END
