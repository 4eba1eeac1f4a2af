#pragma once
// The pull blit of the contiguous stores (memory and memory-mapped): the destination
// record resamples a rectangle of the source through a blitter when the sizes differ and
// the blitter serves its planes and depth; otherwise the record's own dispatch runs.
#include "CImageRec.h"
#include "VelmAccelerate/CBlitter.h"

// The blitter filter for a blit mode: 1..4 map to nearest, linear, cubic and Lanczos-3;
// every other mode resamples linearly.
VelmAccelerateBlitMode ImageStoreBlitFilter(VelmBlitMode mode);

// Blit2 of a contiguous destination (see CImageRec::Blit2): both records' mutexes are held
// throughout (ImageRecordPairLock), dst's buffer is locked whole, and the source is read in
// place when it is contiguous.
VelmErrorStatus ImageStoreContiguousBlit2(CImageRec* dst, const _VelmRect& dstRect, CImageRec* src,
                                          const _VelmRect& srcRect, int option, VelmBlitMode mode,
                                          __VelmProgress* progress);
