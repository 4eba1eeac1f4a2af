/*
 * Implements the flat C functions by forwarding each one to the AnalyticsController that the
 * handle is. Because the handle type is the controller itself, creating a handle is a plain new
 * and releasing it is a plain delete. Every forwarding call first passes the handle through Valid.
 * A null handle is logged with the caller's line and does nothing, except the privacy query, which
 * then answers 1.
 */
#include "VelmAnalytics.h"

#include "AnalyticsController.h"
#include "VelmCore/VelmErrorStatus.h"

namespace {

// False (logged) for a null handle.
bool Valid(const __VelmAnalytics* analytics, int line) {
  if (analytics != nullptr) return true;
  // The caller's line is logged rather than this one, so the log points at the exported function
  // that got the null handle.
  VelmTrail(kVelmErrBadParameter, __FILE__, line);
  return false;
}

}  // namespace

// The controller has not been started yet; startup is a separate call.
__VelmAnalytics* VelmAnalyticsCreate(void) { return new AnalyticsController(); }

// Deleting null does nothing, which is what makes a null release harmless; for a real handle the
// destructor runs shutdown first.
void VelmAnalyticsRelease(__VelmAnalytics* analytics) { delete analytics; }

void VelmAnalyticsStartup(__VelmAnalytics* analytics, CFStringRef productKey, VelmProductType productType,
                          VelmProductEditionType editionType) {
  // A null path makes startup use the product's own user application-data folder.
  if (Valid(analytics, __LINE__)) analytics->startup(productKey, productType, editionType, nullptr);
}

void VelmAnalyticsStartupUserAppDataPath(__VelmAnalytics* analytics, CFStringRef productKey,
                                         VelmProductType productType, VelmProductEditionType editionType,
                                         CFURLRef userAppDataPath) {
  if (Valid(analytics, __LINE__)) analytics->startup(productKey, productType, editionType, userAppDataPath);
}

void VelmAnalyticsShutdown(__VelmAnalytics* analytics) {
  if (Valid(analytics, __LINE__)) analytics->shutdown();
}

int VelmAnalyticsQueryUserPrivacy(__VelmAnalytics* analytics, QWidget* parent) {
  // 1 means "do not participate", so a null handle is never read as consent.
  return Valid(analytics, __LINE__) ? analytics->queryUserPrivacy(parent) : 1;
}

void VelmAnalyticsTrackFeature(__VelmAnalytics* analytics, CFStringRef code) {
  // Without properties the event carries only what the code itself segments.
  if (Valid(analytics, __LINE__)) analytics->trackFeature(code, nullptr);
}

void VelmAnalyticsTrackFeatureWithProperties(__VelmAnalytics* analytics, CFStringRef code,
                                             CFDictionaryRef properties) {
  if (Valid(analytics, __LINE__)) analytics->trackFeature(code, properties);
}

void VelmAnalyticsTrackFeatureOncePerRun(__VelmAnalytics* analytics, CFStringRef code) {
  if (Valid(analytics, __LINE__)) analytics->trackFeatureOncePerRun(code);
}

void VelmAnalyticsTrackFeatureStart(__VelmAnalytics* analytics, CFStringRef code) {
  if (Valid(analytics, __LINE__)) analytics->trackFeatureStart(code, nullptr);
}

void VelmAnalyticsTrackFeatureStartWithProperties(__VelmAnalytics* analytics, CFStringRef code,
                                                  CFDictionaryRef properties) {
  if (Valid(analytics, __LINE__)) analytics->trackFeatureStart(code, properties);
}

void VelmAnalyticsTrackFeatureStop(__VelmAnalytics* analytics, CFStringRef code) {
  if (Valid(analytics, __LINE__)) analytics->trackFeatureStop(code, nullptr);
}

void VelmAnalyticsTrackFeatureStopWithProperties(__VelmAnalytics* analytics, CFStringRef code,
                                                 CFDictionaryRef properties) {
  if (Valid(analytics, __LINE__)) analytics->trackFeatureStop(code, properties);
}

void VelmAnalyticsTrackFeatureValue(__VelmAnalytics* analytics, CFStringRef code, long value) {
  // The long value is widened to the controller's long long.
  if (Valid(analytics, __LINE__)) analytics->trackFeatureValue(code, value);
}
