#pragma once
// The application's holder of the usage-analytics handle: asks for consent when the stored
// state says "ask" (an absent state asks too) and starts the service only with consent.
// One instance for the process, made on first use under a static mutex; GUI thread only.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/CBaseCore.h"
#include "Analytics/VelmAnalytics.h"

class QWidget;

class AMAnalytics : public CBaseCore {
 public:
  static AMAnalytics* sharedInstance();

  // Keeps the parent for the consent dialog, asks when the state is "ask", and starts the
  // service when the state is then "participate". 0.
  int initialize(QWidget* parent);
  // The consent dialog; the answer is stored and synced at once.
  void queryUserPrivacyAndUpdateSetting();
  void trackFeature(CFStringRef code);
  // Whether the service was started in this run.
  bool started() const { return fStarted; }

 protected:
  ~AMAnalytics() override;

 private:
  AMAnalytics();

  __VelmAnalytics* fAnalytics = nullptr;
  QWidget* fParent = nullptr;  // not owned
  bool fStarted = false;
};
