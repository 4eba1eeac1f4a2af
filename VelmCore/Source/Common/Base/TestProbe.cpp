/*
 * Keeps the test's probe in one atomic pointer, so Set and At may race between threads.
 */
#include "TestProbe.h"

#include <atomic>

namespace TestProbe {

namespace {
std::atomic<Probe> gProbe{nullptr};
}  // namespace

void Set(Probe probe) { gProbe.store(probe); }

void At(Step step, CFStringRef name) {
  if (Probe probe = gProbe.load()) probe(step, name);
}

}  // namespace TestProbe
