#pragma once
// Flat interface of the self-update engine: one UpdateController per handle.
//
// Expected order: Create, the setters, Startup, Run (again whenever the host wants),
// Shutdown when the host quits, Release. Setters retain the string they are given (null
// allowed) and release the previous one; getters return borrowed strings. A null handle
// is ignored everywhere.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/VelmCoreExport.h"

class QWidget;
class UpdateController;
typedef UpdateController __VelmAutoUpdate;

VELM_EXTERN_C_BEGIN

VELM_EXPORT __VelmAutoUpdate* VelmAutoUpdateCreate(QWidget* parent, bool installNow);
VELM_EXPORT void VelmAutoUpdateRelease(__VelmAutoUpdate* autoUpdate);
VELM_EXPORT void VelmAutoUpdateStartup(__VelmAutoUpdate* autoUpdate, CFStringRef productName, CFStringRef edition,
                                       CFStringRef installedVersion);
VELM_EXPORT void VelmAutoUpdateShutdown(__VelmAutoUpdate* autoUpdate);
// Has no effect: the service is chosen with VelmAutoUpdateSetServer.
VELM_EXPORT void VelmAutoUpdateSetFeedServer(__VelmAutoUpdate* autoUpdate, CFStringRef server);
VELM_EXPORT void VelmAutoUpdateRun(__VelmAutoUpdate* autoUpdate, bool manual);
VELM_EXPORT void VelmAutoUpdateSetDownloadVersion(__VelmAutoUpdate* autoUpdate, CFStringRef version);
VELM_EXPORT CFStringRef VelmAutoUpdateGetDownloadVersion(__VelmAutoUpdate* autoUpdate);
// 99 selects the staging service, anything else production.
VELM_EXPORT void VelmAutoUpdateSetServer(__VelmAutoUpdate* autoUpdate, int server);
VELM_EXPORT void VelmAutoUpdateSetLanguage(__VelmAutoUpdate* autoUpdate, CFStringRef language);
VELM_EXPORT void VelmAutoUpdateSetLastModifiedDateTime(__VelmAutoUpdate* autoUpdate, CFStringRef dateTime);
VELM_EXPORT CFStringRef VelmAutoUpdateGetLastModifiedDateTime(__VelmAutoUpdate* autoUpdate);
VELM_EXPORT void VelmAutoUpdateSetLastPubDate(__VelmAutoUpdate* autoUpdate, CFStringRef date);
VELM_EXPORT CFStringRef VelmAutoUpdateGetLastPubDate(__VelmAutoUpdate* autoUpdate);
// Shows sample dialogs, each modal over the active main window: "All", "UpdateDialog",
// "UpgradeDialog", "UpdateStatusDialog" or "DownloadProgressDialog" (case ignored).
VELM_EXPORT void VelmAutoUpdateTestUI(CFStringRef dialogName);

VELM_EXTERN_C_END
