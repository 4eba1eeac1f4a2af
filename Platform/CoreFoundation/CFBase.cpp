/*
 * Implements the functions shared by every object: retain counting, type IDs, equality, hashing
 * and descriptions, dispatched through the virtual methods of cf::Object. It also defines the
 * static allocator objects and kCFNull. These are marked immortal, so retains and releases leave
 * them alone and they are never deleted. Type names come from kTypeNames, indexed by type ID.
 */
#include "CFBase.h"

#include <cinttypes>
#include <cstdio>

#include "CFRef.h"
#include "CFRuntime.h"
#include "CFString.h"

struct __CFAllocator : cf::Object {
  explicit __CFAllocator(const char* allocatorName) : cf::Object(cf::kTypeAllocator), name(allocatorName) {
    // The object is a static global, so it is marked immortal; deleting it on a final release
    // would free storage that was never allocated with new.
    immortal = true;
  }
  CFStringRef CopyDescription() const override { return cf::CreateStringFromUTF8(name); }
  const char* name;
};

struct __CFNull : cf::Object {
  __CFNull() : cf::Object(cf::kTypeNull) { immortal = true; }
  CFHashCode Hash() const override { return 0; }
  CFStringRef CopyDescription() const override { return cf::CreateStringFromUTF8("<CFNull>"); }
};

namespace {
__CFAllocator gDefaultAllocator("kCFAllocatorDefault");
__CFAllocator gSystemAllocator("kCFAllocatorSystemDefault");
__CFAllocator gMallocAllocator("kCFAllocatorMalloc");
__CFAllocator gNullAllocator("kCFAllocatorNull");
__CFAllocator gContextAllocator("kCFAllocatorUseContext");
__CFNull gNull;

// Indexed by type ID, so the order must match the kType constants and the size must equal
// kTypeCount.
const char* const kTypeNames[cf::kTypeCount] = {
    "NotAType", "CFAllocator", "CFNull", "CFBoolean", "CFNumber", "CFString", "CFData",
    "CFArray", "CFDictionary", "CFSet", "CFDate", "CFTimeZone", "CFURL", "CFError",
    "CFBundle", "CFUUID", "CFLocale", "CFReadStream", "CFWriteStream", "CFCharacterSet"};
}  // namespace

const CFAllocatorRef kCFAllocatorDefault = &gDefaultAllocator;
const CFAllocatorRef kCFAllocatorSystemDefault = &gSystemAllocator;
const CFAllocatorRef kCFAllocatorMalloc = &gMallocAllocator;
const CFAllocatorRef kCFAllocatorNull = &gNullAllocator;
const CFAllocatorRef kCFAllocatorUseContext = &gContextAllocator;
const CFNullRef kCFNull = &gNull;

namespace cf {

CFStringRef Object::CopyDescription() const {
  char text[96];
  // IDs at or past kTypeCount fall outside the table and get the generic name CFType.
  const char* typeName = typeID < kTypeCount ? kTypeNames[typeID] : "CFType";
  std::snprintf(text, sizeof text, "<%s %p>", typeName, static_cast<const void*>(this));
  return CreateStringFromUTF8(text);
}

}  // namespace cf

CFTypeID CFNullGetTypeID(void) { return cf::kTypeNull; }

CFTypeRef CFRetain(CFTypeRef ref) {
  const cf::Object* object = cf::AsObject(ref);
  if (object != nullptr && !object->immortal) {
    // Relaxed ordering is enough for an increment because the caller already holds a reference
    // that keeps the object alive.
    const_cast<cf::Object*>(object)->refCount.fetch_add(1, std::memory_order_relaxed);
  }
  return ref;
}

void CFRelease(CFTypeRef ref) {
  cf::Object* object = const_cast<cf::Object*>(cf::AsObject(ref));
  if (object == nullptr || object->immortal) return;
  // fetch_sub returns the previous count, so 1 means this was the last reference. Acquire-release
  // ordering makes other threads' earlier writes visible before the delete.
  if (object->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}

CFIndex CFGetRetainCount(CFTypeRef ref) {
  const cf::Object* object = cf::AsObject(ref);
  if (object == nullptr) return 0;
  // Immortal objects report the largest pointer-sized integer.
  if (object->immortal) return INTPTR_MAX;
  return object->refCount.load(std::memory_order_relaxed);
}

CFTypeID CFGetTypeID(CFTypeRef ref) {
  const cf::Object* object = cf::AsObject(ref);
  return object == nullptr ? cf::kTypeNotAType : object->typeID;
}

Boolean CFEqual(CFTypeRef ref1, CFTypeRef ref2) {
  // Identical references, including two nulls, are equal without any type check.
  if (ref1 == ref2) return true;
  const cf::Object* a = cf::AsObject(ref1);
  const cf::Object* b = cf::AsObject(ref2);
  if (a == nullptr || b == nullptr || a->typeID != b->typeID) return false;
  // Equal is only called with two objects of the same type ID, so overrides may cast the other
  // object to their own type.
  return a->Equal(*b);
}

CFHashCode CFHash(CFTypeRef ref) {
  const cf::Object* object = cf::AsObject(ref);
  return object == nullptr ? 0 : object->Hash();
}

CFStringRef CFCopyDescription(CFTypeRef ref) {
  const cf::Object* object = cf::AsObject(ref);
  // Null gives the text "(null)" rather than NULL, so CFShow always has something to print.
  if (object == nullptr) return cf::CreateStringFromUTF8("(null)");
  return object->CopyDescription();
}

CFStringRef CFCopyTypeIDDescription(CFTypeID typeID) {
  if (typeID >= cf::kTypeCount) return nullptr;
  return cf::CreateStringFromUTF8(kTypeNames[typeID]);
}

CFAllocatorRef CFGetAllocator(CFTypeRef) { return kCFAllocatorDefault; }

void CFShow(CFTypeRef ref) {
  // Adopt takes over the copied description, so it is released when the wrapper goes out of scope.
  const std::string text = cf::ToUTF8(CFRef<CFStringRef>::Adopt(CFCopyDescription(ref)));
  std::fprintf(stderr, "%s\n", text.c_str());
}
