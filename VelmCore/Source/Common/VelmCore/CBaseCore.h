#pragma once
// The reference-counted base of every object handed across the core's flat interface.
// Born with a count of 1; the Release that brings the count to 0 deletes the object on
// the calling thread.
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <utility>

#include "VelmCoreExport.h"

class VELM_EXPORT CBaseCore {
 public:
  CBaseCore() = default;
  CBaseCore(const CBaseCore&) = delete;
  CBaseCore& operator=(const CBaseCore&) = delete;
  virtual ~CBaseCore();

  // Atomically adjust the count and return the new value. Release deletes the object
  // when the new count is 0. Subclasses must not give these another meaning.
  virtual int AddRef();
  virtual int Release();

  // The current count (a snapshot; other threads may change it at once).
  int RefCount() const { return fRefCount.load(std::memory_order_relaxed); }

  // Accepts any value and does nothing.
  static int Initialize(int);

  // Container callbacks: an array or dictionary made with these holds one reference on
  // every CBaseCore stored in it. Entries compare by identity only.
  static const CFArrayCallBacks sArrayCallbacks;
  static const CFDictionaryValueCallBacks sDictionaryValueCallbacks;

  static const void* CFArrayRetainCallBack(CFAllocatorRef allocator, const void* value);
  static void CFArrayReleaseCallBack(CFAllocatorRef allocator, const void* value);
  static CFStringRef CFArrayCopyDescriptionCallBack(const void* value);
  static Boolean CFArrayEqualCallBack(const void* value1, const void* value2);
  static const void* CFDictionaryRetainCallBack(CFAllocatorRef allocator, const void* value);
  static void CFDictionaryReleaseCallBack(CFAllocatorRef allocator, const void* value);
  static CFStringRef CFDictionaryCopyDescriptionCallBack(const void* value);
  static Boolean CFDictionaryEqualCallBack(const void* value1, const void* value2);

 private:
  std::atomic<int> fRefCount{1};
};

// RAII holder of one CBaseCore reference (retains on copy, releases on destruction);
// Create results are taken over with Adopt.
template <class T>
class CoreRef {
 public:
  CoreRef() = default;
  CoreRef(std::nullptr_t) {}
  // Retains obj.
  explicit CoreRef(T* obj) : fObj(obj) {
    if (fObj) fObj->AddRef();
  }
  static CoreRef Adopt(T* obj) {
    CoreRef holder;
    holder.fObj = obj;
    return holder;
  }
  CoreRef(const CoreRef& other) : fObj(other.fObj) {
    if (fObj) fObj->AddRef();
  }
  CoreRef(CoreRef&& other) noexcept : fObj(std::exchange(other.fObj, nullptr)) {}
  CoreRef& operator=(CoreRef other) noexcept {
    std::swap(fObj, other.fObj);
    return *this;
  }
  ~CoreRef() {
    if (fObj) fObj->Release();
  }

  T* get() const { return fObj; }
  T* operator->() const { return fObj; }
  explicit operator bool() const { return fObj != nullptr; }
  // Hands the reference to the caller.
  T* release() { return std::exchange(fObj, nullptr); }

 private:
  T* fObj = nullptr;
};
