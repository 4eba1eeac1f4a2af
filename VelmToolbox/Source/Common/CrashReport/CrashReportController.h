#pragma once
// Connects the application to the crash-report client: resolves the product's service
// secret and bundle identifier, starts the crash service once the application has finished
// launching, asks the user about each pending report, and attaches the product's log and a
// text of user and system information to every report.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <QByteArray>
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "Identifiers/BundleIdentifierKey.h"
#include "VelmCore/VelmCoreExport.h"

class CrashReportEventFilter;
class CrashManagerDelegate;

class CrashReportController {
 public:
  // Made on first use (thread-safe), destroyed at process exit.
  static CrashReportController& instance();
  virtual ~CrashReportController();

  void startup(const QString& userId, CFStringRef productKey, VelmProductType productType,
               VelmProductEditionType editionType, bool autoSend, CFURLRef userAppDataPath);
  void shutdown();
  // Starts the client's crash service (after the launch-finished event).
  void startService();
  // Runs the confirmation dialog; the send decision.
  bool queryUserForAdditionalCrashReportInformation();
  // The confirmation handler the client calls with the pending reports.
  bool confirmPendingReports();

  bool didSendCrashReport() const { return didSendCrashReport_; }
  CFStringRef productKey() const { return productKey_.get(); }
  void setProductKey(CFStringRef key);
  void setUserAppDataPath(CFURLRef url);
  QString createFilePathWithoutExtension(const QDateTime& time) const;
  QByteArray logFileData() const;
  QByteArray userInfoData() const;
  void abort() {}
  void testCrash();
  bool testUI();

  void setMainWindow(QMainWindow* window) { mainWindow_ = window; }
  void setUserName(const QString& name) { userName_ = name; }
  void setUserEmail(const QString& email) { userEmail_ = email; }
  const QString& userId() const { return userId_; }
  const QString& userName() const { return userName_; }
  const QString& userEmail() const { return userEmail_; }
  const QString& description() const { return description_; }
  const QString& appSecret() const { return appSecret_; }
  const QString& bundleIdentifier() const { return bundleIdentifier_; }
  bool autoSend() const { return autoSend_; }
  bool hasEventFilter() const { return eventFilter_ != nullptr; }
  // Folder of pending crash reports: "CrashReports" in the application-data folder.
  QString reportsFolder() const;

 private:
  CrashReportController();
  QString productName() const;

  QString userId_;
  CFRef<CFStringRef> productKey_;
  VelmProductType productType_ = 0;
  VelmProductEditionType editionType_ = 0;
  bool autoSend_ = false;
  bool didSendCrashReport_ = false;
  QString appSecret_;
  QString bundleIdentifier_;
  CFRef<CFURLRef> userAppDataPath_;
  QString userName_;
  QString userEmail_;
  QString description_;
  CrashReportEventFilter* eventFilter_ = nullptr;
  QPointer<QMainWindow> mainWindow_;  // null once the window has gone
  CrashManagerDelegate* delegate_ = nullptr;
};
