#pragma once
// A scratch array of the blitters: 64-byte aligned, owned, grown on demand and never
// shrunk. Failing allocations are reported to the caller, never thrown.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

template <class T>
class BlitBuffer {
 public:
  BlitBuffer() = default;
  BlitBuffer(const BlitBuffer&) = delete;
  BlitBuffer& operator=(const BlitBuffer&) = delete;
  ~BlitBuffer() { free(fData); }

  T* data() const { return fData; }
  size_t capacity() const { return fCapacity; }

  // Makes room for count elements; the contents are not kept when it grows. False when
  // the memory cannot be had (the buffer is then empty).
  bool reserve(size_t count) {
    if (count <= fCapacity && fData) return true;
    reset();
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, sizeof(T), &bytes)) return false;
    void* block = nullptr;
    if (posix_memalign(&block, kAlignment, bytes ? bytes : kAlignment) != 0) return false;
    fData = static_cast<T*>(block);
    fCapacity = count;
    return true;
  }

  // Exactly count zero-filled elements.
  bool allocateZeroed(size_t count) {
    reset();
    if (!reserve(count)) return false;
    memset(static_cast<void*>(fData), 0, count * sizeof(T));
    return true;
  }

  void reset() {
    free(fData);
    fData = nullptr;
    fCapacity = 0;
  }

 private:
  static constexpr size_t kAlignment = 64;
  T* fData = nullptr;
  size_t fCapacity = 0;
};
