// The application manager's program: sets up high-DPI handling, then runs the application
// object ("-minimize" starts with the window closed into the tray).
#include "AMApplication.h"
#include "AMUtils.h"
#include "VelmDpiUtils.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmQtSysInfo.h"

int main(int argc, char* argv[]) {
  if (VelmQtSysInfo::isMacPlatform()) QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  VelmDpiUtils::setHighDpiEnabled(true);
  VelmDpiUtils::configureDpiForMonitors(false);
  if (AMUtils::isAppAlreadyRunning()) return 0;
  {
    AMApplication app(argc, argv);
    const int status = app.run();
    if (status != kVelmNoErr && status != kVelmErrCancelled) VELM_TRAIL(status);
  }
  return 0;
}
