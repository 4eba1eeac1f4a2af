#pragma once
// Out-parameters of the Copy rule straight into holders:
//   CFRef<CFURLRef> url;
//   ASSERT_EQ(VelmFileMgrRecycleItemCopy(item, Out(url)), 0);
// The holder adopts what the call stored (or null) when the full expression ends,
// releasing what it held before.
#include <CoreFoundation/CFRef.h>

#include "VelmCore/CBaseCore.h"

template <class Holder, class T>
class OutParam {
 public:
  explicit OutParam(Holder& holder) : fHolder(holder) {}
  OutParam(const OutParam&) = delete;
  OutParam& operator=(const OutParam&) = delete;
  ~OutParam() { fHolder = Holder::Adopt(fValue); }

  operator T*() { return &fValue; }

 private:
  Holder& fHolder;
  T fValue = nullptr;
};

template <class T>
OutParam<CFRef<T>, T> Out(CFRef<T>& holder) {
  return OutParam<CFRef<T>, T>(holder);
}

template <class T>
OutParam<CoreRef<T>, T*> Out(CoreRef<T>& holder) {
  return OutParam<CoreRef<T>, T*>(holder);
}
