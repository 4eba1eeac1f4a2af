#pragma once
// The self-update engine of one product: checks the cloud catalogue for a newer build,
// offers it in a dialog, downloads and verifies the installer, and starts it: at once
// behind a progress dialog (install now, then the application is asked to quit), or in the
// background with the installer started at shutdown (install on exit).
//
// The host keeps the offered version and the last-modified and publication dates between
// runs through the setters and getters; the controller stores nothing itself. Error and
// up-to-date dialogs are shown only for checks the user asked for; errors are always
// logged. GUI thread only. The dialogs and the host lookup run nested event loops, inside
// which the controller may be deleted, shut down or handed a newer offer: after each one it
// goes on only with the package it was working on, if that is still its package.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "UpdateChecker.h"
#include "VelmCore/VelmCoreExport.h"

class UpdatePackage;

class UpdateController : public QObject {
  Q_OBJECT
 public:
  UpdateController(QWidget* parent, bool installNow, QObject* owner = nullptr);
  ~UpdateController() override;

  void startup(CFStringRef productName, CFStringRef edition, CFStringRef installedVersion);
  void run(bool manual);
  void shutdown();
  // Has no effect: the service is chosen with setServer.
  void setFeedServer(CFStringRef server);

  // Each setter retains the new string (null allowed) and releases the old one; the
  // getters return borrowed strings.
  void setDownloadVersion(CFStringRef version);
  CFStringRef downloadVersion() const { return fDownloadVersion.get(); }
  void setLastModifiedDateTime(CFStringRef dateTime);
  CFStringRef lastModifiedDateTime() const { return fLastModifiedDateTime.get(); }
  void setLastPubDate(CFStringRef date);
  CFStringRef lastPubDate() const { return fLastPubDate.get(); }
  void setLanguage(CFStringRef language);
  CFStringRef language() const { return fLanguage.get(); }
  // 99 selects the staging service, anything else production.
  void setServer(int server) { fServer = server; }
  int server() const { return fServer; }

  QWidget* parentWidget() const { return fParentWidget; }
  bool installNow() const { return fInstallNow; }
  UpdateChecker& checker() { return fChecker; }
  // The download in progress or waiting to be installed at shutdown, or null.
  UpdatePackage* package() const { return fPackage; }

  // Texts in the forms of VelmQtDateUtils::kDateTimeFormat (UTC) and kDateFormat; invalid
  // values for empty or malformed texts.
  static QDateTime fromDateTimeString(const QString& text);
  static QDate fromDateString(const QString& text);
  static QString toDateTimeString(const QDateTime& dateTime);

 public slots:
  void onFeedDownloadComplete(UpdateChecker::UpdateState state);
  void onUpdateDownloadComplete();

 private:
  void updateData();
  void showUpdateDialog();
  void showUpgradeDialog();
  void showUpToDateDialogIfManualUpdate();
  void showErrorDialogIfManualUpdate(const QString& message, const QUrl& url);
  void logErrorMessage(const QString& message, int httpStatus, const QUrl& url);
  // Checks the finished package and starts its installer; failures are logged and, for
  // manual runs, shown. Whether the installer was started. The error dialog's loop may
  // delete this controller: callers check that it still exists before going on.
  bool installPackage();
  void releasePackage();
  // Whether package still exists and is the one this controller works on: a nested loop
  // may have released it or put a newer offer's in its place.
  bool isCurrentPackage(const QPointer<UpdatePackage>& package) const;

  bool fInstallNow;
  QPointer<QWidget> fParentWidget;
  bool fManualUpdate = false;
  CFRef<CFStringRef> fDownloadVersion;
  CFRef<CFStringRef> fLastModifiedDateTime;
  CFRef<CFStringRef> fLastPubDate;
  CFRef<CFStringRef> fLanguage;
  int fServer = 0;
  UpdateChecker fChecker;
  UpdatePackage* fPackage = nullptr;
};
