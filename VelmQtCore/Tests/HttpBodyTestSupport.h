#pragma once
// Test support for reply body reservations.
#include "VelmHttpBody.h"

// Sets the reply body reservation's options for its lifetime.
class ScopedBodyOptions {
 public:
  explicit ScopedBodyOptions(const VelmHttpBody::Options& options) : fOld(VelmHttpBody::TestOptions()) {
    VelmHttpBody::TestOptions() = options;
  }
  ~ScopedBodyOptions() { VelmHttpBody::TestOptions() = fOld; }
  ScopedBodyOptions(const ScopedBodyOptions&) = delete;
  ScopedBodyOptions& operator=(const ScopedBodyOptions&) = delete;

 private:
  VelmHttpBody::Options fOld;
};
