#pragma once
// Test helper: how far the process's resident memory has grown since a starting point,
// sampled while a test waits for work that could grow it without end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace VelmTest {

// VmRSS of /proc/self/status in bytes; -1 when it cannot be read.
inline int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoll(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return -1;
}

// Starts at the resident memory of its construction; each Sample keeps the largest growth.
class ResidentGrowth {
 public:
  ResidentGrowth() : fBase(ResidentBytes()) {}
  // Samples once; true while the largest growth so far is at most bound bytes.
  bool Within(int64_t bound) {
    fLargest = std::max(fLargest, ResidentBytes() - fBase);
    return fLargest <= bound;
  }
  int64_t Largest() const { return fLargest; }
  bool Readable() const { return fBase > 0; }

 private:
  int64_t fBase;
  int64_t fLargest = 0;
};

}  // namespace VelmTest
