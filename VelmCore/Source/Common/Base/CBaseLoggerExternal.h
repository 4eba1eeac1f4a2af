#pragma once
// A logger that forwards each line to a client's callbacks.
#include "CBaseLogger.h"
#include "VelmCore/VelmLog.h"

class CBaseLoggerExternal : public CBaseLogger {
 public:
  void Log(CFStringRef line) override;
  // Calls the start-up callback when set; always 0.
  int Startup() override;
  void Shutdown() override;

  // Copies the three callbacks (a null record clears them) and keeps refcon.
  void SetProcs(const VelmLoggerProcs* procs, void* refcon);

 private:
  VelmLoggerProcs fProcs{};
  void* fRefcon = nullptr;
};
