#pragma once
// Test helpers of the core's test probe (Base/TestProbe.h): a probe set while a scope lives,
// and allocation failures made at a step.
#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include "Base/TestProbe.h"

namespace TestProbeSupport {

// The probe is set while this lives, and none afterwards.
struct ProbeSet {
  explicit ProbeSet(TestProbe::Probe probe) { TestProbe::Set(probe); }
  ~ProbeSet() { TestProbe::Set(nullptr); }
  ProbeSet(const ProbeSet&) = delete;
  ProbeSet& operator=(const ProbeSet&) = delete;
};

// The UTF-8 text of a step's name; empty for none.
inline std::string NameText(CFStringRef name) {
  char text[256] = {};
  if (name != nullptr) CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8);
  return text;
}

namespace detail {
inline std::atomic<int> gFailStep{-1};
inline std::atomic<int> gFailures{0};
inline char gFailName[256];

inline void FailAt(TestProbe::Step step, CFStringRef name) {
  if (static_cast<int>(step) != gFailStep.load()) return;
  if (gFailName[0] != '\0' && NameText(name) != gFailName) return;
  if (gFailures.fetch_sub(1) <= 0) return;
  throw std::bad_alloc();
}
}  // namespace detail

// Makes the next count allocations at the step fail while it lives: for what the name names
// (a request's path, a listener's connection identifier) or, with an empty name, for any.
struct FailingStep {
  FailingStep(TestProbe::Step step, const std::string& name, int count = 1) {
    std::snprintf(detail::gFailName, sizeof detail::gFailName, "%s", name.c_str());
    detail::gFailures = count;
    detail::gFailStep = static_cast<int>(step);
    TestProbe::Set(&detail::FailAt);
  }
  ~FailingStep() {
    TestProbe::Set(nullptr);
    detail::gFailStep = -1;
  }
  FailingStep(const FailingStep&) = delete;
  FailingStep& operator=(const FailingStep&) = delete;
  // How many of the failures asked for have not happened yet.
  static int Left() { return std::max(0, detail::gFailures.load()); }
};

}  // namespace TestProbeSupport
