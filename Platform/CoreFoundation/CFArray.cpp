/*
 * Implements the array type as a reference-counted object that holds a vector of opaque pointers
 * plus the caller's value callbacks. The callbacks decide how values are retained, released,
 * compared and described. Public functions first cast the reference through AsArray or
 * AsMutableArray, which yield null for other types and, in the mutable case, for arrays created
 * immutable. Most then check ranges with RangeInside and do nothing, or return a neutral value, on
 * bad input. Insertions, replacements and removals go through Replace, which retains added values
 * and releases removed ones.
 */
#include "CFArray.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CFCollections.h"
#include "CFRuntime.h"

// Table for values that are CF objects: descriptions come from CFCopyDescription, equality from
// CFEqual, and the version is 0.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, cf::TypeRetain, cf::TypeRelease, CFCopyDescription, CFEqual};

// Holds the values and the callbacks fixed at creation; isMutable decides whether the mutating
// functions act on it at all.
struct __CFArray : cf::Object {
  __CFArray(const cf::CallBacks& valueCallBacks, bool mutableArray)
      : cf::Object(cf::kTypeArray), callBacks(valueCallBacks), isMutable(mutableArray) {}
  ~__CFArray() override {
    // Each stored value was retained when added, or adopted with a reference, so the destructor
    // releases each one once.
    for (const void* value : values) callBacks.Release(value);
  }

  // Element-wise with this array's equal callback.
  bool Equal(const cf::Object& other) const override {
    // The static cast relies on CFEqual having already matched the two type IDs before calling
    // Equal.
    const auto& o = static_cast<const __CFArray&>(other);
    if (values.size() != o.values.size()) return false;
    for (size_t i = 0; i < values.size(); ++i)
      if (!callBacks.Equal(values[i], o.values[i])) return false;
    return true;
  }
  // The hash is only the count, so equal arrays hash alike, but any two arrays of the same length
  // collide.
  CFHashCode Hash() const override { return values.size(); }

  CFStringRef CopyDescription() const override {
    char head[64];
    std::snprintf(head, sizeof head, "<CFArray %p [count %zu]>(", static_cast<const void*>(this), values.size());
    std::string text = head;
    for (size_t i = 0; i < values.size(); ++i) {
      // Each element goes on its own line, indented by IndentLines so nested collections stay
      // readable; an empty array ends in "()" on the header line.
      text += i == 0 ? "\n    " : ",\n    ";
      text += cf::IndentLines(callBacks.Describe(values[i]));
    }
    text += values.empty() ? ")" : "\n)";
    return cf::CreateStringFromUTF8(text);
  }

  // Retains the new values before releasing the replaced ones, so a value that
  // replaces itself survives.
  void Replace(size_t location, size_t length, const void* const* newValues, size_t newCount) {
    // New values are retained into a separate vector first, which also keeps them intact if
    // newValues points into this array's own storage that the erase below moves.
    std::vector<const void*> added(newCount);
    for (size_t i = 0; i < newCount; ++i) added[i] = callBacks.Retain(newValues[i]);
    // The replaced values are set aside and released only after values already holds the new
    // contents.
    std::vector<const void*> removed(values.begin() + static_cast<ptrdiff_t>(location),
                                     values.begin() + static_cast<ptrdiff_t>(location + length));
    values.erase(values.begin() + static_cast<ptrdiff_t>(location),
                 values.begin() + static_cast<ptrdiff_t>(location + length));
    values.insert(values.begin() + static_cast<ptrdiff_t>(location), added.begin(), added.end());
    for (const void* value : removed) callBacks.Release(value);
  }

  // Stored by value and fixed for the array's whole life.
  const cf::CallBacks callBacks;
  // False for arrays from CFArrayCreate and CFArrayCreateCopy; AsMutableArray refuses those, so
  // every mutating call on them does nothing.
  const bool isMutable;
  std::vector<const void*> values;
};

namespace {

const __CFArray* AsArray(CFTypeRef ref) { return cf::As<__CFArray>(ref, cf::kTypeArray); }

__CFArray* AsMutableArray(CFTypeRef ref) {
  __CFArray* array = cf::AsMutable<__CFArray>(ref, cf::kTypeArray);
  return (array != nullptr && array->isMutable) ? array : nullptr;
}

// Retains each input value through the callbacks, so the array owns one reference per element.
__CFArray* CreateArray(const cf::CallBacks& callBacks, bool mutableArray, const void* const* values, size_t count) {
  auto* array = new __CFArray(callBacks, mutableArray);
  array->values.reserve(count);
  for (size_t i = 0; i < count; ++i) array->values.push_back(callBacks.Retain(values[i]));
  return array;
}

// The first index in range whose value equals value, scanning forward or backward.
CFIndex IndexOfValue(CFArrayRef theArray, CFRange range, const void* value, bool last) {
  const __CFArray* array = AsArray(theArray);
  // A non-array or a range outside the array gives kCFNotFound rather than a partial search.
  if (array == nullptr || !cf::RangeInside(range, array->values.size())) return kCFNotFound;
  for (CFIndex n = 0; n < range.length; ++n) {
    // Backward scans start at the range's last index: location 2 and length 3 visit 4, 3, then 2.
    const CFIndex i = last ? range.location + range.length - 1 - n : range.location + n;
    if (array->callBacks.Equal(array->values[static_cast<size_t>(i)], value)) return i;
  }
  return kCFNotFound;
}

}  // namespace

CFTypeID CFArrayGetTypeID(void) { return cf::kTypeArray; }

namespace cf {

// Takes over the values without retaining them. The caller hands over one reference per value,
// which the destructor later releases through the CF-type callbacks.
CFTypeRef CreateArrayAdopting(const void* const* values, size_t count, bool mutableArray) {
  auto* array = new __CFArray(CallBacks::From(&kCFTypeArrayCallBacks), mutableArray);
  array->values.assign(values, values + count);
  return array;
}

}  // namespace cf

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues, const CFArrayCallBacks* callBacks) {
  // A null values pointer is allowed only with zero values, which gives an empty array.
  if (numValues < 0 || (values == nullptr && numValues > 0)) return nullptr;
  return CreateArray(cf::CallBacks::From(callBacks), false, values, static_cast<size_t>(numValues));
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef theArray) {
  const __CFArray* array = AsArray(theArray);
  if (array == nullptr) return nullptr;
  // The copy keeps the source's callbacks and retains each value again, so both arrays own their
  // elements.
  return CreateArray(array->callBacks, false, array->values.data(), array->values.size());
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks) {
  if (capacity < 0) return nullptr;
  auto* array = new __CFArray(cf::CallBacks::From(callBacks), true);
  // The capacity only sizes the first reservation through CapacityHint; later appends can grow
  // past it.
  array->values.reserve(cf::CapacityHint(capacity));
  return array;
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFArrayRef theArray) {
  const __CFArray* array = AsArray(theArray);
  if (array == nullptr || capacity < 0) return nullptr;
  // The capacity only has to be non-negative; the copy reserves room for the source's count.
  return CreateArray(array->callBacks, true, array->values.data(), array->values.size());
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
  const __CFArray* array = AsArray(theArray);
  // A non-array gives 0, the same as an empty array.
  return array == nullptr ? 0 : static_cast<CFIndex>(array->values.size());
}

CFIndex CFArrayGetCountOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  const __CFArray* array = AsArray(theArray);
  if (array == nullptr || !cf::RangeInside(range, array->values.size())) return 0;
  CFIndex count = 0;
  for (CFIndex i = range.location; i < range.location + range.length; ++i)
    if (array->callBacks.Equal(array->values[static_cast<size_t>(i)], value)) ++count;
  return count;
}

Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void* value) {
  return IndexOfValue(theArray, range, value, false) != kCFNotFound;
}

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
  const __CFArray* array = AsArray(theArray);
  // A negative or out-of-range index gives null, which callers cannot tell apart from a stored
  // null value.
  if (array == nullptr || idx < 0 || static_cast<size_t>(idx) >= array->values.size()) return nullptr;
  return array->values[static_cast<size_t>(idx)];
}

void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void** values) {
  const __CFArray* array = AsArray(theArray);
  if (array == nullptr || values == nullptr || !cf::RangeInside(range, array->values.size())) return;
  // Copies the raw pointers without retaining them; the caller does not own the results.
  std::copy_n(array->values.begin() + range.location, range.length, values);
}

void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier, void* context) {
  const __CFArray* array = AsArray(theArray);
  if (array == nullptr || applier == nullptr || !cf::RangeInside(range, array->values.size())) return;
  // Bounds are checked at every step, so an applier that shrinks the array is safe.
  for (CFIndex i = range.location; i < range.location + range.length; ++i) {
    if (static_cast<size_t>(i) >= array->values.size()) break;
    applier(array->values[static_cast<size_t>(i)], context);
  }
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  return IndexOfValue(theArray, range, value, false);
}

CFIndex CFArrayGetLastIndexOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  return IndexOfValue(theArray, range, value, true);
}

CFIndex CFArrayBSearchValues(CFArrayRef theArray, CFRange range, const void* value, CFComparatorFunction comparator,
                             void* context) {
  const __CFArray* array = AsArray(theArray);
  // On bad input this returns the range's start, not kCFNotFound.
  if (array == nullptr || comparator == nullptr || !cf::RangeInside(range, array->values.size()))
    return range.location;
  // The first element not less than value: an equal one when there is one, else the
  // first greater one, else the end of the range.
  CFIndex low = range.location;
  CFIndex high = range.location + range.length;
  while (low < high) {
    // Computing low + (high - low) / 2 avoids overflowing low + high. For values 1, 3, 5, 7 over
    // range {0, 4} and value 4: mid 2 holds 5, which is not less, so high becomes 2. Mid 1 holds
    // 3, which is less, so low becomes 2. The search returns 2.
    const CFIndex mid = low + (high - low) / 2;
    if (comparator(array->values[static_cast<size_t>(mid)], value, context) == kCFCompareLessThan)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value) {
  __CFArray* array = AsMutableArray(theArray);
  if (array == nullptr) return;
  // Appends retain the value directly, since nothing is removed and Replace is not needed.
  array->values.push_back(array->callBacks.Retain(value));
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
  __CFArray* array = AsMutableArray(theArray);
  // idx may equal the count, which inserts at the end.
  if (array == nullptr || idx < 0 || static_cast<size_t>(idx) > array->values.size()) return;
  array->Replace(static_cast<size_t>(idx), 0, &value, 1);
}

void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
  __CFArray* array = AsMutableArray(theArray);
  if (array == nullptr || idx < 0 || static_cast<size_t>(idx) > array->values.size()) return;
  // Setting the index just past the end appends.
  const size_t replaced = static_cast<size_t>(idx) < array->values.size() ? 1 : 0;
  array->Replace(static_cast<size_t>(idx), replaced, &value, 1);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx) {
  __CFArray* array = AsMutableArray(theArray);
  if (array == nullptr || idx < 0 || static_cast<size_t>(idx) >= array->values.size()) return;
  array->Replace(static_cast<size_t>(idx), 1, nullptr, 0);
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray) {
  __CFArray* array = AsMutableArray(theArray);
  if (array == nullptr) return;
  // Every value is released only after the vector has been emptied.
  array->Replace(0, array->values.size(), nullptr, 0);
}

void CFArrayReplaceValues(CFMutableArrayRef theArray, CFRange range, const void** newValues, CFIndex newCount) {
  __CFArray* array = AsMutableArray(theArray);
  if (array == nullptr || newCount < 0 || (newValues == nullptr && newCount > 0) ||
      !cf::RangeInside(range, array->values.size()))
    return;
  // An empty range inserts the new values at range.location, and a zero newCount removes the
  // range.
  array->Replace(static_cast<size_t>(range.location), static_cast<size_t>(range.length), newValues,
                 static_cast<size_t>(newCount));
}

void CFArrayExchangeValuesAtIndices(CFMutableArrayRef theArray, CFIndex idx1, CFIndex idx2) {
  __CFArray* array = AsMutableArray(theArray);
  // Swapping moves pointers only, so no retain or release is needed.
  const CFIndex count = CFArrayGetCount(theArray);
  if (array == nullptr || idx1 < 0 || idx2 < 0 || idx1 >= count || idx2 >= count) return;
  std::swap(array->values[static_cast<size_t>(idx1)], array->values[static_cast<size_t>(idx2)]);
}

void CFArraySortValues(CFMutableArrayRef theArray, CFRange range, CFComparatorFunction comparator, void* context) {
  __CFArray* array = AsMutableArray(theArray);
  if (array == nullptr || comparator == nullptr || !cf::RangeInside(range, array->values.size())) return;
  // Sort a copy: a comparator that misbehaves cannot then corrupt the array.
  std::vector<const void*> sorted(array->values.begin() + range.location,
                                  array->values.begin() + range.location + range.length);
  // stable_sort keeps equal elements in their original order. Only kCFCompareLessThan counts as
  // less, so equal and greater both mean not less.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const void* a, const void* b) {
    return comparator(a, b, context) == kCFCompareLessThan;
  });
  // The set of values is unchanged, so writing them back needs no retain or release.
  std::copy(sorted.begin(), sorted.end(), array->values.begin() + range.location);
}

void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange) {
  __CFArray* array = AsMutableArray(theArray);
  const __CFArray* other = AsArray(otherArray);
  if (array == nullptr || other == nullptr || !cf::RangeInside(otherRange, other->values.size())) return;
  // Copy first: other may be this array.
  std::vector<const void*> added(other->values.begin() + otherRange.location,
                                 other->values.begin() + otherRange.location + otherRange.length);
  // Appends by replacing an empty range at the end, which retains each added value.
  array->Replace(array->values.size(), 0, added.data(), added.size());
}
