/*
 * Implements CFSet as a cf::Object whose members live in a cf::OrderedTable, which looks values up
 * through the set's own callbacks and keeps insertion order. Every creation path goes through
 * CreateSet, which retains each distinct value once, and every mutation goes through AsMutableSet,
 * so changes to an immutable set or a non-set do nothing. Each member holds one retain from the
 * set's retain callback. That retain is given back through the release callback on removal,
 * replacement or destruction. Queries and enumeration walk table slots in order and skip slots
 * that are not live.
 */
#include "CFSet.h"

#include <cstdio>
#include <string>
#include <vector>

#include "CFCollections.h"
#include "CFRuntime.h"
#include "CFString.h"

// Default callbacks for CoreFoundation objects: members are retained and released as objects, and
// CFEqual with CFHash decide which values count as the same member.
const CFSetCallBacks kCFTypeSetCallBacks = {0, cf::TypeRetain, cf::TypeRelease, CFCopyDescription, CFEqual, CFHash};
// Differs from kCFTypeSetCallBacks only in the retain function it uses.
const CFSetCallBacks kCFCopyStringSetCallBacks = {0,       cf::CopyStringRetain, cf::TypeRelease,
                                                  CFCopyDescription, CFEqual, CFHash};

// Members keep their insertion order, so enumeration is deterministic.
struct __CFSet : cf::Object {
  __CFSet(const cf::CallBacks& valueCallBacks, bool mutableSet)
      : cf::Object(cf::kTypeSet), callBacks(valueCallBacks), isMutable(mutableSet) {}
  // Every member's retain is given back when the set itself goes away.
  ~__CFSet() override { RemoveAll(); }

  // Sets are equal when they have the same count and each live member here has an equal member in
  // the other, looked up with the other set's callbacks; order does not matter.
  bool Equal(const cf::Object& other) const override {
    const auto& o = static_cast<const __CFSet&>(other);
    if (table.Count() != o.table.Count()) return false;
    for (size_t i = 0; i < table.Size(); ++i)
      if (table.At(i).live && o.table.Find(table.At(i).key) == nullptr) return false;
    return true;
  }
  // The count alone, so sets that Equal accepts always hash alike whatever their order.
  CFHashCode Hash() const override { return table.Count(); }

  // Example: an empty set reads "<CFSet address [count 0]>{}", while members each go on their own
  // indented line, separated by commas, with the closing brace on a line of its own.
  CFStringRef CopyDescription() const override {
    char head[64];
    std::snprintf(head, sizeof head, "<CFSet %p [count %zu]>{", static_cast<const void*>(this), table.Count());
    std::string text = head;
    bool first = true;
    for (size_t i = 0; i < table.Size(); ++i) {
      if (!table.At(i).live) continue;
      text += first ? "\n    " : ",\n    ";
      text += cf::IndentLines(callBacks.Describe(table.At(i).key));
      first = false;
    }
    text += first ? "}" : "\n}";
    return cf::CreateStringFromUTF8(text);
  }

  // Callers check first that no equal member exists; the table keeps whatever pointer the retain
  // callback returns.
  void Add(const void* value) { table.Insert(callBacks.Retain(value), nullptr); }
  // The member is replaced by value (retained before the old one is released).
  void Replace(cf::OrderedTable::Entry* entry, const void* value) {
    const void* old = entry->key;
    // Releasing old first could free value when it is the same object as old or is kept alive only
    // by it.
    entry->key = callBacks.Retain(value);
    callBacks.Release(old);
  }
  // Keys are gathered and the table cleared before any release runs, so release callbacks never
  // see a half-emptied table.
  void RemoveAll() {
    std::vector<const void*> members;
    members.reserve(table.Count());
    for (size_t i = 0; i < table.Size(); ++i)
      if (table.At(i).live) members.push_back(table.At(i).key);
    table.Clear();
    for (const void* member : members) callBacks.Release(member);
  }

  const cf::CallBacks callBacks;
  const bool isMutable;
  // Declared after callBacks so the address it is given points at an already initialised member.
  cf::OrderedTable table{&callBacks};
};

namespace {

const __CFSet* AsSet(CFTypeRef ref) { return cf::As<__CFSet>(ref, cf::kTypeSet); }

// Immutable sets give nullptr here, which turns every mutating call on them into a no-op.
__CFSet* AsMutableSet(CFTypeRef ref) {
  __CFSet* set = cf::AsMutable<__CFSet>(ref, cf::kTypeSet);
  return (set != nullptr && set->isMutable) ? set : nullptr;
}

// Example: values a, b, a2 with a2 equal to a give the members a and b; a2 is neither stored nor
// retained.
__CFSet* CreateSet(const cf::CallBacks& callBacks, bool mutableSet, const void* const* values, size_t count) {
  auto* set = new __CFSet(callBacks, mutableSet);
  set->table.Reserve(count);
  // The first of several equal values is the member.
  for (size_t i = 0; i < count; ++i)
    if (set->table.Find(values[i]) == nullptr) set->Add(values[i]);
  return set;
}

// Live members in insertion order; slots that are not live are skipped, so Size can exceed Count.
std::vector<const void*> Members(const __CFSet& set) {
  std::vector<const void*> members;
  members.reserve(set.table.Count());
  for (size_t i = 0; i < set.table.Size(); ++i)
    if (set.table.At(i).live) members.push_back(set.table.At(i).key);
  return members;
}

// kAdd inserts only when absent, kReplace swaps only when present, and kSet does either.
enum class Put { kAdd, kSet, kReplace };

void PutValue(CFMutableSetRef theSet, const void* value, Put mode) {
  __CFSet* set = AsMutableSet(theSet);
  if (set == nullptr) return;
  cf::OrderedTable::Entry* entry = set->table.Find(value);
  if (entry == nullptr) {
    if (mode != Put::kReplace) set->Add(value);
  } else if (mode != Put::kAdd) {
    set->Replace(entry, value);
  }
}

}  // namespace

CFTypeID CFSetGetTypeID(void) { return cf::kTypeSet; }

// A negative count, or no values while numValues is positive, gives NULL; duplicates in values
// collapse as in CreateSet.
CFSetRef CFSetCreate(CFAllocatorRef, const void** values, CFIndex numValues, const CFSetCallBacks* callBacks) {
  if (numValues < 0 || (values == nullptr && numValues > 0)) return nullptr;
  return CreateSet(cf::CallBacks::From(callBacks), false, values, static_cast<size_t>(numValues));
}

// The copy shares the source's callbacks and retains each member once more.
CFSetRef CFSetCreateCopy(CFAllocatorRef, CFSetRef theSet) {
  const __CFSet* set = AsSet(theSet);
  if (set == nullptr) return nullptr;
  const std::vector<const void*> members = Members(*set);
  return CreateSet(set->callBacks, false, members.data(), members.size());
}

// Only the sign of capacity is checked; the set starts empty.
CFMutableSetRef CFSetCreateMutable(CFAllocatorRef, CFIndex capacity, const CFSetCallBacks* callBacks) {
  if (capacity < 0) return nullptr;
  return CreateSet(cf::CallBacks::From(callBacks), true, nullptr, 0);
}

CFMutableSetRef CFSetCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFSetRef theSet) {
  const __CFSet* set = AsSet(theSet);
  if (set == nullptr || capacity < 0) return nullptr;
  const std::vector<const void*> members = Members(*set);
  return CreateSet(set->callBacks, true, members.data(), members.size());
}

CFIndex CFSetGetCount(CFSetRef theSet) {
  const __CFSet* set = AsSet(theSet);
  return set == nullptr ? 0 : static_cast<CFIndex>(set->table.Count());
}

// Members are distinct, so the answer is 1 or 0.
CFIndex CFSetGetCountOfValue(CFSetRef theSet, const void* value) { return CFSetContainsValue(theSet, value) ? 1 : 0; }

Boolean CFSetContainsValue(CFSetRef theSet, const void* value) {
  const __CFSet* set = AsSet(theSet);
  return set != nullptr && set->table.Find(value) != nullptr;
}

// Gives the stored member, which can be a different pointer from value when the equal callback
// matches them; NULL when absent.
const void* CFSetGetValue(CFSetRef theSet, const void* value) {
  const void* member = nullptr;
  return CFSetGetValueIfPresent(theSet, value, &member) ? member : nullptr;
}

Boolean CFSetGetValueIfPresent(CFSetRef theSet, const void* candidate, const void** value) {
  const __CFSet* set = AsSet(theSet);
  const cf::OrderedTable::Entry* entry = set == nullptr ? nullptr : set->table.Find(candidate);
  if (entry == nullptr) return false;
  if (value != nullptr) *value = entry->key;
  return true;
}

// values must hold CFSetGetCount entries; they are filled in insertion order and not retained.
void CFSetGetValues(CFSetRef theSet, const void** values) {
  const __CFSet* set = AsSet(theSet);
  if (set == nullptr || values == nullptr) return;
  size_t n = 0;
  for (size_t i = 0; i < set->table.Size(); ++i)
    if (set->table.At(i).live) values[n++] = set->table.At(i).key;
}

// applier sees each live member once, in insertion order, while the set still holds it.
void CFSetApplyFunction(CFSetRef theSet, CFSetApplierFunction applier, void* context) {
  const __CFSet* set = AsSet(theSet);
  if (set == nullptr || applier == nullptr) return;
  for (size_t i = 0; i < set->table.Size(); ++i) {
    const cf::OrderedTable::Entry entry = set->table.At(i);
    if (entry.live) applier(entry.key, context);
  }
}

void CFSetAddValue(CFMutableSetRef theSet, const void* value) { PutValue(theSet, value, Put::kAdd); }

void CFSetReplaceValue(CFMutableSetRef theSet, const void* value) { PutValue(theSet, value, Put::kReplace); }

void CFSetSetValue(CFMutableSetRef theSet, const void* value) { PutValue(theSet, value, Put::kSet); }

// The member is read and taken out of the table before its release runs, so the release callback
// sees a consistent set.
void CFSetRemoveValue(CFMutableSetRef theSet, const void* value) {
  __CFSet* set = AsMutableSet(theSet);
  if (set == nullptr) return;
  cf::OrderedTable::Entry* entry = set->table.Find(value);
  if (entry == nullptr) return;
  const void* member = entry->key;
  set->table.Remove(entry);
  set->callBacks.Release(member);
}

void CFSetRemoveAllValues(CFMutableSetRef theSet) {
  __CFSet* set = AsMutableSet(theSet);
  if (set != nullptr) set->RemoveAll();
}
