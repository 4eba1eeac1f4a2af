#pragma once
// A reference-counted receiver of finished log lines. The log manager calls it on the
// logging thread while it holds its mutex, so a logger needs no locking of its own.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/CBaseCore.h"

class VELM_EXPORT CBaseLogger : public CBaseCore {
 public:
  // Writes one finished line.
  virtual void Log(CFStringRef line) = 0;
  // 0 when the logger is ready; any other value keeps it from being installed.
  virtual int Startup() = 0;
  virtual void Shutdown() = 0;
};
