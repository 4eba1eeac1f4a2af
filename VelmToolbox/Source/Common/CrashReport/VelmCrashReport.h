/*
 * The extern "C" block gives these declarations unmangled names, so code that is not C++ can link
 * to them. Each function is a one-line forward defined in VelmCrashReport.cpp. The product type
 * and edition arguments use the typedefs from BundleIdentifierKey.h, so callers pass the same
 * numbers the identifier tables are keyed by.
 */
#pragma once
// Flat interface of crash reporting, over the process-wide CrashReportController.
#include <CoreFoundation/CoreFoundation.h>

#include "Identifiers/BundleIdentifierKey.h"
#include "VelmCore/VelmCoreExport.h"

extern "C" {
VELM_EXPORT void VelmCrashReportStartup(CFStringRef userId, CFStringRef productKey, VelmProductType productType,
                                        VelmProductEditionType editionType, bool autoSend);
// Same as VelmCrashReportStartup, plus a CFURLRef handed unchanged to the controller.
VELM_EXPORT void VelmCrashReportStartupWithUserAppDataPath(CFStringRef userId, CFStringRef productKey,
                                                           VelmProductType productType,
                                                           VelmProductEditionType editionType, bool autoSend,
                                                           CFURLRef userAppDataPath);
VELM_EXPORT void VelmCrashReportShutdown(void);
VELM_EXPORT void VelmCrashReportAbort(void);
VELM_EXPORT bool VelmCrashReportDidSendCrashReport(void);
VELM_EXPORT void VelmCrashReportSetUserName(CFStringRef name);
VELM_EXPORT void VelmCrashReportSetUserEmail(CFStringRef email);
VELM_EXPORT void VelmCrashReportTestCrash(void);
VELM_EXPORT bool VelmCrashReportTestUI(void);
}
