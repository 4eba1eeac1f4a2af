#pragma once
// The application object: brings the frameworks up in a fixed order (process, settings,
// locale helper, log file, crash reporting, fonts, locale and translators, style, cloud
// client, download manager), builds the main window, posts the launch-finished event and
// runs the event loop; at the loop's end it saves Installed.db and stops the install and
// download engines. It turns Qt's quit, the frameworks' custom events, the desktop's
// log-out request and SIGTERM/SIGHUP/SIGINT into window actions. A later start of the
// application in the same session asks it to show its window (AMSingleInstance).
//
// Threads: GUI thread only. Signals reach it through a self-pipe read by a socket notifier.
#include <QApplication>
#include <QLocale>

#include <memory>

#include "VelmCore/VelmProduct.h"

class AMMainWindow;
class QSocketNotifier;
class QTranslator;
class VelmCrashUserInfoEvent;

class AMApplication : public QApplication {
  Q_OBJECT

 public:
  // One supported user-interface language.
  struct t_Language {
    QLocale::Language language;
    CFStringRef const* coreCode;  // null for English
    const char* qtResource;       // null for English
    const char* ownResource;      // null for English
    const char* logWord;          // null for English
  };
  // The eleven languages, in table order.
  static const t_Language kLanguages[11];
  // The table entry of a language; null when unsupported.
  static const t_Language* languageEntry(QLocale::Language language);

  // The login item's helper identifier and its autostart entry's file name.
  static const char kHelperIdentifier[];

  // Registers the compiled-in images, agreement and translations (they live in a static
  // library, so they are pulled in by name). Done by the constructor; tests call it.
  static void initializeResources();

  // Whether an argument after the program name is exactly "-minimize".
  static bool hasMinimizeFlag(int argc, const char* const* argv);

  AMApplication(int& argc, char** argv);
  ~AMApplication() override;

  // The whole life of the application; 0 on a clean exit.
  int run();
  void initializeUI();
  // Enables the login item (an XDG autostart entry that starts "-minimize"). 0.
  int checkupAutomaticStartup();
  // Saves Installed.db, stops the install thread and the downloader; the downloader's status.
  int onAboutToQuit();
  // File > Exit and Ctrl+Q: quits once the window's confirmQuit agrees.
  void quitAppMgr();
  void shutdown();
  void saveCrashReportUserInfo(const VelmCrashUserInfoEvent* event);
  __VelmProduct* product() const;

  bool minimize() const { return fMinimize; }
  AMMainWindow* mainWindow() const { return fMainWindow.get(); }
  // Translators installed at start-up (tests).
  int installedTranslatorCount() const { return fInstalledTranslators; }

  bool event(QEvent* e) override;

 private:
  void initializeLogging();
  void initializeCrashReporting();
  void initializeLocale();
  void initializeNonEnglishLocaleIfAllowed();
  void initializeStyling();
  // Installs one translator from a resource; false (logged) when it does not load.
  bool installTranslator(const QString& resource, const char* failureText);
  // SIGTERM, SIGHUP and SIGINT, and the desktop's log-out request, end the application
  // like the log-out notification does.
  void watchTermination();
  void onTerminationRequested();
  // Another start asked for the window: restored and brought to the front.
  void onShowRequested();

  std::unique_ptr<AMMainWindow> fMainWindow;
  bool fMinimize = false;
  int fInstalledTranslators = 0;
  QSocketNotifier* fSignalNotifier = nullptr;  // child of the application
};
