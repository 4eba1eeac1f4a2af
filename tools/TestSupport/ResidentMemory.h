#pragma once
// Test helpers: how far the process's resident memory has grown since a starting point,
// sampled while a test waits for work that could grow it without end; and its peak, which
// the kernel keeps, reset before one call whose height a test bounds:
//
//     ASSERT_TRUE(VelmTest::ResetPeak());
//     const long before = VelmTest::PeakKiB();
//     ... the call ...
//     if (VelmTest::ResidentGrowthChecked()) {
//       EXPECT_LT(VelmTest::PeakKiB() - before, 64 * 1024);
//     }
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace VelmTest {

// Under the thread sanitizer every byte touched also has its shadow resident, several times
// its size: growth of resident memory says nothing about the program there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kResidentGrowthIsMeasured = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kResidentGrowthIsMeasured = false;
#else
constexpr bool kResidentGrowthIsMeasured = true;
#endif
#else
constexpr bool kResidentGrowthIsMeasured = true;
#endif

// Says once per process, where the growth is not measured, that a check was left out.
inline void NoteResidentGrowthUnmeasured() {
  static const bool said = [] {
    std::printf("[   NOTE   ] resident growth not checked: the thread sanitizer's shadow counts in it\n");
    return true;
  }();
  (void)said;
}

// Whether a check of resident growth (or of the peak) is made in this build; says once
// when it is not:
//
//     if (VelmTest::ResidentGrowthChecked()) {
//       EXPECT_LT(VelmTest::PeakKiB() - before, 64 * 1024);
//     }
inline bool ResidentGrowthChecked() {
  if (!kResidentGrowthIsMeasured) NoteResidentGrowthUnmeasured();
  return kResidentGrowthIsMeasured;
}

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
  // Samples once; true while the largest growth so far is at most bound bytes (always true
  // where the growth is not measured).
  bool Within(int64_t bound) {
    if (!kResidentGrowthIsMeasured) {
      NoteResidentGrowthUnmeasured();
      return true;
    }
    fLargest = std::max(fLargest, ResidentBytes() - fBase);
    return fLargest <= bound;
  }
  int64_t Largest() const { return fLargest; }
  bool Readable() const { return fBase > 0; }

 private:
  int64_t fBase;
  int64_t fLargest = 0;
};

// The peak resident size (VmHWM) in KiB since the last ResetPeak; -1 when unknown.
inline long PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Sets the peak resident size back to the current one: true when done.
inline bool ResetPeak() {
  FILE* file = std::fopen("/proc/self/clear_refs", "we");
  if (file == nullptr) return false;
  const bool written = std::fputs("5", file) >= 0;
  return std::fclose(file) == 0 && written;
}

}  // namespace VelmTest
