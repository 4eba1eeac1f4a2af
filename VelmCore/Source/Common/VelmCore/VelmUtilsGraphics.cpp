/*
 * Forwards the card-name, available-memory and dedicated-video-memory queries to the shared
 * CBaseGraphicsEnvironment; the two system-memory queries always answer 0.
 */
#include "VelmUtilsGraphics.h"

#include "Base/CBaseGraphicsEnvironment.h"

CFStringRef VelmUtilsGetVideoCardCopy(void) { return CBaseGraphicsEnvironment::Shared().CopyVideoCard(); }

UInt32 VelmUtilsGetVRAMAvaliableInMB(void) { return CBaseGraphicsEnvironment::Shared().AvailableMB(); }

UInt32 VelmUtilsGetVRAMDedicatedVideoMemoryInMB(void) { return CBaseGraphicsEnvironment::Shared().DedicatedMB(); }

UInt32 VelmUtilsGetVRAMDedicatedSystemMemoryInMB(void) { return 0; }

UInt32 VelmUtilsGetVRAMSharedSystemMemoryInMB(void) { return 0; }
