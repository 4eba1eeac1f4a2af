/*
 * C-linkage entry points that forward each call to the process-wide CrashReportController,
 * converting CoreFoundation strings to QString on the way. The controller holds all state and does
 * all the work. These functions only adapt argument types. The product key and the user-data path
 * are passed on as CoreFoundation objects, unconverted.
 */
#include "VelmCrashReport.h"

#include "CrashReportController.h"
#include "VelmQtStringUtils.h"

// Forwards like the variant that takes a path, but passes nullptr as the user-data path.
void VelmCrashReportStartup(CFStringRef userId, CFStringRef productKey, VelmProductType productType,
                            VelmProductEditionType editionType, bool autoSend) {
  // Only the user id is converted here; productKey reaches the controller still as a CFStringRef.
  CrashReportController::instance().startup(VelmQtStringUtils::createQStringFromCFStringRef(userId), productKey,
                                            productType, editionType, autoSend, nullptr);
}

void VelmCrashReportStartupWithUserAppDataPath(CFStringRef userId, CFStringRef productKey, VelmProductType productType,
                                               VelmProductEditionType editionType, bool autoSend,
                                               CFURLRef userAppDataPath) {
  CrashReportController::instance().startup(VelmQtStringUtils::createQStringFromCFStringRef(userId), productKey,
                                            productType, editionType, autoSend, userAppDataPath);
}

void VelmCrashReportShutdown(void) { CrashReportController::instance().shutdown(); }

void VelmCrashReportAbort(void) { CrashReportController::instance().abort(); }

bool VelmCrashReportDidSendCrashReport(void) { return CrashReportController::instance().didSendCrashReport(); }

void VelmCrashReportSetUserName(CFStringRef name) {
  // Name and e-mail are converted to QString before the controller stores them.
  CrashReportController::instance().setUserName(VelmQtStringUtils::createQStringFromCFStringRef(name));
}

void VelmCrashReportSetUserEmail(CFStringRef email) {
  CrashReportController::instance().setUserEmail(VelmQtStringUtils::createQStringFromCFStringRef(email));
}

void VelmCrashReportTestCrash(void) { CrashReportController::instance().testCrash(); }

bool VelmCrashReportTestUI(void) { return CrashReportController::instance().testUI(); }
