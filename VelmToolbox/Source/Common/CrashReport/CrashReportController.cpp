/*
 * Ties the application to the process-wide crash client. startup records the product and resolves
 * its secret and bundle identifier; the installed event filter then calls startService once
 * launching has finished. The client's confirmation handler runs the dialog, records the user's
 * name, e-mail and description, and the delegate reads the log and the information text built
 * here. shutdown clears the product state and removes the filter.
 */
#include "CrashReportController.h"

#include <stdio.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QSettings>
#include <QSysInfo>

#include "Identifiers/BundleIdentifierMap.h"
#include <CoreFoundation/CFRef.h>
#include "CrashClient/CrashClient.h"
#include "CrashClientSetup.h"
#include "CrashManagerDelegate.h"
#include "CrashReportDialog.h"
#include "CrashReportEventFilter.h"
#include "KestoMainWindow.h"
#include "KestoModalDialog.h"
#include "VelmCrashUserInfoEvent.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"
#include "VelmQtWholeSettings.h"

namespace {

QString FromCF(CFStringRef text) { return VelmQtStringUtils::createQStringFromCFStringRef(text); }

// The territory part of a locale name: the last n characters, n being the position of the
// first underscore; the whole name when it has none.
QString CountryCode(const QString& localeName) {
  const qsizetype underscore = localeName.indexOf('_');
  return underscore < 0 ? localeName : localeName.right(underscore);
}

}  // namespace

CrashReportController& CrashReportController::instance() {
  // A function-local static is made on first call and destroyed at process exit.
  static CrashReportController controller;
  return controller;
}

CrashReportController::CrashReportController() = default;

CrashReportController::~CrashReportController() {
  delete eventFilter_;
  // The client may still hold the delegate; it is process-wide and stays with it.
}

void CrashReportController::setProductKey(CFStringRef key) { productKey_ = CFRef<CFStringRef>(key); }

void CrashReportController::setUserAppDataPath(CFURLRef url) { userAppDataPath_ = CFRef<CFURLRef>(url); }

QString CrashReportController::productName() const { return FromCF(productKey_); }

void CrashReportController::startup(const QString& userId, CFStringRef productKey, VelmProductType productType,
                                    VelmProductEditionType editionType, bool autoSend, CFURLRef userAppDataPath) {
  userId_ = userId;
  setProductKey(productKey);
  // This runs after setProductKey, so the fallback folder is looked up with the stored key.
  setUserAppDataPath(CrashClientUserAppDataPath(userAppDataPath, productKey_));
  productType_ = productType;
  editionType_ = editionType;
  autoSend_ = autoSend;
  // The fields are set before this check, so a null key still records the user ID, types and
  // autoSend.
  if (productKey_ == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }

  VelmLog(CFSTR("Crash reporting for %@."), productKey_.get());
  // The result is not checked: on failure appSecret_ keeps whatever it held, which is empty after
  // shutdown.
  CrashClientLookUpAppSecret(productKey_, productType, editionType, appSecret_);

  const BundleIdentifierMap& bundles = BundleIdentifierMap::instance();
  const BundleIdentifierKey bundleKey(productKey_, productType, editionType);
  if (bundles.contains(bundleKey)) {
    bundleIdentifier_ = FromCF(bundles.value(bundleKey));
  } else {
    VelmLog(CFSTR("Could not find bundle identifier for %@, product type: %d, product edition type: %d"), productKey_.get(),
            productType, editionType);
  }

  // These are the same conditions startService checks. The filter is installed only once, because
  // a later startup finds eventFilter_ already set.
  if (!appSecret_.isEmpty() && !bundleIdentifier_.isEmpty() && QCoreApplication::instance() != nullptr &&
      eventFilter_ == nullptr) {
    eventFilter_ = new CrashReportEventFilter();
    QCoreApplication::instance()->installEventFilter(eventFilter_);
  }
}

void CrashReportController::shutdown() {
  userId_.clear();
  appSecret_.clear();
  bundleIdentifier_.clear();
  // The data folder, user name, e-mail and description are left as they are.
  setProductKey(nullptr);
  if (eventFilter_ != nullptr) {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(eventFilter_);
    delete eventFilter_;
    eventFilter_ = nullptr;
  }
}

QString CrashReportController::reportsFolder() const {
  if (userAppDataPath_ == nullptr) return QString();
  return VelmQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(userAppDataPath_) + "/CrashReports";
}

void CrashReportController::startService() {
  if (appSecret_.isEmpty() || bundleIdentifier_.isEmpty()) return;
  {
    // The application's own settings file, replaced whole.
    QSettings defaults(VelmQtWholeSettingsFormat(), QSettings::UserScope, VelmQtWholeSettingsDefaultOrganization(),
                       QCoreApplication::applicationName());
    // The inner block ends the QSettings before the client starts, and its destructor writes the
    // value out.
    defaults.setValue("NSApplicationCrashOnExceptions", true);
  }
  CrashClient& client = CrashClient::shared();
  // The delegate is made once and reused on later starts.
  if (delegate_ == nullptr) delegate_ = new CrashManagerDelegate();
  client.setDelegate(delegate_);
  client.setUserConfirmationHandler(
      [](const std::vector<CrashClientReport>&) { return CrashReportController::instance().confirmPendingReports(); });
  // The client's handler and delegate run on the GUI thread, after the current event.
  client.setMainThreadDispatcher([](std::function<void()> task) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      // Queued invocation runs the task on the application object's thread. With no application
      // object the task is dropped.
      QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }
  });
  // A refused URL is only logged; the service below is still started.
  CrashClientConnect(client, appSecret_, CFSTR("Crash report server URL is not http or https; reports are not sent"));
  client.setReportsFolder(reportsFolder().toStdString());
  if (!client.startCrashService()) VELM_TRAIL(kVelmErrCannotMakeValue);
  client.setUserId(userId_.toStdString());
  client.setCountryCode(CountryCode(QLocale().name()).toStdString());
}

bool CrashReportController::confirmPendingReports() {
  const bool decision = queryUserForAdditionalCrashReportInformation();
  CrashClient::shared().notifyUserConfirmation(decision ? CrashClientUserConfirmation::kSend
                                                        : CrashClientUserConfirmation::kDontSend);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // The user ID, name and e-mail are posted to the application's event loop after the client has
    // been told the decision, whichever it was.
    QCoreApplication::postEvent(app, new VelmCrashUserInfoEvent(userId_, userName_, userEmail_), Qt::NormalEventPriority);
  }
  return decision;
}

bool CrashReportController::queryUserForAdditionalCrashReportInformation() {
  // The window may go while the dialog runs: the dialog is not on the stack.
  KestoModalDialog<CrashReportDialog> dialog(productName(), mainWindow_.data());
  if (!userName_.isEmpty()) dialog->setUserName(userName_);
  if (!userEmail_.isEmpty()) dialog->setUserEmail(userEmail_);
  // Cancel still sends when autoSend_ is set: with autoSend_ true, a rejected dialog gives true.
  didSendCrashReport_ = dialog.exec() == QDialog::Accepted ? true : autoSend_;
  if (!didSendCrashReport_) return false;
  if (!dialog) return true;  // deleted with its window: what the user typed is gone
  userName_ = dialog->userName();
  userEmail_ = dialog->userEmail();
  const QString text = dialog->description();
  // An empty description keeps the one from an earlier report.
  if (!text.isEmpty()) description_ = text;
  return true;
}

QString CrashReportController::createFilePathWithoutExtension(const QDateTime& time) const {
  // arg with two strings fills the lowest-numbered markers first, so %2 takes the product name and
  // %3 the time, giving "<product>.<time>".
  return QStringLiteral("%2.%3").arg(productName(), time.toString("yyyy-MM-dd_hh-mm-ssZ"));
}

QByteArray CrashReportController::logFileData() const {
  if (userAppDataPath_ == nullptr) return QByteArray();
  // The log read is "<product> Log.txt" directly in the data folder.
  QFile file(QStringLiteral("%1/%2 Log.txt")
                 .arg(VelmQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(userAppDataPath_),
                      productName()));
  // A missing or unreadable log gives empty attachment data, not an error.
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

QByteArray CrashReportController::userInfoData() const {
  const CFRef<CFURLRef> process = CFRef<CFURLRef>::Adopt(VelmProcessCreateCurrentProcessPath());
  QString processName, processPath;
  if (process) {
    const CFRef<CFStringRef> last = CFRef<CFStringRef>::Adopt(CFURLCopyLastPathComponent(process));
    processName = FromCF(last);
    const CFRef<CFStringRef> path = CFRef<CFStringRef>::Adopt(VelmFileMgrGetFileSystemRepresentationCopy(process));
    processPath = FromCF(path);
  }
  QString text;
  text += QStringLiteral("User ID: %1\n").arg(userId_);
  text += QStringLiteral("User Name: %1\n").arg(userName_);
  text += QStringLiteral("User Email: %1\n").arg(userEmail_);
  text += QStringLiteral("Description: %1\n\n").arg(description_);
  // Local time first, then UTC, both under the "Date" label.
  text += QStringLiteral("Date: %1\n").arg(QDateTime::currentDateTime().toString(Qt::TextDate));
  text += QStringLiteral("Date: %1\n\n").arg(QDateTime::currentDateTimeUtc().toString(Qt::TextDate));
  text += QStringLiteral("Package: %1\n").arg(bundleIdentifier_);
  text += QStringLiteral("Process: %1\n").arg(processName);
  text += QStringLiteral("Path: %1\n").arg(processPath);
  text += QStringLiteral("Version: %1\n\n").arg(FromCF(VelmProcessGetBuildString()));
  text += QStringLiteral("OS: %1\n").arg(VelmQtSysInfo::osName());
  text += QStringLiteral("OS Version: %1 (%2)\n\n").arg(VelmQtSysInfo::osVersion(), VelmQtSysInfo::osBuildVersion());
  text += QStringLiteral("Manufacturer: %1\n").arg(VelmQtSysInfo::hwManufacture());
  text += QStringLiteral("Model: %1\n").arg(VelmQtSysInfo::hwModel());
  text += QStringLiteral("CPU Architecture: %1\n\n").arg(QSysInfo::currentCpuArchitecture());
  text += QStringLiteral("Video Card: %1\n").arg(VelmQtSysInfo::videoCard());
  text += VelmQtSysInfo::videoDescription();
  // The text is encoded with the local 8-bit codec.
  return text.toLocal8Bit();
}

void CrashReportController::testCrash() { CrashClient::shared().generateTestCrash(); }

bool CrashReportController::testUI() {
  // The active main window stays stored after the test and parents the dialogs of later reports.
  mainWindow_ = qobject_cast<QMainWindow*>(KestoMainWindow::activeWindow());
  return queryUserForAdditionalCrashReportInformation();
}
