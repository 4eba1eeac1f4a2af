#pragma once
// Test helpers: the process's peak resident size, and a reset of it, so that a test can
// bound what one call takes at its height.
//
//     ASSERT_TRUE(VelmTest::ResetPeak());
//     const long before = VelmTest::PeakKiB();
//     ... the call ...
//     EXPECT_LT(VelmTest::PeakKiB() - before, 64 * 1024);
#include <cstdio>
#include <cstdlib>
#include <string>

namespace VelmTest {

// The process's peak resident size in KiB since the last ResetPeak; -1 when unknown.
inline long PeakKiB() {
  FILE* file = std::fopen("/proc/self/status", "re");
  if (file == nullptr) return -1;
  long peak = -1;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr)
    if (std::string(line).rfind("VmHWM:", 0) == 0) peak = std::strtol(line + 6, nullptr, 10);
  std::fclose(file);
  return peak;
}

// Sets the peak resident size back to the current one: true when done.
inline bool ResetPeak() {
  FILE* file = std::fopen("/proc/self/clear_refs", "we");
  if (file == nullptr) return false;
  const bool written = std::fputs("5", file) >= 0;
  return std::fclose(file) == 0 && written;
}

}  // namespace VelmTest
