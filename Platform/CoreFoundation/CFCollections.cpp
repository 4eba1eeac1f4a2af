/*
 * Implements the callback helpers and the insertion-ordered hash table that the collection types
 * share. A callback record with NULL functions falls back to pointer identity, a mixed pointer
 * hash and an address description. OrderedTable appends entries to a vector and keeps a
 * power-of-two slot array of entry indices that is probed linearly. Removal only marks an entry
 * dead, and Rebuild compacts the live entries and re-slots them. Insert and FindOrInsert grow the
 * table first, so entries (dead ones included) never fill more than half the slots.
 */
#include "CFCollections.h"

#include <algorithm>
#include <cstdio>

#include "CFRef.h"
#include "CFString.h"
#include "KeyedHash.h"

namespace cf {

// Alternating xor-shifts and multiplications carry high input bits into low output bits, so nearby
// inputs such as aligned pointers land far apart in the masked slot index.
CFHashCode MixHash(uint64_t value) {
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  value *= 0xc4ceb9fe1a85ec53ULL;
  value ^= value >> 33;
  return static_cast<CFHashCode>(value);
}

// Without a hash callback the pointer value itself is hashed through MixHash.
CFHashCode CallBacks::Hash(const void* value) const {
  if (hash != nullptr) return hash(value);
  return MixHash(reinterpret_cast<uintptr_t>(value));
}

std::string CallBacks::Describe(const void* value) const {
  if (copyDescription != nullptr) {
    // The returned string is adopted, so its reference is released when text leaves scope. A NULL
    // result falls through to the address form.
    const CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(copyDescription(value));
    if (text) return ToUTF8(text);
  }
  char address[40];
  std::snprintf(address, sizeof address, "<%p>", value);
  return address;
}

const void* TypeRetain(CFAllocatorRef, const void* value) { return CFRetain(value); }

void TypeRelease(CFAllocatorRef, const void* value) { CFRelease(value); }

// Strings are copied so that a mutable string changed later by its owner does not change the
// stored key.
const void* CopyStringRetain(CFAllocatorRef, const void* value) {
  // Non-strings are kept as they are (retained), so the table still owns a reference.
  if (CFGetTypeID(value) != CFStringGetTypeID()) return CFRetain(value);
  return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(value));
}

// Each newline gains four spaces after it, so a trailing newline also leaves an indent behind. The
// reserve is only a lower bound.
std::string IndentLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out += "    ";
  }
  return out;
}

// Keys come from outside (files, peers): the slot is the hash keyed with the process's
// secret, so no key set can be chosen to fill one run of slots.
size_t OrderedTable::Probe(CFHashCode hash) const { return PlaceHash(hash) & (slots_.size() - 1); }

// The early return when nothing is live also covers an empty slot array, where the mask would wrap
// around. Slots of dead entries are stepped over because their entry is not live. The stored hash
// is compared before the equal callback is called.
OrderedTable::Entry* OrderedTable::Find(const void* key) {
  if (live_ == 0) return nullptr;
  const CFHashCode hash = keys_->Hash(key);
  const size_t mask = slots_.size() - 1;
  uint64_t steps = 1;
  // The loop ends only at a match or a free slot. The half-full rule kept by Insert and
  // FindOrInsert means a free slot is always present.
  for (size_t i = Probe(hash);; i = (i + 1) & mask, ++steps) {
    const int64_t slot = slots_[i];
    if (slot == kEmpty) {
      CountProbeSteps(steps);
      return nullptr;
    }
    Entry& entry = entries_[static_cast<size_t>(slot)];
    if (entry.live && entry.hash == hash && keys_->Equal(entry.key, key)) {
      CountProbeSteps(steps);
      return &entry;
    }
  }
}

void OrderedTable::Insert(const void* key, const void* value) {
  // Dead entries are counted because their slots stay occupied until a rebuild, but the target is
  // sized from live entries. For example, 5 live entries and 16 slots give (5+1)*2 = 12, so target
  // doubles from 8 to 16. The max keeps the table from ever shrinking.
  if ((entries_.size() + 1) * 2 > slots_.size()) {
    size_t target = 8;
    while (target < (live_ + 1) * 2) target *= 2;
    Rebuild(std::max(target, slots_.size()));
  }
  const CFHashCode hash = keys_->Hash(key);
  entries_.push_back(Entry{key, value, hash, true});
  const size_t mask = slots_.size() - 1;
  size_t i = Probe(hash);
  uint64_t steps = 1;
  // The probe only looks for a free slot and compares no keys, which is why the key must be
  // absent.
  for (; slots_[i] != kEmpty; ++steps) i = (i + 1) & mask;
  CountProbeSteps(steps);
  slots_[i] = static_cast<int64_t>(entries_.size() - 1);
  ++live_;
}

OrderedTable::Entry* OrderedTable::FindOrInsert(const void* key, const void* value) {
  // The table grows before the probe, so the free slot where the probe stops is still the right
  // place to store the new entry's index.
  if ((entries_.size() + 1) * 2 > slots_.size()) {
    size_t target = 8;
    while (target < (live_ + 1) * 2) target *= 2;
    Rebuild(std::max(target, slots_.size()));
  }
  const CFHashCode hash = keys_->Hash(key);
  const size_t mask = slots_.size() - 1;
  size_t i = Probe(hash);
  uint64_t steps = 1;
  for (; slots_[i] != kEmpty; i = (i + 1) & mask, ++steps) {
    Entry& entry = entries_[static_cast<size_t>(slots_[i])];
    if (entry.live && entry.hash == hash && keys_->Equal(entry.key, key)) {
      CountProbeSteps(steps);
      return &entry;
    }
  }
  CountProbeSteps(steps);
  entries_.push_back(Entry{key, value, hash, true});
  slots_[i] = static_cast<int64_t>(entries_.size() - 1);
  ++live_;
  return nullptr;
}

void OrderedTable::Remove(Entry* entry) {
  // The slot keeps pointing at the dead entry, which probing steps over; the next
  // rebuild drops it.
  entry->live = false;
  // Clearing the pointers means a dead entry holds nothing the caller is about to release.
  entry->key = nullptr;
  entry->value = nullptr;
  --live_;
}

void OrderedTable::Clear() {
  entries_.clear();
  slots_.clear();
  live_ = 0;
}

// Slots are at least twice count, a power of two counted up from 8, and only ever grow. For
// example, count 10 gives 8, 16, then 32 slots.
void OrderedTable::Reserve(size_t count) {
  size_t target = 8;
  while (target < count * 2) target *= 2;
  if (target > slots_.size()) Rebuild(target);
  entries_.reserve(count);
}

// Live entries keep their order but move to new indices, so indices from At are invalid
// afterwards. slotCount must be a power of two for the mask to work; each caller in this file gets
// it by doubling from 8.
void OrderedTable::Rebuild(size_t slotCount) {
  std::vector<Entry> kept;
  kept.reserve(live_);
  for (const Entry& entry : entries_)
    if (entry.live) kept.push_back(entry);
  entries_ = std::move(kept);
  slots_.assign(slotCount, kEmpty);
  const size_t mask = slotCount - 1;
  uint64_t steps = 0;
  for (size_t index = 0; index < entries_.size(); ++index) {
    size_t i = Probe(entries_[index].hash);
    for (++steps; slots_[i] != kEmpty; ++steps) i = (i + 1) & mask;
    slots_[i] = static_cast<int64_t>(index);
  }
  CountProbeSteps(steps);
}

}  // namespace cf
