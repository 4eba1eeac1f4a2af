#pragma once
// The application manager's one window: a header with the logo and the settings and help
// buttons, the sections list and the contents list of the chosen section, Refresh, and a
// tray icon whose badge shows when updates wait. It runs the launch sequence (agreement,
// sign-in, analytics, first model build), rebuilds the models on sign-in, Refresh, the
// network's return and a restore from the tray, shows the loading, offline or failure
// overlay over the contents list (a refused service URL named with the rule it breaks),
// opens the user guide and the account page in the browser or, when none takes them,
// tells their address in a box to copy it from (VelmWidgetsOpenWebPage), starts centred
// on the screen, and keeps the process alive in the tray when closed: only a set quitting
// flag lets a close end the application. Where the desktop has no tray, a hidden window
// would leave nothing on screen: there the user's close quits, as File > Exit (also while a
// progress dialog blocks the window, read from the X connection), and a close of the
// program's own (a failed launch, VelmQuitEvent) minimises.
// A section the user chooses stands: the launch sequence, the end of loading and a
// bring-to-front pick Installed or Available only while the user has chosen none since the
// start or the last sign-in.
//
// Threads: GUI thread only. The cloud client's re-authentication callback may run on a
// pool thread and only queues onLogin; the contents list's loading signals and the install
// manager's completion signals arrive queued. The installed scan's worker only reads the
// atomic stop flag that aboutToQuit sets.
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include "KestoMainWindow.h"

class AMContentsListController;
class AMWindowCloseFilter;
class AMMenuBar;
class AMProduct;
class AMProgressWidget;
class Ui_AMMainWindow;
class VelmQtPath;

class AMMainWindow : public KestoMainWindow {
  Q_OBJECT

 public:
  // Where the help and account buttons lead.
  static const char kUserGuideURL[];
  static const char kAccountURL[];

  // Where the launch sequence reads the keyboard modifiers (tests replace it).
  static std::function<Qt::KeyboardModifiers()> sKeyboardModifiers;
  // Whether the desktop has a tray (QSystemTrayIcon::isSystemTrayAvailable; tests replace it).
  static std::function<bool()> sTrayAvailable;

  AMMainWindow();
  ~AMMainWindow() override;

  int setupUI(bool minimise);
  int appDidFinishLaunching();
  // The application ends: no installer or uninstaller is let run any more (holdStarts),
  // nothing waits for the service's answer to a sign-out, and the installed scan ends
  // before its next product.
  void aboutToQuit();
  bool quitting() const { return fQuitting; }
  // The user's quit (File > Exit, Ctrl+Q, the tray's Quit, a close without a tray): while an
  // install, update or uninstall is under way, asks whether to quit anyway and names what
  // runs and what quitting does to it, as it is while the question is open (work that all
  // ends meanwhile quits); true to quit. Log-out and termination signals quit without asking.
  bool confirmQuit();
  // Runs the sign-in dialog until the user signs in (true) or quits (false, the application
  // ends): its Quit asks as Exit does while work runs, and Cancel shows the sign-in again.
  bool signInOrQuit();

  // Loads the models and starts a catalogue fetch; refetch cancels a fetch under way and
  // starts another at once (Refresh), else a running one is left to end.
  int buildModels(bool refetch = false);
  void rebuildUI();
  // Shows the section as the user's choice (a click in the sections list is one too).
  void setSection(int section);
  int section() const;
  // Installed when something is installed, else Available; only while the user has chosen
  // no section since the start or the last sign-in.
  void helpTheUser();
  bool modelsLoaded() const;
  bool shouldOverlayBeVisible() const;
  void enableMessageOverlay(bool enable);
  // The overlay's text; empty without an overlay.
  QString overlayMessage() const;
  bool notifyUser();
  void restoreMainWindow();
  void signOut();
  int startupAnalytics();
  void changeLocale(QLocale::Language language);
  void runSystemCheck();

  QSystemTrayIcon* trayIcon() const { return fTrayIcon; }
  // Whether the window has a tray icon that the desktop shows.
  bool hasTray() const { return fTrayIcon && sTrayAvailable(); }
  // Whether the tray shows the notify badge.
  bool trayShowsNotify() const { return fTrayNotify; }
  AMMenuBar* menu() const { return fMenuBar.get(); }
  QTimer& bringToFrontTimer() { return fBringToFrontTimer; }
  // Runs while the overlay waits for the catalogue; each timeout checks it.
  QTimer& updateTimer() { return fUpdateTimer; }

  // The day of the year of a compiler date ("Oct 31 2023", a one-digit day padded with a
  // blank); 0 when it does not parse.
  static int buildDayOfYear(const QString& compilerDate);

 signals:
  // The overlay's text changed (empty: no overlay).
  void overlayMessageChanged(const QString& text);

 public slots:
  void onSignOut();
  void onRefresh();
  void onLogin();
  void onHelp();
  void onSettings();
  void onMyAccount();
  void onIconActivated(QSystemTrayIcon::ActivationReason reason);
  void onModelStartLoading();
  void onModelEndLoading();
  void onUpdateTimer();
  void onInstallComplete(AMProduct* product);
  void onUninstallComplete(AMProduct* product);
  void onOfflineTimer();
  void onSectionChanged(int section);
  void onTrayIconTimer();
  void onBringToFrontUpdateTimer();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // One compiled-in image; logged and empty when it does not load.
  static QImage loadImage(const char* path, const char* missingLine);
  void setOverlayMessage(const QString& text);
  // The failure of the last catalogue fetch as the overlay says it; empty when none, while
  // a fetch runs, and for an expired session (HTTP 401), which the sign-in answers.
  QString catalogueFailureText() const;
  void refreshSections();
  void setContentsSection(int section);
  // Shows the section; the user's choice stays as it is.
  void showSection(int section);
  // Shows the section unless the user has chosen one since the start or the last sign-in.
  void offerSection(int section);
  void logStep(const char* line) const;
  // The window manager's close while a progress dialog blocks the window, which Qt drops:
  // where there is no tray it quits as Exit does (asked after the filter returns); true
  // when taken.
  bool takeBlockedClose();
  // When the data folder cannot be written, logs why and says so in a box that is not modal
  // ("mDataFolderMessage"), unless one is open: at start and when Installed.db could not be
  // saved after an install or an uninstall.
  void sayDataFolderProblem();
  void connectInstallEngine();
  int initializeInstallEngine(const VelmQtPath& folder, int logging);
  // Whether the update list is not empty.
  bool updatesWaiting();

  QString fOfflineText;
  std::unique_ptr<Ui_AMMainWindow> fUi;
  std::unique_ptr<AMMenuBar> fMenuBar;
  std::unique_ptr<AMContentsListController> fController;  // goes before the contents list
  QSystemTrayIcon* fTrayIcon = nullptr;  // child of the window
  bool fQuitting = false;
  std::atomic<bool> fScanStop{false};  // set by aboutToQuit, read by the installed scan's thread
  std::unique_ptr<AMWindowCloseFilter> fCloseFilter;  // null off the xcb platform
  AMProgressWidget* fOverlay = nullptr;  // child of the contents list
  QTimer fUpdateTimer;
  QTimer fOfflineTimer;
  QTimer fTrayIconTimer;
  QTimer fBringToFrontTimer;
  QPixmap fTrayPixmap;
  QPixmap fTrayNotifyPixmap;
  bool fTrayNotify = false;
  bool fInstalledLoaded = false;  // Installed.db is read at the first build of a run only
  int fContentsSection = 0;
  bool fUserChoseSection = false;  // since the start or the last sign-in
};

// The log-out notification's path: sets the window's quitting flag and quits.
void workspaceWillPowerOff(AMMainWindow* observer);
