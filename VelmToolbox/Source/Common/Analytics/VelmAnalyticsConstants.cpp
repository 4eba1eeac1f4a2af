// The exported feature-code constants of usage analytics.
#include "VelmAnalyticsConstants.h"

// Constant strings are immortal; null rows stay null.
#define VELM_ANALYTICS_CODE(name, text) const CFStringRef kVelmAnalytics##name = CFSTR(text);
#define VELM_ANALYTICS_NO_CODE(name) const CFStringRef kVelmAnalytics##name = nullptr;
#include "VelmAnalyticsConstantsList.h"
#undef VELM_ANALYTICS_CODE
#undef VELM_ANALYTICS_NO_CODE
