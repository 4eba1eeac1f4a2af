#pragma once
// Unique identifiers, dates, the operating-system version, atomic counters, the
// message box and the file browser.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"

// Shows a modal message box with one button and returns when it is dismissed. The core
// has no user interface: an upper layer installs this hook.
typedef void (*VelmUtilsMessageBoxHook)(CFStringRef title, CFStringRef text);

VELM_EXTERN_C_BEGIN

// A new string of a fresh UUID in the 36-character upper-case form.
VELM_EXPORT CFStringRef VelmUtilsCreateUniqueIDString(void);

// A new date that many seconds after 1970-01-01 00:00 UTC.
VELM_EXPORT CFDateRef VelmUtilsCreateDateFromUnixTime(double seconds);
// A new string "Tue, 5 MAR 2024 9:7:3 GMT" for the date, or for now when date is null.
VELM_EXPORT CFStringRef VelmUtilsCreateRFC822Date(CFDateRef date);

// The running system's version with the dots of "major.minor.patch" removed, read as
// hexadecimal digits (10.15.7 gives 0x10157). Here the kernel release is read. Computed
// once. Not monotonic across major versions: do not branch on it.
VELM_EXPORT SInt32 VelmUtilsGetOSVersion(void);

// The new value after an atomic add of +1 / -1. 0 for null.
VELM_EXPORT SInt32 VelmUtilsAtomicIncrement32(SInt32* value);
VELM_EXPORT SInt32 VelmUtilsAtomicDecrement32(SInt32* value);

// Installs the message-box hook (null removes it) and returns the previous one.
VELM_EXPORT VelmUtilsMessageBoxHook VelmUtilsSetMessageBoxHook(VelmUtilsMessageBoxHook hook);
// The title and the formatted text (CoreFoundation formatting) go to the installed hook
// on the calling thread; without a hook they are written to the log.
VELM_EXPORT void VelmUtilsMessageBoxOK(CFStringRef title, CFStringRef format, ...);

// Opens the folder of a file URL (the folder itself, or the folder holding a file) in
// the desktop's file browser. 1005 for a null, non-file or missing location, 1003 when
// the browser cannot be started, 0xFFFFFFFF when the path cannot be converted.
VELM_EXPORT VelmErrorStatus VelmUtilsLaunchFileBrowserAtLocation(CFURLRef url);

VELM_EXTERN_C_END
