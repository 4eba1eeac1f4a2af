/*
 * Forwards each logger call, with the kept refcon, to the client's callback; a callback left unset
 * is skipped.
 */
#include "CBaseLoggerExternal.h"

void CBaseLoggerExternal::Log(CFStringRef line) {
  if (fProcs.log) fProcs.log(fRefcon, line);
}

int CBaseLoggerExternal::Startup() {
  if (fProcs.startup) fProcs.startup(fRefcon);
  // Start-up cannot fail: 0 lets the manager install this logger whatever the callback did.
  return 0;
}

void CBaseLoggerExternal::Shutdown() {
  if (fProcs.shutdown) fProcs.shutdown(fRefcon);
}

void CBaseLoggerExternal::SetProcs(const VelmLoggerProcs* procs, void* refcon) {
  fProcs = procs ? *procs : VelmLoggerProcs{};
  fRefcon = refcon;
}
