#pragma once
// Flat interface of usage analytics. A handle is an AnalyticsController made by
// VelmAnalyticsCreate and deleted by VelmAnalyticsRelease. Codes and property dictionaries
// (CFString keys and values) stay the caller's. A null handle is logged (1005) and ignored.
#include <CoreFoundation/CoreFoundation.h>

#include "Identifiers/BundleIdentifierKey.h"
#include "VelmAnalyticsConstants.h"
#include "VelmCore/VelmCoreExport.h"

class AnalyticsController;
class QWidget;
typedef AnalyticsController __VelmAnalytics;

extern "C" {
VELM_EXPORT __VelmAnalytics* VelmAnalyticsCreate(void);
// Shuts the handle down and deletes it; null is ignored.
VELM_EXPORT void VelmAnalyticsRelease(__VelmAnalytics* analytics);
VELM_EXPORT void VelmAnalyticsStartup(__VelmAnalytics* analytics, CFStringRef productKey, VelmProductType productType,
                                      VelmProductEditionType editionType);
VELM_EXPORT void VelmAnalyticsStartupUserAppDataPath(__VelmAnalytics* analytics, CFStringRef productKey,
                                                     VelmProductType productType, VelmProductEditionType editionType,
                                                     CFURLRef userAppDataPath);
VELM_EXPORT void VelmAnalyticsShutdown(__VelmAnalytics* analytics);
// The consent dialog over parent: 0 participate, 1 do not (also for a null handle).
VELM_EXPORT int VelmAnalyticsQueryUserPrivacy(__VelmAnalytics* analytics, QWidget* parent);
VELM_EXPORT void VelmAnalyticsTrackFeature(__VelmAnalytics* analytics, CFStringRef code);
VELM_EXPORT void VelmAnalyticsTrackFeatureWithProperties(__VelmAnalytics* analytics, CFStringRef code,
                                                         CFDictionaryRef properties);
VELM_EXPORT void VelmAnalyticsTrackFeatureOncePerRun(__VelmAnalytics* analytics, CFStringRef code);
VELM_EXPORT void VelmAnalyticsTrackFeatureStart(__VelmAnalytics* analytics, CFStringRef code);
VELM_EXPORT void VelmAnalyticsTrackFeatureStartWithProperties(__VelmAnalytics* analytics, CFStringRef code,
                                                              CFDictionaryRef properties);
VELM_EXPORT void VelmAnalyticsTrackFeatureStop(__VelmAnalytics* analytics, CFStringRef code);
VELM_EXPORT void VelmAnalyticsTrackFeatureStopWithProperties(__VelmAnalytics* analytics, CFStringRef code,
                                                             CFDictionaryRef properties);
VELM_EXPORT void VelmAnalyticsTrackFeatureValue(__VelmAnalytics* analytics, CFStringRef code, long value);
}
