// The client-logger family of the flat log interface (declared in VelmLog.h).
#include "Base/CBaseLoggerExternal.h"
#include "VelmLog.h"

CBaseLogger* VelmLoggerCreate(void) { return new CBaseLoggerExternal(); }

int VelmLoggerRetain(CBaseLogger* logger) { return logger->AddRef(); }

int VelmLoggerRelease(CBaseLogger* logger) { return logger->Release(); }

void VelmLoggerSetProcs(CBaseLogger* logger, const VelmLoggerProcs* procs, void* refcon) {
  if (auto* external = dynamic_cast<CBaseLoggerExternal*>(logger)) external->SetProcs(procs, refcon);
}
