#pragma once
// Usage analytics over the crash-report and analytics client: resolves the product's service
// secret, starts the client's analytics service and sends a "System" event, and records
// feature codes, once-per-run features and timed features as events with text properties.
//
// Feature codes: a code without a dot is the event name; "Event.Key.Value" (two or more
// dots) is the event "Event" with the property Key = Value (later dots stay in the value);
// a code with exactly one dot, or with two dots the second of which ends it, is invalid.
//
// GUI thread only; no lock is taken.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <QElapsedTimer>
#include <QString>

#include <map>

#include "Identifiers/BundleIdentifierKey.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmString.h"

class QWidget;

class AnalyticsController {
 public:
  AnalyticsController();
  // Runs shutdown first.
  virtual ~AnalyticsController();
  AnalyticsController(const AnalyticsController&) = delete;
  AnalyticsController& operator=(const AnalyticsController&) = delete;

  // userAppDataPath null: the product's own user application-data folder.
  void startup(CFStringRef productKey, VelmProductType productType, VelmProductEditionType editionType,
               CFURLRef userAppDataPath);
  // Ends running timed features as interrupted and forgets the counts; the client runs on.
  void shutdown();
  void startService();

  // Sends the event with the properties (may be null) to the client.
  void recordEvent(CFStringRef name, CFDictionaryRef properties);
  // The event with {key: value as a decimal number}.
  void recordEventValue(CFStringRef name, CFStringRef key, long long value);
  void trackSystemInfo();
  // The consent dialog: 0 participate, 1 do not.
  int queryUserPrivacy(QWidget* parent);

  void trackFeature(CFStringRef code, CFDictionaryRef properties);
  void trackFeatureOncePerRun(CFStringRef code);
  void trackFeatureStart(CFStringRef code, CFDictionaryRef properties);
  void trackFeatureStop(CFStringRef code, CFDictionaryRef properties);
  void trackFeatureValue(CFStringRef code, long long value);
  // Record "<code>Start" / "<code>End" with the properties.
  void startEvent(CFStringRef code, CFDictionaryRef properties);
  void endEvent(CFStringRef code, CFDictionaryRef properties);

  // 0, or 1005 (logged as a warning) for an invalid code; 1005 for null.
  int validateFeatureCode(CFStringRef code) const;
  // Two or more dots.
  static bool hasSegmentation(CFStringRef code);
  // The text before the first dot (a new string), or null.
  static CFStringRef eventFromFeatureCodeCreateCopy(CFStringRef code);
  // A mutable copy of properties (or a new dictionary) with the code's key and value set;
  // null when the code has no segmentation or a piece cannot be made.
  static CFMutableDictionaryRef segmentationFromFeatureCodeCreate(CFStringRef code, CFDictionaryRef properties);

  void setProductKey(CFStringRef key);
  void setUserAppDataPath(CFURLRef url);
  CFStringRef productKey() const { return productKey_.get(); }
  CFURLRef userAppDataPath() const { return userAppDataPath_.get(); }
  const QString& appSecret() const { return appSecret_; }
  // How often a once-per-run code was asked for (0 when never).
  int oncePerRunCount(CFStringRef code) const;
  bool isTimedFeatureRunning(CFStringRef code) const;

  // "<bytes / 2^30 rounded half up>GB".
  static QString memoryText(unsigned long long bytes);

 private:
  void recordEnd(const VelmString& code, CFDictionaryRef properties, qint64 elapsedMs, const char* interrupted);

  CFRef<CFStringRef> productKey_;
  VelmProductType productType_ = 0;
  VelmProductEditionType editionType_ = 0;
  CFRef<CFURLRef> userAppDataPath_;
  QString appSecret_;
  std::map<VelmString, int> oncePerRunCounts_;
  std::map<VelmString, QElapsedTimer> runningTimedFeatures_;
};
