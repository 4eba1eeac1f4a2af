// The runtime's exception-throw entry point, exported by the toolbox so that programs
// linked against it throw through here: once crash capture is installed, each throw records
// its type and the throw site's backtrace for a later crash report, then passes on to the
// C++ runtime's own __cxa_throw unchanged.
#include <dlfcn.h>
#include <stdlib.h>

#include <typeinfo>

#include "CrashClient/CrashClientCapture.h"

namespace {

typedef void (*ThrowFunction)(void*, std::type_info*, void (*)(void*));

ThrowFunction RuntimeThrow() {
  static const ThrowFunction function = []() -> ThrowFunction {
    if (void* next = dlsym(RTLD_NEXT, "__cxa_throw")) return reinterpret_cast<ThrowFunction>(next);
    if (void* runtime = dlopen("libstdc++.so.6", RTLD_NOW | RTLD_NOLOAD)) {
      return reinterpret_cast<ThrowFunction>(dlsym(runtime, "__cxa_throw"));
    }
    return nullptr;
  }();
  return function;
}

}  // namespace

extern "C" __attribute__((visibility("default"), noreturn)) void __cxa_throw(void* object, std::type_info* type,
                                                                             void (*destructor)(void*)) {
  CrashClientCaptureRecordThrow(type);
  const ThrowFunction next = RuntimeThrow();
  if (next == nullptr) abort();
  next(object, type, destructor);
  abort();
}
