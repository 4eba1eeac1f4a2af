#pragma once
// The image engine's processor layer: capability detection, the vector alignment and
// zero-filled aligned blocks. Until VelmAccelerateInit runs, the mask is 0, the alignment
// 16 and the IPP-backed blitter unavailable.
#include <stddef.h>
#include <stdint.h>

#include "VelmAccelerateCPU.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmErrorStatus.h"

VELM_EXTERN_C_BEGIN

// Detects the capabilities afresh, sets the alignment (32 with AVX, else 16), chooses the
// dot products and makes the IPP-backed blitter available when its library is present.
// Call at start-up, before other threads use the image engine.
VELM_EXPORT VelmErrorStatus VelmAccelerateInit(void);
// The same with the given CPUID reader in place of the processor's.
VELM_EXPORT VelmErrorStatus VelmAccelerateInitWithCPUID(VelmCPUIDProc cpuid);
// Makes the IPP-backed blitter unavailable; everything else stays. Always 0.
VELM_EXPORT VelmErrorStatus VelmAccelerateShutdown(void);

// The mask found by the last VelmAccelerateInit (0 before).
VELM_EXPORT uint64_t VelmAccelerateCPUCapabilities(void);
// 16, or 32 when the last detection found AVX.
VELM_EXPORT size_t VelmAccelerateAlignment(void);
// n rounded up to a multiple of the alignment; 0 stays 0.
VELM_EXPORT size_t VelmAccelerateAlignBytes(size_t n);
// A zero-filled block of VelmAccelerateAlignBytes(n) bytes at the alignment, or null.
// Sizes that cannot be rounded up give null.
VELM_EXPORT void* VelmAccelerateAlloc(size_t n);
// Releases a block of VelmAccelerateAlloc; null is ignored.
VELM_EXPORT void VelmAccelerateFree(void* block);

VELM_EXTERN_C_END
