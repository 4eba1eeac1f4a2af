#pragma once
// Private: the keyed hash that places keys in the layer's hash tables. SipHash-1-3 under a
// key drawn at random once per process, so that no set of keys colliding in a table can be
// made offline. Values differ from process to process: never stored or sent.
#include <cstddef>
#include <cstdint>

namespace cf {

// SipHash with c compression and d finalisation rounds under key (k0, k1), as its
// reference defines it (bytes read little-endian).
uint64_t SipHash(int c, int d, uint64_t k0, uint64_t k1, const void* bytes, size_t length);

// SipHash-1-3 of bytes under this process's key.
uint64_t KeyedHash(const void* bytes, size_t length);
// SipHash-1-3 of one 64-bit value under this process's key: a table's slot for a hash.
uint64_t PlaceHash(uint64_t hash);

// Probe steps the tables of this thread have taken, each look-up or insert counting the
// slots it visits: what a test reads to check that a read's work stays linear.
uint64_t ProbeSteps();
void CountProbeSteps(uint64_t steps);

}  // namespace cf
