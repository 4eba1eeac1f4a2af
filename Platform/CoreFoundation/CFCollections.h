#pragma once
// Private: the callback plumbing and the ordered hash table shared by arrays,
// dictionaries and sets.
#include <cstdint>
#include <string>
#include <vector>

#include "CFRuntime.h"

namespace cf {

// One callback record for every collection kind: the public records share these
// signatures. A NULL retain or release means none, a NULL equal means identity and a
// NULL hash hashes the pointer.
struct CallBacks {
  using RetainFn = const void* (*)(CFAllocatorRef, const void*);
  using ReleaseFn = void (*)(CFAllocatorRef, const void*);
  using DescribeFn = CFStringRef (*)(const void*);
  using EqualFn = Boolean (*)(const void*, const void*);
  using HashFn = CFHashCode (*)(const void*);

  RetainFn retain = nullptr;
  ReleaseFn release = nullptr;
  DescribeFn copyDescription = nullptr;
  EqualFn equal = nullptr;
  HashFn hash = nullptr;

  // The record a public callbacks pointer stands for; NULL gives the empty record.
  template <class Public>
  static CallBacks From(const Public* record) {
    CallBacks cb;
    if (record == nullptr) return cb;
    cb.retain = record->retain;
    cb.release = record->release;
    cb.copyDescription = record->copyDescription;
    cb.equal = record->equal;
    if constexpr (requires { record->hash; }) cb.hash = record->hash;
    return cb;
  }

  const void* Retain(const void* value) const { return retain != nullptr ? retain(nullptr, value) : value; }
  void Release(const void* value) const {
    if (release != nullptr) release(nullptr, value);
  }
  // Identity first: the equal callback never sees two identical pointers.
  bool Equal(const void* a, const void* b) const { return a == b || (equal != nullptr && equal(a, b)); }
  CFHashCode Hash(const void* value) const;
  // The value's text for descriptions: its copyDescription, else its address.
  std::string Describe(const void* value) const;
};

// Retain and release of CoreFoundation objects, and the retain that copies a string
// (CFStringCreateCopy), for the standard callback records.
const void* TypeRetain(CFAllocatorRef allocator, const void* value);
void TypeRelease(CFAllocatorRef allocator, const void* value);
const void* CopyStringRetain(CFAllocatorRef allocator, const void* value);
// Spreads a hash over all bits (probing, pointer hashes).
CFHashCode MixHash(uint64_t value);

// The room to reserve for a capacity a caller passed: a hint, bounded so that a
// large one cannot exhaust memory up front.
inline size_t CapacityHint(CFIndex capacity) { return capacity > 0 ? static_cast<size_t>(capacity < 1024 ? capacity : 1024) : 0; }

// Collections with the standard type callbacks that take over one reference of every
// element they are given, for builders that hold their elements already (a property-list
// reader): no retain and release per element. In a dictionary a repeated key keeps its
// last value, and the references of the others are released; pairs holds key, value,
// key, value, ...
CFTypeRef CreateArrayAdopting(const void* const* values, size_t count, bool mutableArray);
CFTypeRef CreateDictionaryAdopting(const void* const* pairs, size_t count, bool mutableDict);

// Indents every line after the first by four spaces (nested descriptions).
std::string IndentLines(const std::string& text);

// A hash table that keeps its entries in insertion order, so enumeration is
// deterministic. Keys are compared with the key callbacks; the table neither retains
// nor releases (its owner does).
class OrderedTable {
 public:
  struct Entry {
    const void* key;
    const void* value;
    CFHashCode hash;
    bool live;
  };

  explicit OrderedTable(const CallBacks* keyCallBacks) : keys_(keyCallBacks) {}

  size_t Count() const { return live_; }
  // The live entry for key, or nullptr.
  Entry* Find(const void* key);
  const Entry* Find(const void* key) const { return const_cast<OrderedTable*>(this)->Find(key); }
  // Appends an entry; the key must be absent.
  void Insert(const void* key, const void* value);
  // The live entry for key, or nullptr after appending an entry for key and value (one
  // hash of the key for both).
  Entry* FindOrInsert(const void* key, const void* value);
  // Marks the entry dead; the caller releases its key and value.
  void Remove(Entry* entry);
  void Clear();
  void Reserve(size_t count);

  // Entries in insertion order, dead ones included (skip !live). Indices stay valid
  // while no entry is inserted or removed.
  size_t Size() const { return entries_.size(); }
  const Entry& At(size_t index) const { return entries_[index]; }

 private:
  static constexpr int64_t kEmpty = -1;
  void Rebuild(size_t slotCount);
  size_t Probe(CFHashCode hash) const;

  const CallBacks* keys_;
  std::vector<Entry> entries_;
  std::vector<int64_t> slots_;  // indices into entries_, kEmpty when free
  size_t live_ = 0;
};

}  // namespace cf
