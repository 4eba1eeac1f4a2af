/*
 * Reads processor feature flags through a CPUID reader and packs them into a capability mask. A
 * table maps each mask bit to a leaf (1, 7 or the extended features leaf), a register and a bit of
 * that register. Detection first asks for the highest standard and extended leaves, then queries
 * only the leaves the processor reports and ORs together the bits each one yields. The reader can
 * be replaced, as VelmAccelerateInitWithCPUID allows, so detection can run on given register
 * values.
 */
#include "VelmAccelerateCPU.h"

#include <cpuid.h>

namespace {

enum CPUIDSource : uint8_t { kLeaf1, kLeaf7, kLeafExt };
enum CPUIDRegister : uint8_t { kEAX, kEBX, kECX, kEDX };

// capBit is the bit set in the mask; regBit is the bit tested in register reg of leaf's output.
struct CapabilitySource {
  uint8_t capBit;
  CPUIDSource leaf;
  CPUIDRegister reg;
  uint8_t regBit;
};

// Where each capability bit comes from.
constexpr CapabilitySource kCapabilitySources[] = {
    {0, kLeaf1, kEDX, 23},   {1, kLeaf1, kEDX, 25},   {2, kLeaf1, kEDX, 26},
    {3, kLeaf1, kECX, 0},    {4, kLeaf1, kECX, 9},    {5, kLeaf1, kECX, 19},
    {6, kLeaf1, kECX, 20},   {7, kLeafExt, kECX, 6},  {8, kLeaf1, kECX, 28},
    {9, kLeaf7, kEBX, 5},    {10, kLeaf7, kEBX, 16},  {11, kLeaf7, kEBX, 28},
    {12, kLeaf7, kEBX, 26},  {13, kLeaf7, kEBX, 27},  {14, kLeaf7, kEBX, 31},
    {15, kLeaf7, kEBX, 30},  {16, kLeaf7, kEBX, 17},  {17, kLeaf7, kEBX, 21},
    {18, kLeaf7, kECX, 1},   {19, kLeaf1, kECX, 12},  {20, kLeafExt, kECX, 16},
    {21, kLeafExt, kECX, 11}, {22, kLeafExt, kECX, 5}, {23, kLeaf1, kECX, 25},
    {24, kLeaf1, kECX, 30},  {25, kLeaf7, kEBX, 3},   {26, kLeaf7, kEBX, 8},
    {27, kLeaf7, kEBX, 19},  {28, kLeaf7, kEBX, 29},  {29, kLeaf7, kECX, 0},
    {30, kLeafExt, kEDX, 29},
};

constexpr uint32_t kExtendedBase = 0x80000000u;
constexpr uint32_t kExtendedFeatures = 0x80000001u;

// Scans every table entry of the given leaf. For example, entry {3, kLeaf1, kECX, 0} sets mask bit
// 3 when bit 0 of leaf 1's ECX is set. Register bits not in the table are ignored.
uint64_t CapabilitiesFrom(CPUIDSource leaf, const uint32_t regs[4]) {
  uint64_t mask = 0;
  for (const CapabilitySource& source : kCapabilitySources) {
    if (source.leaf == leaf && ((regs[source.reg] >> source.regBit) & 1u))
      mask |= 1ull << source.capBit;
  }
  return mask;
}

}  // namespace

// Stores the registers in the order EAX, EBX, ECX, EDX, matching CPUIDRegister, so the table's reg
// indexes regs directly.
void VelmAccelerateCPUID(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
  unsigned int a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  regs[kEAX] = a;
  regs[kEBX] = b;
  regs[kECX] = c;
  regs[kEDX] = d;
}

uint64_t VelmAccelerateDetectCapabilities(VelmCPUIDProc cpuid) {
  // Without a reader the mask is empty.
  if (!cpuid) return 0;
  uint32_t regs[4] = {};
  cpuid(0, 0, regs);
  const uint32_t highestStandard = regs[kEAX];
  // The extended base leaf reports the highest extended leaf in EAX. regs is reused, and each call
  // overwrites all four registers.
  cpuid(kExtendedBase, 0, regs);
  const uint32_t highestExtended = regs[kEAX];

  uint64_t mask = 0;
  // A highest standard leaf of 0 means leaf 1 is not queried, so no leaf-1 or leaf-7 bits are set.
  if (highestStandard != 0) {
    cpuid(1, 0, regs);
    mask |= CapabilitiesFrom(kLeaf1, regs);
    if (highestStandard >= 7) {
      cpuid(7, 0, regs);
      mask |= CapabilitiesFrom(kLeaf7, regs);
    }
  }
  // Values of a processor without extended leaves are below the extended base.
  if (highestExtended >= kExtendedFeatures) {
    // The extended features leaf supplies the kLeafExt entries.
    cpuid(kExtendedFeatures, 0, regs);
    mask |= CapabilitiesFrom(kLeafExt, regs);
  }
  return mask;
}
