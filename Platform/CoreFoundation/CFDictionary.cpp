/*
 * Implements the dictionary object on top of cf::OrderedTable, whose lookups use the dictionary's
 * key callbacks. Keys and values are retained through the callbacks when they enter the table and
 * released when they leave it by replacement, removal, clearing or destruction. Public functions
 * first resolve the reference: a non-dictionary gives an empty answer, and mutators reach the
 * object only through AsMutableDictionary, so on an immutable dictionary they do nothing. Add, set
 * and replace share one path, PutValue, which differs only in what it does for a present or absent
 * key.
 */
#include "CFDictionary.h"

#include <cstdio>
#include <string>
#include <vector>

#include "CFCollections.h"
#include "CFRuntime.h"
#include "CFString.h"

// Key callbacks for CF objects: retained and released as CF types, compared with CFEqual and
// hashed with CFHash.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,       cf::TypeRetain, cf::TypeRelease,
                                                                CFCopyDescription, CFEqual, CFHash};
// Differs from kCFTypeDictionaryKeyCallBacks only in its retain step, cf::CopyStringRetain.
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {
    0, cf::CopyStringRetain, cf::TypeRelease, CFCopyDescription, CFEqual, CFHash};
// No hash member: values are never looked up, only compared with Equal, as in
// CFDictionaryGetCountOfValue.
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, cf::TypeRetain, cf::TypeRelease,
                                                                    CFCopyDescription, CFEqual};

// Entries keep their insertion order, so enumeration is deterministic.
struct __CFDictionary : cf::Object {
  __CFDictionary(const cf::CallBacks& keys, const cf::CallBacks& values, bool mutableDict)
      : cf::Object(cf::kTypeDictionary), keyCallBacks(keys), valueCallBacks(values), isMutable(mutableDict) {}
  // Nothing else can reach the table any more: its entries are released in place.
  ~__CFDictionary() override {
    // Size spans every slot, removed ones included, so each loop over the table skips entries that
    // are not live; Count is the number of live entries.
    for (size_t i = 0; i < table.Size(); ++i) {
      const cf::OrderedTable::Entry& entry = table.At(i);
      if (!entry.live) continue;
      keyCallBacks.Release(entry.key);
      valueCallBacks.Release(entry.value);
    }
  }

  // Same keys (by the other's key callbacks) with equal values (by ours).
  bool Equal(const cf::Object& other) const override {
    // With equal counts and unique keys, finding each of our keys in the other covers all of its
    // keys as well, so no reverse pass is needed.
    const auto& o = static_cast<const __CFDictionary&>(other);
    if (table.Count() != o.table.Count()) return false;
    for (size_t i = 0; i < table.Size(); ++i) {
      const cf::OrderedTable::Entry& entry = table.At(i);
      if (!entry.live) continue;
      // The lookup runs in the other table, which was built with the other dictionary's key
      // callbacks.
      const cf::OrderedTable::Entry* match = o.table.Find(entry.key);
      if (match == nullptr || !valueCallBacks.Equal(entry.value, match->value)) return false;
    }
    return true;
  }
  // Just the count, which agrees with Equal because equal dictionaries have equal counts; for
  // example, any two dictionaries with 3 entries hash to 3.
  CFHashCode Hash() const override { return table.Count(); }

  CFStringRef CopyDescription() const override {
    char head[64];
    std::snprintf(head, sizeof head, "<CFDictionary %p [count %zu]>{", static_cast<const void*>(this),
                  table.Count());
    std::string text = head;
    for (size_t i = 0; i < table.Size(); ++i) {
      const cf::OrderedTable::Entry& entry = table.At(i);
      if (!entry.live) continue;
      text += "\n    ";
      text += cf::IndentLines(keyCallBacks.Describe(entry.key));
      text += " = ";
      text += cf::IndentLines(valueCallBacks.Describe(entry.value));
      text += ";";
    }
    // An empty dictionary closes on the same line, giving "{}" after the header; otherwise each
    // entry sits on its own line and the brace on a line of its own.
    text += table.Count() == 0 ? "}" : "\n}";
    return cf::CreateStringFromUTF8(text);
  }

  void Add(const void* key, const void* value) {
    // The table stores what Retain returns, which with cf::CopyStringRetain is a copy rather than
    // the caller's key. Add does not look for the key first; callers find it absent before
    // calling.
    table.Insert(keyCallBacks.Retain(key), valueCallBacks.Retain(value));
  }
  // Retains the new value before releasing the old one: it may be the same object.
  void ReplaceValue(cf::OrderedTable::Entry* entry, const void* value) {
    const void* old = entry->value;
    entry->value = valueCallBacks.Retain(value);
    valueCallBacks.Release(old);
  }
  // Key and value are read out before the table drops the entry, and released only afterwards, so
  // a release callback sees a table that no longer holds them.
  void Remove(cf::OrderedTable::Entry* entry) {
    const void* key = entry->key;
    const void* value = entry->value;
    table.Remove(entry);
    keyCallBacks.Release(key);
    valueCallBacks.Release(value);
  }
  // Live entries are copied out and the table cleared before any release runs, so release
  // callbacks cannot change the table under this loop.
  void RemoveAll() {
    std::vector<cf::OrderedTable::Entry> entries;
    entries.reserve(table.Count());
    for (size_t i = 0; i < table.Size(); ++i)
      if (table.At(i).live) entries.push_back(table.At(i));
    table.Clear();
    for (const auto& entry : entries) {
      keyCallBacks.Release(entry.key);
      valueCallBacks.Release(entry.value);
    }
  }

  const cf::CallBacks keyCallBacks;
  const cf::CallBacks valueCallBacks;
  const bool isMutable;
  // Declared after keyCallBacks so that member is built before the table takes its address.
  cf::OrderedTable table{&keyCallBacks};
};

namespace {

const __CFDictionary* AsDictionary(CFTypeRef ref) { return cf::As<__CFDictionary>(ref, cf::kTypeDictionary); }

// A dictionary created immutable yields null here, which is how every mutator ignores it.
__CFDictionary* AsMutableDictionary(CFTypeRef ref) {
  __CFDictionary* dict = cf::AsMutable<__CFDictionary>(ref, cf::kTypeDictionary);
  return (dict != nullptr && dict->isMutable) ? dict : nullptr;
}

// The copy keeps the source's callbacks and retains each entry again, so both dictionaries own
// their references; only live entries are copied, so the new table has no removed slots.
__CFDictionary* CopyDictionary(const __CFDictionary& source, bool mutableDict) {
  auto* dict = new __CFDictionary(source.keyCallBacks, source.valueCallBacks, mutableDict);
  dict->table.Reserve(source.table.Count());
  for (size_t i = 0; i < source.table.Size(); ++i) {
    const cf::OrderedTable::Entry& entry = source.table.At(i);
    if (entry.live) dict->Add(entry.key, entry.value);
  }
  return dict;
}

enum class Put { kAdd, kSet, kReplace };

// kAdd writes only an absent key, kReplace only a present one, kSet both; a non-mutable target is
// ignored.
void PutValue(CFMutableDictionaryRef theDict, const void* key, const void* value, Put mode) {
  __CFDictionary* dict = AsMutableDictionary(theDict);
  if (dict == nullptr) return;
  cf::OrderedTable::Entry* entry = dict->table.Find(key);
  if (entry == nullptr) {
    if (mode != Put::kReplace) dict->Add(key, value);
  } else if (mode != Put::kAdd) {
    dict->ReplaceValue(entry, value);
  }
}

}  // namespace

namespace cf {

// Takes ownership of already-retained CF objects in a flat array of count key-value pairs, so
// nothing is retained again. On a repeated key the first key object stays and the later value
// wins: for pairs k1,v1,k1,v2 with count 2 the result maps k1 to v2, while v1 and the second k1
// are released.
CFTypeRef CreateDictionaryAdopting(const void* const* pairs, size_t count, bool mutableDict) {
  auto* dict = new __CFDictionary(CallBacks::From(&kCFTypeDictionaryKeyCallBacks),
                                  CallBacks::From(&kCFTypeDictionaryValueCallBacks), mutableDict);
  dict->table.Reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const void* key = pairs[2 * i];
    const void* value = pairs[2 * i + 1];
    if (OrderedTable::Entry* entry = dict->table.FindOrInsert(key, value)) {
      const void* old = entry->value;
      entry->value = value;
      CFRelease(old);
      CFRelease(key);
    }
  }
  return dict;
}

}  // namespace cf

CFTypeID CFDictionaryGetTypeID(void) { return cf::kTypeDictionary; }

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
  // A negative count, or missing arrays with a positive count, gives NULL; a count of 0 accepts
  // NULL arrays.
  if (numValues < 0 || ((keys == nullptr || values == nullptr) && numValues > 0)) return nullptr;
  auto* dict = new __CFDictionary(cf::CallBacks::From(keyCallBacks), cf::CallBacks::From(valueCallBacks), false);
  dict->table.Reserve(static_cast<size_t>(numValues));
  // A repeated key keeps its last value, as setting one after another would.
  for (CFIndex i = 0; i < numValues; ++i) {
    // Each key is looked up first, as Add requires it to be absent.
    cf::OrderedTable::Entry* entry = dict->table.Find(keys[i]);
    if (entry == nullptr)
      dict->Add(keys[i], values[i]);
    else
      dict->ReplaceValue(entry, values[i]);
  }
  return dict;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef theDict) {
  const __CFDictionary* dict = AsDictionary(theDict);
  return dict == nullptr ? nullptr : CopyDictionary(*dict, false);
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
  if (capacity < 0) return nullptr;
  auto* dict = new __CFDictionary(cf::CallBacks::From(keyCallBacks), cf::CallBacks::From(valueCallBacks), true);
  dict->table.Reserve(cf::CapacityHint(capacity));
  return dict;
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFDictionaryRef theDict) {
  const __CFDictionary* dict = AsDictionary(theDict);
  // Returns NULL for a negative capacity or a non-dictionary source.
  return (dict == nullptr || capacity < 0) ? nullptr : CopyDictionary(*dict, true);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
  const __CFDictionary* dict = AsDictionary(theDict);
  return dict == nullptr ? 0 : static_cast<CFIndex>(dict->table.Count());
}

// Keys are unique, so the answer is only ever 0 or 1.
CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef theDict, const void* key) {
  return CFDictionaryContainsKey(theDict, key) ? 1 : 0;
}

CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef theDict, const void* value) {
  const __CFDictionary* dict = AsDictionary(theDict);
  if (dict == nullptr) return 0;
  CFIndex count = 0;
  for (size_t i = 0; i < dict->table.Size(); ++i) {
    const cf::OrderedTable::Entry& entry = dict->table.At(i);
    // A linear scan over every live entry, comparing with the value callbacks' Equal.
    if (entry.live && dict->valueCallBacks.Equal(entry.value, value)) ++count;
  }
  return count;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) {
  const __CFDictionary* dict = AsDictionary(theDict);
  return dict != nullptr && dict->table.Find(key) != nullptr;
}

Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void* value) {
  return CFDictionaryGetCountOfValue(theDict, value) > 0;
}

const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
  const void* value = nullptr;
  // An absent key and a key stored with a NULL value both give NULL here;
  // CFDictionaryGetValueIfPresent tells them apart.
  return CFDictionaryGetValueIfPresent(theDict, key, &value) ? value : nullptr;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value) {
  const __CFDictionary* dict = AsDictionary(theDict);
  const cf::OrderedTable::Entry* entry = dict == nullptr ? nullptr : dict->table.Find(key);
  if (entry == nullptr) return false;
  if (value != nullptr) *value = entry->value;
  return true;
}

// Each non-null array must hold CFDictionaryGetCount elements; they are filled in insertion order,
// keys and values at matching indexes.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values) {
  const __CFDictionary* dict = AsDictionary(theDict);
  if (dict == nullptr) return;
  size_t n = 0;
  for (size_t i = 0; i < dict->table.Size(); ++i) {
    const cf::OrderedTable::Entry& entry = dict->table.At(i);
    if (!entry.live) continue;
    if (keys != nullptr) keys[n] = entry.key;
    if (values != nullptr) values[n] = entry.value;
    ++n;
  }
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context) {
  const __CFDictionary* dict = AsDictionary(theDict);
  if (dict == nullptr || applier == nullptr) return;
  // Bounds are re-read at every step, so an applier that changes the dictionary
  // cannot make this loop read freed memory.
  for (size_t i = 0; i < dict->table.Size(); ++i) {
    // The entry is copied rather than referenced, so a table that grows or moves during the
    // applier does not leave this loop holding a stale reference.
    const cf::OrderedTable::Entry entry = dict->table.At(i);
    if (entry.live) applier(entry.key, entry.value, context);
  }
}

void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  PutValue(theDict, key, value, Put::kAdd);
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  PutValue(theDict, key, value, Put::kSet);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  PutValue(theDict, key, value, Put::kReplace);
}

// An absent key or an immutable dictionary leaves everything unchanged.
void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) {
  __CFDictionary* dict = AsMutableDictionary(theDict);
  if (dict == nullptr) return;
  cf::OrderedTable::Entry* entry = dict->table.Find(key);
  if (entry != nullptr) dict->Remove(entry);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict) {
  __CFDictionary* dict = AsMutableDictionary(theDict);
  if (dict != nullptr) dict->RemoveAll();
}
