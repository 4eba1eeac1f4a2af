#pragma once
// Settings of crash reporting and analytics, in the user's native settings store
// (organisation "velm.com", application "VelmToolbox"):
//   "CrashReport/ServerURL": base URL of the report and event service (http or https);
//     empty (the default) sends nothing.
//   "CrashReport/<product key>/AppSecret": the product's service secret; the identifier
//     table's value when unset.
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class CrashReportSettings {
 public:
  static QString serverUrl();
  static void setServerUrl(const QString& url);
  // tableSecret when no setting overrides it.
  static QString appSecret(const QString& productKey, const QString& tableSecret);
  static void setAppSecret(const QString& productKey, const QString& secret);
};
