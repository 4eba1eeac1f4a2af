#pragma once
// The exported feature-code constants of usage analytics, kVelmAnalytics<Feature>: constant
// CoreFoundation strings made when the library loads, or null for features that have no
// code on this platform. The rows are listed in VelmAnalyticsConstantsList.h.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/VelmCoreExport.h"

VELM_EXTERN_C_BEGIN
#define VELM_ANALYTICS_CODE(name, text) VELM_EXPORT extern const CFStringRef kVelmAnalytics##name;
#define VELM_ANALYTICS_NO_CODE(name) VELM_EXPORT extern const CFStringRef kVelmAnalytics##name;
#include "VelmAnalyticsConstantsList.h"
#undef VELM_ANALYTICS_CODE
#undef VELM_ANALYTICS_NO_CODE
VELM_EXTERN_C_END
