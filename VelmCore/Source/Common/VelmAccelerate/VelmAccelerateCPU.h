#pragma once
// Detection of the processor's x86-64 instruction-set extensions through CPUID.
// The reader of CPUID is a parameter so that any processor can be described.
#include <stdint.h>

#include "VelmCore/VelmCoreExport.h"

// Bits of the capability mask. Bits 31 to 63 are never set.
enum : uint64_t {
  kVelmAccelerateCapMMX = 1ull << 0,
  kVelmAccelerateCapSSE = 1ull << 1,
  kVelmAccelerateCapSSE2 = 1ull << 2,
  kVelmAccelerateCapSSE3 = 1ull << 3,
  kVelmAccelerateCapSSSE3 = 1ull << 4,
  kVelmAccelerateCapSSE41 = 1ull << 5,
  kVelmAccelerateCapSSE42 = 1ull << 6,
  kVelmAccelerateCapSSE4a = 1ull << 7,
  kVelmAccelerateCapAVX = 1ull << 8,
  kVelmAccelerateCapAVX2 = 1ull << 9,
  kVelmAccelerateCapAVX512F = 1ull << 10,
  kVelmAccelerateCapAVX512CD = 1ull << 11,
  kVelmAccelerateCapAVX512PF = 1ull << 12,
  kVelmAccelerateCapAVX512ER = 1ull << 13,
  kVelmAccelerateCapAVX512VL = 1ull << 14,
  kVelmAccelerateCapAVX512BW = 1ull << 15,
  kVelmAccelerateCapAVX512DQ = 1ull << 16,
  kVelmAccelerateCapAVX512IFMA = 1ull << 17,
  kVelmAccelerateCapAVX512VBMI = 1ull << 18,
  kVelmAccelerateCapFMA = 1ull << 19,
  kVelmAccelerateCapFMA4 = 1ull << 20,
  kVelmAccelerateCapXOP = 1ull << 21,
  kVelmAccelerateCapLZCNT = 1ull << 22,
  kVelmAccelerateCapAES = 1ull << 23,
  kVelmAccelerateCapRDRAND = 1ull << 24,
  kVelmAccelerateCapBMI1 = 1ull << 25,
  kVelmAccelerateCapBMI2 = 1ull << 26,
  kVelmAccelerateCapADX = 1ull << 27,
  kVelmAccelerateCapSHA = 1ull << 28,
  kVelmAccelerateCapPREFETCHWT1 = 1ull << 29,
  kVelmAccelerateCapLongMode = 1ull << 30
};

// Executes CPUID for leaf and sub-leaf and stores EAX, EBX, ECX and EDX in regs[0..3].
typedef void (*VelmCPUIDProc)(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

VELM_EXTERN_C_BEGIN

// The processor's own CPUID.
VELM_EXPORT void VelmAccelerateCPUID(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

// The capability mask that cpuid describes. Leaf 7 (sub-leaf 0) is read only when the
// highest standard leaf is 7 or more, leaf 0x80000001 only when the highest extended leaf
// reaches it. A null cpuid gives 0.
VELM_EXPORT uint64_t VelmAccelerateDetectCapabilities(VelmCPUIDProc cpuid);

VELM_EXTERN_C_END
