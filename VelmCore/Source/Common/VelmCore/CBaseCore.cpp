#include "CBaseCore.h"

CBaseCore::~CBaseCore() = default;

int CBaseCore::AddRef() { return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

int CBaseCore::Release() {
  const int count = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) delete this;
  return count;
}

int CBaseCore::Initialize(int) { return 0; }

const void* CBaseCore::CFArrayRetainCallBack(CFAllocatorRef, const void* value) {
  static_cast<CBaseCore*>(const_cast<void*>(value))->AddRef();
  return value;
}

void CBaseCore::CFArrayReleaseCallBack(CFAllocatorRef, const void* value) {
  static_cast<CBaseCore*>(const_cast<void*>(value))->Release();
}

CFStringRef CBaseCore::CFArrayCopyDescriptionCallBack(const void*) { return nullptr; }

Boolean CBaseCore::CFArrayEqualCallBack(const void*, const void*) { return false; }

const void* CBaseCore::CFDictionaryRetainCallBack(CFAllocatorRef allocator, const void* value) {
  return CFArrayRetainCallBack(allocator, value);
}

void CBaseCore::CFDictionaryReleaseCallBack(CFAllocatorRef allocator, const void* value) {
  CFArrayReleaseCallBack(allocator, value);
}

CFStringRef CBaseCore::CFDictionaryCopyDescriptionCallBack(const void*) { return nullptr; }

Boolean CBaseCore::CFDictionaryEqualCallBack(const void*, const void*) { return false; }

const CFArrayCallBacks CBaseCore::sArrayCallbacks = {0, &CBaseCore::CFArrayRetainCallBack,
                                                     &CBaseCore::CFArrayReleaseCallBack,
                                                     &CBaseCore::CFArrayCopyDescriptionCallBack,
                                                     &CBaseCore::CFArrayEqualCallBack};

const CFDictionaryValueCallBacks CBaseCore::sDictionaryValueCallbacks = {
    0, &CBaseCore::CFDictionaryRetainCallBack, &CBaseCore::CFDictionaryReleaseCallBack,
    &CBaseCore::CFDictionaryCopyDescriptionCallBack, &CBaseCore::CFDictionaryEqualCallBack};
