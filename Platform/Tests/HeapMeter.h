#pragma once
// Test helper: the heap a piece of work holds, with what works in the build at hand. Under a
// sanitizer (AddressSanitizer, ThreadSanitizer) its allocator's figures and malloc and free
// hooks; otherwise glibc's mallinfo2, which knows what is held but not the peak.
#include <CoreFoundation/PropertyListXMLReader.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
// The sanitizers' allocator interface (its header is not installed with GCC); absent, the
// weak references stay null.
size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*)) __attribute__((weak));
}

namespace VelmTest {

namespace heap_meter_detail {

inline std::atomic<int64_t> gInUse{0};
inline std::atomic<int64_t> gPeak{0};

inline void OnMalloc(const volatile void*, size_t size) {
  const int64_t now = gInUse.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
  int64_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

inline void OnFree(const volatile void* p) {
  if (p != nullptr) gInUse.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

inline bool InstallHooks() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                __sanitizer_get_allocated_size != nullptr &&
                                __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return installed;
}

}  // namespace heap_meter_detail

// Bytes the allocator has handed out and not taken back (blocks of their own included), as
// asked for. The thread sanitizer's figure counts each block at the size of its size class,
// so there the hooks count it, with the sizes asked for, as AddressSanitizer's figure does.
inline int64_t HeapInUse() {
#if defined(__SANITIZE_THREAD__)
  if (heap_meter_detail::InstallHooks()) return heap_meter_detail::gInUse.load();
#endif
  if (__sanitizer_get_current_allocated_bytes != nullptr)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// Whether HeapInUse sees a block being held: false where the allocator gives no figures.
inline bool HeapInUseWorks() {
  const int64_t before = HeapInUse();
  void* volatile block = std::malloc(1 << 20);
  const int64_t during = HeapInUse();
  std::free(block);
  return during - before >= (1 << 20);
}

// The highest the heap grows above where it stands when a HeapPeak is made, until Bytes
// is asked. Only where the sanitizers' hooks exist (Works()); one at a time.
class HeapPeak {
 public:
  HeapPeak() {
    works_ = heap_meter_detail::InstallHooks();
    start_ = heap_meter_detail::gInUse.load();
    heap_meter_detail::gPeak.store(start_);
  }
  static bool Works() { return heap_meter_detail::InstallHooks(); }
  int64_t Bytes() const { return works_ ? heap_meter_detail::gPeak.load() - start_ : 0; }

 private:
  bool works_ = false;
  int64_t start_ = 0;
};

// A property-list memory budget that counts what is taken, up to a ceiling.
class CountingBudget : public cf::PropertyListXMLReader::Budget {
 public:
  explicit CountingBudget(uint64_t ceiling = UINT64_MAX) : ceiling_(ceiling) {}
  bool Take(uint64_t bytes) override {
    if (bytes > ceiling_ - taken_) return false;
    taken_ += bytes;
    return true;
  }
  uint64_t taken_ = 0;

 private:
  uint64_t ceiling_;
};

}  // namespace VelmTest
