/*
 * Keeps a process-wide capability mask and alignment power, both set by
 * VelmAccelerateInitWithCPUID. The alignment, the rounding of sizes and the zero-filled
 * allocations are derived from that power. Init also runs the DSP setup and marks the IPP blitter
 * available, stopping at the first failing step. Shutdown undoes only the IPP step.
 */
#include "VelmAccelerate.h"

#include <stdlib.h>
#include <string.h>

#include "CIppBlitter.h"
#include "VelmAccelerateDSP.h"

namespace {

uint64_t sCPUCapabilities = 0;
uint8_t sAlignmentPower = 0;

// Power 0 gives shift 4 and 16 bytes; with AVX, power 1 gives shift 5 and 32 bytes.
unsigned AlignmentShift() { return 4u + sAlignmentPower; }

}  // namespace

VelmErrorStatus VelmAccelerateInit(void) { return VelmAccelerateInitWithCPUID(VelmAccelerateCPUID); }

VelmErrorStatus VelmAccelerateInitWithCPUID(VelmCPUIDProc cpuid) {
  sCPUCapabilities = VelmAccelerateDetectCapabilities(cpuid);
  sAlignmentPower = (sCPUCapabilities & kVelmAccelerateCapAVX) ? 1 : 0;
  VELM_TRY(VelmAccelerateDSPInit());
  VELM_TRY(CIppBlitter::libraryLoaded(nullptr));
  return kVelmNoErr;
}

VelmErrorStatus VelmAccelerateShutdown(void) { return CIppBlitter::libraryUnloaded(nullptr); }

uint64_t VelmAccelerateCPUCapabilities(void) { return sCPUCapabilities; }

size_t VelmAccelerateAlignment(void) { return size_t{1} << AlignmentShift(); }

size_t VelmAccelerateAlignBytes(size_t n) {
  const unsigned shift = AlignmentShift();
  // For example, with 32-byte alignment, n = 33 becomes (33 + 31) >> 5 = 2, shifted back to 64.
  return ((n + (size_t{1} << shift) - 1) >> shift) << shift;
}

void* VelmAccelerateAlloc(size_t n) {
  const size_t alignment = VelmAccelerateAlignment();
  // Guards the addition inside VelmAccelerateAlignBytes. For example, n = SIZE_MAX would wrap, so
  // it gives null.
  if (n > SIZE_MAX - (alignment - 1)) return nullptr;
  const size_t size = VelmAccelerateAlignBytes(n);
  void* block = nullptr;
  if (posix_memalign(&block, alignment, size) != 0) return nullptr;
  memset(block, 0, size);
  return block;
}

void VelmAccelerateFree(void* block) { free(block); }
