/*
 * Holds one process-wide analytics handle, made on first use, and asks the user for consent
 * through the handle's dialog when the stored privacy state is the ask value. It stores that
 * answer at once and starts the service only when the state is then the participate value.
 */
#include "AMAnalytics.h"

#include <QMutex>
#include <QMutexLocker>

#include "AMSettings.h"
#include "CrashReport/VelmCrashReport.h"
#include "VelmCore/VelmProduct.h"

namespace {
constexpr int kAnalyticsParticipate = 0;
constexpr int kAsk = 2;
}  // namespace

AMAnalytics* AMAnalytics::sharedInstance() {
  static QMutex mutex;
  static AMAnalytics* instance = nullptr;  // lives until the process ends
  QMutexLocker lock(&mutex);
  if (!instance) instance = new AMAnalytics();
  return instance;
}

AMAnalytics::AMAnalytics() : fAnalytics(VelmAnalyticsCreate()) {}

AMAnalytics::~AMAnalytics() { VelmAnalyticsRelease(fAnalytics); }

int AMAnalytics::initialize(QWidget* parent) {
  fParent = parent;
  AMSettings* settings = AMSettings::sharedInstance();
  if (!settings) return 0;
  if (settings->analyticsPrivacyState() == kAsk) queryUserPrivacyAndUpdateSetting();
  // The state is read again after the dialog, so consent given just now starts the service in this
  // same call. fStarted keeps a second call from starting it twice.
  if (settings->analyticsPrivacyState() != kAnalyticsParticipate || fStarted) return 0;

  VelmAnalyticsStartup(fAnalytics, kVelmProductAppManager, 0, 1);
  fStarted = true;
  if (VelmCrashReportDidSendCrashReport()) {
    VelmAnalyticsTrackFeature(fAnalytics, kVelmAnalyticsCrashReportDidSendCrashReport);
  }
  return 0;
}

void AMAnalytics::queryUserPrivacyAndUpdateSetting() {
  const int answer = VelmAnalyticsQueryUserPrivacy(fAnalytics, fParent);
  if (AMSettings* settings = AMSettings::sharedInstance()) {
    settings->setAnalyticsPrivacyState(answer);
    settings->writeSettings();  // a choice of the user survives a kill
  }
}

void AMAnalytics::trackFeature(CFStringRef code) {
  if (fAnalytics) VelmAnalyticsTrackFeature(fAnalytics, code);
}
