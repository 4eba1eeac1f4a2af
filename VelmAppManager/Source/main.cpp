// The application manager's program: sets up the frameworks and the settings, then runs
// the event loop with the main window ("-minimize" starts with the window closed).
#include <QApplication>
#include <QMainWindow>
#include <QStringList>

#include "AMSettings.h"
#include "VelmProcess.h"
#include "VelmProduct.h"
#include "VelmQtLocale.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  VelmProcessInit();
  VelmQtLocale::initialize();
  AMSettings::initialize(VelmProductGetProductByID(VelmProductIDType::kVelmProductAppManager, nullptr));

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Velm Application Manager"));
  if (!QApplication::arguments().contains(QStringLiteral("-minimize"))) window.show();
  return QApplication::exec();
}
