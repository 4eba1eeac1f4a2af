#pragma once
// Linear image information: a version and an opaque block of proxy data (one reference),
// stored and copied, never read by the engine.
//
// Threads: no lock; a record is filled by one thread before it is shared.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "CBaseCore.h"
#include "VelmErrorStatus.h"

class LinearImageInfo : public CBaseCore {
 public:
  static constexpr int32_t kCurrentVersion = 3;

  LinearImageInfo() = default;
  ~LinearImageInfo() override;

  // Retains the new data, releases the old.
  void setProxyData(CFDataRef data);
  // out receives a new record (one reference) with this version and the same data or a copy.
  VelmErrorStatus createCopy(LinearImageInfo*& out, bool shareData) const;

  // ---- fields, in order ----
  int32_t version = kCurrentVersion;
  CFRef<CFDataRef> proxyData;
};

typedef LinearImageInfo __VelmLinearImageInfo;
