#pragma once
// The graphics environment of the VelmUtils family: the card's chipset name and its
// video memory, found once per process on the first call of the first two functions.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"

VELM_EXTERN_C_BEGIN

// A new copy of the chipset name, or null when none was found.
VELM_EXPORT CFStringRef VelmUtilsGetVideoCardCopy(void);
// Video memory in MiB, never less than 1024.
VELM_EXPORT UInt32 VelmUtilsGetVRAMAvaliableInMB(void);
// Video memory in MiB as found; 0 until one of the two functions above has run.
VELM_EXPORT UInt32 VelmUtilsGetVRAMDedicatedVideoMemoryInMB(void);
// Always 0.
VELM_EXPORT UInt32 VelmUtilsGetVRAMDedicatedSystemMemoryInMB(void);
VELM_EXPORT UInt32 VelmUtilsGetVRAMSharedSystemMemoryInMB(void);

VELM_EXTERN_C_END
