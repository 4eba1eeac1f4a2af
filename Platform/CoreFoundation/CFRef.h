#pragma once
// RAII holder of one CoreFoundation reference: retains on copy, releases on
// destruction. Create/Copy results are taken over with Adopt.
#include <utility>

#include "CFBase.h"

template <class T>
class CFRef {
 public:
  CFRef() = default;
  CFRef(std::nullptr_t) {}
  // Retains ref.
  explicit CFRef(T ref) : ref_(ref) {
    if (ref_) CFRetain(ref_);
  }
  // Takes over a reference the caller owns (a Create or Copy result).
  static CFRef Adopt(T ref) {
    CFRef holder;
    holder.ref_ = ref;
    return holder;
  }
  CFRef(const CFRef& other) : ref_(other.ref_) {
    if (ref_) CFRetain(ref_);
  }
  CFRef(CFRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  CFRef& operator=(CFRef other) noexcept {
    std::swap(ref_, other.ref_);
    return *this;
  }
  ~CFRef() {
    if (ref_) CFRelease(ref_);
  }

  T get() const { return ref_; }
  operator T() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  // Gives the reference to the caller, who now owns it.
  T release() { return std::exchange(ref_, nullptr); }
  void reset(T adopted = nullptr) { CFRef::Adopt(adopted).swap(*this); }
  void swap(CFRef& other) noexcept { std::swap(ref_, other.ref_); }

 private:
  T ref_ = nullptr;
};
