#pragma once
// Helpers of the store tests: records of each store by source type, patterns, whole
// reads, and threads that must finish.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Image/CImageRecFile.h"
#include "Image/CImageRecMemMap.h"
#include "Image/CImageRecMemory.h"
#include "Image/CImageRecSolidFill.h"

namespace VelmStoreTest {

using Image = CoreRef<CImageRec>;

inline Image MakeStore(VelmImageDataSourceType kind, _VelmRect rect, int depth, int planes,
                       VelmColorSpaceType space = kVelmColorSpaceRGB, int alpha = 0) {
  CImageRec* out = nullptr;
  switch (kind) {
    case kVelmImageDataSourceMemory: CImageRecMemory::Create(rect, depth, planes, space, alpha, true, out); break;
    case kVelmImageDataSourceMemMap: CImageRecMemMap::Create(rect, depth, planes, space, alpha, true, out); break;
    case kVelmImageDataSourceFile: CImageRecFile::Create(rect, depth, planes, space, alpha, true, out); break;
    case kVelmImageDataSourceSolidFill: CImageRecSolidFill::Create(rect, depth, planes, space, alpha, true, out); break;
    default: break;
  }
  return Image::Adopt(out);
}

inline const char* StoreName(VelmImageDataSourceType kind) {
  switch (kind) {
    case kVelmImageDataSourceMemory: return "Memory";
    case kVelmImageDataSourceMemMap: return "MemMap";
    case kVelmImageDataSourceFile: return "Tiled";
    default: return "Other";
  }
}

// Bytes that differ along rows and columns and between neighbouring samples.
inline std::vector<uint8_t> Pattern(size_t n, unsigned seed = 1) {
  std::vector<uint8_t> bytes(n);
  uint32_t state = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

// All planes of the whole image, packed.
inline std::vector<uint8_t> ReadAll(CImageRec* image, VelmErrorStatus* status = nullptr) {
  std::vector<uint8_t> bytes(static_cast<size_t>(image->rowBytes * image->bounds.height));
  const VelmErrorStatus err = image->Read(image->bounds, 0, -1, bytes.data(), -1, kVelmImageIONone);
  if (status) *status = err;
  return bytes;
}

inline VelmErrorStatus WriteAll(CImageRec* image, const std::vector<uint8_t>& bytes) {
  return image->Write(image->bounds, 0, -1, bytes.data(), -1, kVelmImageIONone);
}

// Runs each job on a thread of its own and waits for them all. Jobs still running after
// the deadline are stuck (a deadlock): the test cannot go on beside them, so the process
// says so and exits with a failure instead of hanging.
inline void FinishOrExit(const std::vector<std::function<void()>>& jobs, std::chrono::seconds deadline,
                         const char* what) {
  std::mutex mutex;
  std::condition_variable finished;
  size_t done = 0;
  std::vector<std::thread> threads;
  for (const std::function<void()>& job : jobs) {
    threads.emplace_back([&, job] {
      job();
      const std::lock_guard<std::mutex> lock(mutex);
      ++done;
      finished.notify_all();
    });
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, deadline, [&] { return done == jobs.size(); })) {
      fprintf(stderr, "%s: %zu of %zu threads still running after %lld s: deadlock\n", what, jobs.size() - done,
              jobs.size(), static_cast<long long>(deadline.count()));
      fflush(stderr);
      std::_Exit(EXIT_FAILURE);
    }
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace VelmStoreTest
