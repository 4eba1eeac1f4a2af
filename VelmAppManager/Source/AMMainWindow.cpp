#include "AMMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "AMAnalytics.h"
#include "AMCache.h"
#include "AMIconCache.h"
#include "AMCloudAPI.h"
#include "AMEulaDlg.h"
#include "AMInstallMgr.h"
#include "AMInstallReason.h"
#include "AMInstalledModel.h"
#include "AMMenuBar.h"
#include "AMProductDB.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "AMProgressWidget.h"
#include "AMSectionsListWidget.h"
#include "AMContentsListController.h"
#include "AMContentsListWidget.h"
#include "AMSettings.h"
#include "AMUpdateMgr.h"
#include "AMUtils.h"
#include "AMWindowCloseFilter.h"
#include "KestoFont.h"
#include "KestoLabel.h"
#include "KestoMenu.h"
#include "KestoMessageBox.h"
#include "KestoModalDialog.h"
#include "KestoProgressBaseDlg.h"
#include "KestoProgressMgr.h"
#include "KestoToolButton.h"
#include "ui_AMMainWindow.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmProduct.h"
#include "VelmPeerText.h"
#include "VelmQtNetwork.h"
#include "VelmQtPath.h"
#include "VelmQtPathUtils.h"
#include "VelmQtStringUtils.h"
#include "VelmStyledMenu.h"
#include "VelmThreadedProgressCmd.h"
#include "VelmWidgetUtils.h"

namespace {

// The window's sections, by number.
enum : int { kSectionNone = 0, kSectionInstalled = 1, kSectionAvailable = 2, kSectionUpdates = 3 };

constexpr int kUpdateIntervalMs = 100;
constexpr int kOfflineIntervalMs = 1000;
constexpr int kTrayIntervalMs = 60000;
constexpr int kBringToFrontDelayMs = 500;
constexpr int kHttpUnauthorized = 401;  // the session expired

AMSettings* WindowSettings() { return AMSettings::sharedInstance(); }

int LoggingLevel() { return WindowSettings() ? WindowSettings()->logging() : 0; }

bool Reachable() { return VelmQtNetwork::sharedInstance()->isReachable(); }

VelmQtPath AppDataFolder() {
  VelmQtPath folder;
  folder.setPath(VelmQtPathUtils::getUserAppDataPathForProduct(kVelmProductAppManager), true, 0);
  return folder;
}

// The Exit question's line for one work under way.
QString QuitLine(const AMInstallMgr::Work& item) {
  const QString line = item.uninstall ? QCoreApplication::translate("AMMainWindow", "Uninstalling %1")
                       : item.update  ? QCoreApplication::translate("AMMainWindow", "Updating %1")
                                      : QCoreApplication::translate("AMMainWindow", "Installing %1");
  // What quitting does to it: an installer or uninstaller that has been let run is left to
  // finish; a download, MD5 check, unpack or a start not yet let run is stopped and its
  // leftovers swept.
  const QString fate =
      item.installer
          ? QCoreApplication::translate("AMMainWindow", "%1: finishes on its own after you quit")
          : QCoreApplication::translate("AMMainWindow", "%1: stops when you quit, and starts over when you ask again");
  return fate.arg(line.arg(VelmPeerText::shownName(item.name)));  // the name's own words only
}

// The Exit question's text for the work under way.
QString QuitQuestion(const std::vector<AMInstallMgr::Work>& work) {
  QStringList lines;
  for (const AMInstallMgr::Work& item : work) lines << QuitLine(item);
  return QCoreApplication::translate("AMMainWindow", "Still under way:\n%1\n\nQuit anyway?").arg(lines.join(u'\n'));
}

}  // namespace

const char AMMainWindow::kUserGuideURL[] =
    QT_TRANSLATE_NOOP("AMMainWindow", "https://www.velm.com/support/appmgr_user_guides.html");
const char AMMainWindow::kAccountURL[] = QT_TRANSLATE_NOOP("AMMainWindow", "https://www.velm.com/account/");

std::function<Qt::KeyboardModifiers()> AMMainWindow::sKeyboardModifiers = [] {
  return QGuiApplication::keyboardModifiers();
};

std::function<bool()> AMMainWindow::sTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

AMMainWindow::AMMainWindow() : KestoMainWindow(nullptr), fUi(std::make_unique<Ui_AMMainWindow>()) {
  fUi->setupUi(this);
  setObjectName(QStringLiteral("AMMainWindow"));  // over the base class's name
  setMinimumSize(800, 600);
  const struct {
    QTimer& timer;
    int interval;
    void (AMMainWindow::*slot)();
  } timers[] = {{fUpdateTimer, kUpdateIntervalMs, &AMMainWindow::onUpdateTimer},
                {fOfflineTimer, kOfflineIntervalMs, &AMMainWindow::onOfflineTimer},
                {fTrayIconTimer, kTrayIntervalMs, &AMMainWindow::onTrayIconTimer},
                {fBringToFrontTimer, kBringToFrontDelayMs, &AMMainWindow::onBringToFrontUpdateTimer}};
  for (const auto& t : timers) {
    t.timer.setInterval(t.interval);
    connect(&t.timer, &QTimer::timeout, this, t.slot);
  }
  fBringToFrontTimer.setSingleShot(true);
  fOfflineText = tr("Not connected to the internet.");
  runSystemCheck();
}

AMMainWindow::~AMMainWindow() {
  if (fTrayIcon) fTrayIcon->hide();
}

bool AMMainWindow::takeBlockedClose() {
  KestoProgressBaseDlg* progress = KestoProgressMgr::sharedInstance()->currentDialog();
  if (hasTray() || fQuitting || !progress || QApplication::activeModalWidget() != progress) return false;
  VelmLogUTF8("The window was closed while a progress dialog showed: quitting as Exit does.\n");
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (fQuitting || !confirmQuit()) return;
        aboutToQuit();
        QCoreApplication::exit(0);
      },
      Qt::QueuedConnection);
  return true;
}

void AMMainWindow::logStep(const char* line) const {
  if (LoggingLevel() > 0) VelmLogUTF8("%s", line);
}

int AMMainWindow::buildDayOfYear(const QString& compilerDate) {
  QString text = compilerDate;
  text.replace(QStringLiteral("  "), QStringLiteral(" "));
  const QDate date = QLocale::c().toDate(text, QStringLiteral("MMM d yyyy"));
  return date.isValid() ? date.dayOfYear() : 0;
}

QImage AMMainWindow::loadImage(const char* path, const char* missingLine) {
  QImage image = VelmWidgetsLoadImage(QString::fromLatin1(path));
  if (image.isNull()) VelmLogUTF8("%s", missingLine);
  return image;
}

int AMMainWindow::setupUI(bool minimise) {
  __VelmProduct* product = VelmProductGetProductByID(VelmProductIDType::kVelmProductAppManager, nullptr);
  const QString version = VelmQtStringUtils::createQStringFromCFStringRef(VelmProductGetVersion(product)) +
                          QStringLiteral(".") + QString::number(buildDayOfYear(QStringLiteral(__DATE__)));
  const int buildNumber = VelmProcessGetBuildNumber();
  setWindowTitle(tr("Velm Application Manager %1").arg(buildNumber));
  VelmLogUTF8("%s\n",
              qUtf8Printable(tr("Velm Application Manager %1 %2").arg(version, QString::number(buildNumber))));

  logStep("Step 2.\n");
  logStep("Step 3.\n");
  KestoFont::setFont(KestoFont::mainFont(), this);
  if (WindowSettings()) QLocale::setDefault(QLocale(WindowSettings()->language()));

  logStep("Step 4.\n");
  logStep("Step 5.\n");
  connect(fUi->mContents, &AMContentsListWidget::startLoading, this, &AMMainWindow::onModelStartLoading,
          Qt::QueuedConnection);
  connect(fUi->mContents, &AMContentsListWidget::endLoading, this, &AMMainWindow::onModelEndLoading,
          Qt::QueuedConnection);

  logStep("Step 6.\n");
  const QImage logo = loadImage(":/VelmAppManager/VelmLogo.png", "Velm Logo is missing.\n");
  QPixmap logoPixmap = QPixmap::fromImage(logo);
  logoPixmap.setDevicePixelRatio(logo.width() > 64 ? 2.0 : 1.0);
  fUi->mVelmLogo->setPixmap(logoPixmap.scaled(logoPixmap.size().boundedTo(QSize(48, 48) * logoPixmap.devicePixelRatio()),
                                              Qt::KeepAspectRatio, Qt::SmoothTransformation));
  setWindowIcon(QIcon(QPixmap::fromImage(logo)));
  // The application's icon too: message boxes and the toolbox's dialogs draw it.
  QGuiApplication::setWindowIcon(windowIcon());

  logStep("Step 7.\n");
  fTrayPixmap = QPixmap::fromImage(loadImage(":/VelmAppManager/AMBadgeLight.png", "Tray pixmap is missing.\n"));
  logStep("Step 8.\n");
  fTrayNotifyPixmap =
      QPixmap::fromImage(loadImage(":/VelmAppManager/AMBadgeLightNotify.png", "Tray (notify) pixmap is missing.\n"));

  logStep("Step 9.\n");
  const struct {
    KestoToolButton* button;
    const char* path;
    const char* missingLine;
    const char* toolTip;
    const char* step;
  } buttons[] = {{fUi->mSettingsBtn, ":/VelmWidgets/ToolButtons/Preferences.png", "Preferences pixmap is missing.\n",
                  QT_TRANSLATE_NOOP("AMMainWindow", "Open the Settings"), "Step 10.\n"},
                 {fUi->mHelpBtn, ":/VelmWidgets/ToolButtons/Help.png", "Help pixmap is missing.\n",
                  QT_TRANSLATE_NOOP("AMMainWindow", "Open the Help Webpage"), nullptr}};
  for (const auto& b : buttons) {
    b.button->initOnOffStyle(loadImage(b.path, b.missingLine), KestoIconPalette::IconTintings(0xff000));
    b.button->setCheckable(false);
    b.button->setToolTip(tr(b.toolTip));
    if (b.step) logStep(b.step);
  }

  logStep("Step 11.\n");
  connect(fUi->mHelpBtn, &QToolButton::clicked, this, &AMMainWindow::onHelp);
  connect(fUi->mSettingsBtn, &QToolButton::clicked, this, &AMMainWindow::onSettings);
  fController = std::make_unique<AMContentsListController>(fUi->mContents);
  connect(fUi->mSections, &AMSectionsListWidget::sectionChanged, this, &AMMainWindow::onSectionChanged);
  connect(fUi->mSections, &AMSectionsListWidget::sectionChosen, this, [this] { fUserChoseSection = true; });

  logStep("Step 12.\n");
  fTrayIcon = new QSystemTrayIcon(this);
  fTrayIcon->setObjectName(QStringLiteral("mTrayIcon"));
  fTrayIcon->setToolTip(tr("Velm Application Manager"));
  fTrayIcon->setIcon(QIcon(fTrayPixmap));
  // The tray's menu stands in for the Dock's.
  KestoMenu* trayMenu = VelmWidgetsCreateStyledMenu(QString(), this);
  trayMenu->setObjectName(QStringLiteral("mTrayMenu"));
  connect(trayMenu->addAction(tr("Open Velm Application Manager")), &QAction::triggered, this,
          &AMMainWindow::restoreMainWindow);
  QAction* quit = trayMenu->addAction(tr("Quit"));
  quit->setObjectName(QStringLiteral("mTrayQuitAction"));
  connect(quit, &QAction::triggered, this, [this] {
    if (!confirmQuit()) return;
    aboutToQuit();
    QCoreApplication::exit(0);
  });
  fTrayIcon->setContextMenu(trayMenu);
  connect(fTrayIcon, &QSystemTrayIcon::activated, this, &AMMainWindow::onIconActivated);
  fTrayIcon->setVisible(true);
  // The badge follows a catalogue's arrival (Refresh's included) and the installed products
  // at once; the timer only catches what changes beside them.
  connect(AMProductModel::sharedInstance(), &AMProductModel::modelUpdated, this, &AMMainWindow::onTrayIconTimer,
          Qt::QueuedConnection);
  connect(AMInstalledModel::sharedInstance(), &AMInstalledModel::modelUpdated, this, &AMMainWindow::onTrayIconTimer,
          Qt::QueuedConnection);

  logStep("Step 13.\n");
  fMenuBar = std::make_unique<AMMenuBar>();
  fMenuBar->initialize(this);
  connect(fUi->mRefreshBtn, &QAbstractButton::clicked, this, &AMMainWindow::onRefresh);
  // The form's 60 wide, or wider where a translation needs more.
  fUi->mRefreshBtn->fitMaximumWidthToText(fUi->mRefreshBtn->maximumWidth());

  // A place of its own, centred on the screen: a window manager places a window that has
  // none only once it is mapped, after the dialogs of the start have been centred on it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    move(QPoint(std::max(room.left(), room.center().x() - width() / 2),
                std::max(room.top(), room.center().y() - height() / 2)));
  }

  logStep("Step 14.\n");
  // The tray keeps the process reachable; a closed window does not end it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  fCloseFilter = AMWindowCloseFilter::forWindow(this, [this] { return takeBlockedClose(); });
  if (fCloseFilter) QCoreApplication::instance()->installNativeEventFilter(fCloseFilter.get());
  if (minimise && hasTray()) close();
  return kVelmNoErr;
}

int AMMainWindow::appDidFinishLaunching() {
  const Qt::KeyboardModifiers modifiers = sKeyboardModifiers();
  AMSettings* settings = WindowSettings();
  if (!settings->acceptedEULA() || modifiers.testFlag(Qt::ShiftModifier)) {
    AMEulaDlg dialog;
    if (!dialog.run()) {
      aboutToQuit();
      QCoreApplication::quit();
      return kVelmNoErr;
    }
    settings->setAcceptedEULA(true);
    settings->writeSettings();  // a choice of the user survives a kill
  }

  // The log-out notification arrives through the application (commitDataRequest, signals).
  VelmLogUTF8("Machine guid: %s.\n", QSysInfo::machineUniqueId().constData());

  AMCloudAPI* cloud = AMCloudAPI::sharedInstance();
  cloud->setReauthenticateCallback([this] { QMetaObject::invokeMethod(this, "onLogin", Qt::QueuedConnection); });
  const int signin = cloud->sessionPrompts(this);
  if (signin == kVelmErrCancelled) {
    aboutToQuit();
    QCoreApplication::quit();
    return kVelmErrCancelled;
  }
  if (signin != kVelmNoErr) return VELM_TRAIL(signin);

  VELM_TRAIL(startupAnalytics());
  connectInstallEngine();
  sayDataFolderProblem();

  const int status = buildModels();
  if (status != kVelmNoErr) VELM_TRAIL(status);
  rebuildUI();
  offerSection(kSectionInstalled);
  // The catalogue may have loaded before the sections were listed: loading's pick is now.
  if (!fUpdateTimer.isActive()) helpTheUser();
  return status;
}

void AMMainWindow::sayDataFolderProblem() {
  static QPointer<KestoMessageBox> shown;
  const QString folder = AppDataFolder().path();
  const QString problem = AMUtils::folderWriteProblem(folder, false);
  if (problem.isEmpty() || shown) return;
  VelmLogUTF8("%s\n", problem.toUtf8().constData());
  auto* box = new KestoMessageBox(tr("Velm Application Manager"), AMUtils::folderWriteProblem(folder),
                                  QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("mDataFolderMessage"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
  shown = box;
}

int AMMainWindow::startupAnalytics() {
  if (!WindowSettings()->analyticsEnabled()) return kVelmNoErr;
  return VELM_TRAIL(AMAnalytics::sharedInstance()->initialize(this));
}

int AMMainWindow::buildModels(bool refetch) {
  const VelmQtPath folder = AppDataFolder();
  const int logging = LoggingLevel();
  fUpdateTimer.start();

  AMProductDB* registry = AMProductDB::sharedInstance();
  VELM_TRAIL(registry->loadFromVelmCore());
  int result = VELM_TRAIL(registry->checkForVantor());
  if (!AMCloudAPI::sharedInstance()->authenticated()) return result;

  if (Reachable()) {
    enableMessageOverlay(true);
    // An overlay left from offline times says what happens now.
    setOverlayMessage(tr("Loading..."));
    AMCache::sharedInstance()->setLogging(logging);
    VELM_TRAIL(AMCache::sharedInstance()->initialize(folder));
    VELM_TRAIL(AMIconCache::sharedInstance()->initialize(folder));
    AMProductModel* catalogue = AMProductModel::sharedInstance();
    catalogue->setLogging(logging);
    if (refetch) {
      VELM_TRAIL(catalogue->refetch());
    } else if (const int status = catalogue->buildAsync(); status != kVelmErrCannotOperate) {
      VELM_TRAIL(status);
    }
  } else {
    if (shouldOverlayBeVisible()) enableMessageOverlay(true);
    fOfflineTimer.start();
  }

  AMInstalledModel* installed = AMInstalledModel::sharedInstance();
  if (!fInstalledLoaded) {
    VELM_TRAIL(installed->load(folder));
    fInstalledLoaded = true;
  }
  // The engine first: the scan keeps the record of a product whose installer an earlier run
  // left running, which the engine finds when it starts.
  const int engine = initializeInstallEngine(folder, logging);
  VelmThreadedProgressCmd scan;
  scan.execute(tr("Checking Installed"), true,
               [installed, stop = &fScanStop](__VelmProgress*) { return installed->scan(stop); }, this);
  if (fQuitting) QCoreApplication::quit();  // a quit the progress dialog refused

  result = VELM_TRAIL(engine);
  onTrayIconTimer();
  return result;
}

void AMMainWindow::rebuildUI() {
  refreshSections();
  fTrayIconTimer.start();
  onTrayIconTimer();
}

void AMMainWindow::refreshSections() {
  // The section shown stays through a rebuild (a user's click during the launch included).
  const int shown = section();
  fUi->mSections->refreshModel();
  fUi->mContents->refreshModel();
  if (shown != kSectionNone) showSection(shown);
}

int AMMainWindow::section() const { return fUi->mSections->section(); }

void AMMainWindow::setSection(int wanted) {
  fUserChoseSection = true;
  showSection(wanted);
}

void AMMainWindow::showSection(int wanted) {
  if (section() != wanted) fUi->mSections->setSection(wanted);
}

void AMMainWindow::offerSection(int wanted) {
  if (!fUserChoseSection) showSection(wanted);
}

void AMMainWindow::setContentsSection(int section) {
  fContentsSection = section;
  if (fController) fController->setSection(section);
}

// A catalogue whose last fetch failed counts as not loaded: the overlay says so and retries.
bool AMMainWindow::modelsLoaded() const {
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  return catalogue->loaded() && !catalogue->lastFailure().failed();
}

bool AMMainWindow::shouldOverlayBeVisible() const {
  if (Reachable() && modelsLoaded()) return false;
  return section() != kSectionInstalled;
}

void AMMainWindow::enableMessageOverlay(bool enable) {
  if (!enable) {
    if (!fOverlay) return;
    delete fOverlay;
    fOverlay = nullptr;
    fUi->mContents->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fUi->mContents->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    emit overlayMessageChanged(QString());
    return;
  }
  if (fOverlay) return;
  // The list lays its scroll bars out above its other children: hidden, they do not show
  // beside the overlay over rows that are no longer current.
  fUi->mContents->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fUi->mContents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fOverlay = new AMProgressWidget(fUi->mContents);
  fOverlay->setObjectName(QStringLiteral("mOverlay"));
  fOverlay->setFixedSize(fUi->mContents->size());
  fOverlay->raise();
  if (!Reachable()) fOverlay->setMessage(fOfflineText);
  emit overlayMessageChanged(fOverlay->message());
}

void AMMainWindow::setOverlayMessage(const QString& text) {
  if (!fOverlay || fOverlay->message() == text) return;
  fOverlay->setMessage(text);
  emit overlayMessageChanged(text);
}

QString AMMainWindow::overlayMessage() const { return fOverlay ? fOverlay->message() : QString(); }

QString AMMainWindow::catalogueFailureText() const {
  const AMProductModel* catalogue = AMProductModel::sharedInstance();
  const AMProductModel::t_Failure failure = catalogue->lastFailure();
  // A fetch under way (Refresh's) keeps "Loading..." until it ends.
  if (!failure.failed() || !Reachable() || catalogue->loading()) return QString();
  // The service answered that the session expired: the sign-in dialog follows, and the
  // overlay keeps saying that the catalogue is loading.
  if (failure.httpCode == kHttpUnauthorized) return QString();
  // A refused service URL leaves the client on the mode's own service: the refusal is the
  // reason, not the state of a service.
  if (const QString refused = AMCloudAPI::refusedServiceURLShown(); !refused.isEmpty()) return refused;
  // The cause in words: refused, reset, a certificate not trusted, the bound that passed.
  const QString cause = AMInstallReason::network(failure.transport).words(true);
  if (failure.status == VelmAppMgrAPI::kErrTimedOut) {
    return cause.isEmpty() ? tr("The service did not answer in time. Retrying...")
                           : tr("The catalogue could not be loaded: %1. Retrying...").arg(cause);
  }
  if (failure.refusal == VelmAppMgrAPI::kReplyTooLarge) {
    const qint64 bound = AMCloudAPI::sharedInstance()->client()
                             ? AMCloudAPI::sharedInstance()->client()->limits().catalogueReplyBytes
                             : VelmAppMgrAPI::t_Limits().catalogueReplyBytes;
    return tr("The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...")
        .arg(bound / (1024 * 1024));
  }
  // A reply that came with 200 but could not be read: the status succeeded, the content did not.
  if (failure.refusal != VelmAppMgrAPI::kNotRefused || failure.status == VelmAppMgrAPI::kErrNotUnderstood)
    return tr("The service sent a catalogue that could not be read. Retrying...");
  if (failure.httpCode >= 500)
    return tr("The service answered with an error (HTTP %1). Retrying...").arg(failure.httpCode);
  if (failure.httpCode > 0) return tr("The service could not be reached (HTTP %1). Retrying...").arg(failure.httpCode);
  if (!cause.isEmpty()) return tr("The catalogue could not be loaded: %1. Retrying...").arg(cause);
  return tr("The service could not be reached. Retrying...");
}

bool AMMainWindow::notifyUser() { return updatesWaiting(); }

void AMMainWindow::onUpdateTimer() {
  const QString failure = catalogueFailureText();
  if (!failure.isEmpty()) setOverlayMessage(failure);
  if (shouldOverlayBeVisible()) return;
  // A fetch under way (Refresh's) keeps its overlay until it ends: its end may be a failure to say.
  if (fOverlay && AMProductModel::sharedInstance()->loading()) return;
  fUpdateTimer.stop();
  enableMessageOverlay(false);
  helpTheUser();
}

void AMMainWindow::onOfflineTimer() {
  if (!Reachable()) return;
  fOfflineTimer.stop();
  buildModels();
  if (fOverlay) setOverlayMessage(tr("Loading..."));
}

void AMMainWindow::onTrayIconTimer() {
  fTrayNotify = notifyUser();
  if (fTrayIcon) fTrayIcon->setIcon(QIcon(fTrayNotify ? fTrayNotifyPixmap : fTrayPixmap));
}

void AMMainWindow::onBringToFrontUpdateTimer() {
  if (Reachable()) buildModels();
}

void AMMainWindow::helpTheUser() {
  offerSection(AMInstalledModel::sharedInstance()->count() > 0 ? kSectionInstalled : kSectionAvailable);
}

void AMMainWindow::onSectionChanged(int section) {
  setContentsSection(section);
  if (section == kSectionInstalled) {
    enableMessageOverlay(false);
    return;
  }
  if (shouldOverlayBeVisible()) {
    fUpdateTimer.start();
    enableMessageOverlay(true);
  }
}

void AMMainWindow::onModelStartLoading() { enableMessageOverlay(true); }

void AMMainWindow::onModelEndLoading() { enableMessageOverlay(false); }

void AMMainWindow::onInstallComplete(AMProduct*) {
  if (VELM_TRAIL(AMInstalledModel::sharedInstance()->save()) != kVelmNoErr) sayDataFolderProblem();
}

// Installed.db follows an uninstallation at once too, so the record never names a product
// that is gone for longer than the uninstallation itself.
void AMMainWindow::onUninstallComplete(AMProduct*) {
  if (VELM_TRAIL(AMInstalledModel::sharedInstance()->save()) != kVelmNoErr) sayDataFolderProblem();
}

void AMMainWindow::onRefresh() {
  if (Reachable()) {
    buildModels(true);
    return;
  }
  KestoMessageBox::warning(this, tr("Not Connected"), tr("You do not appear to be connected to the internet."),
                           QMessageBox::Ok, QMessageBox::NoButton);
}

void AMMainWindow::onHelp() {
  VelmWidgetsOpenWebPage(tr(kUserGuideURL), this, tr("Help"),
                         tr("No web browser could be opened. The help is at this address:"));
}

void AMMainWindow::onMyAccount() { VelmWidgetsOpenWebPage(tr(kAccountURL), this, tr("My Account")); }

void AMMainWindow::onSettings() {
  KestoMenu* menu = VelmWidgetsCreateStyledMenu(QString(), this);
  menu->setObjectName(QStringLiteral("mSettingsMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The name as plain text: no mnemonic, nothing that breaks the line (a stored name may
  // predate the sign-in's check).
  QString name = VelmPeerText::boundClusters(WindowSettings()->displayName());
  name.removeIf([](QChar c) { return VelmPeerText::breaksALine(c.unicode()); });
  QAction* welcome = menu->addAction(tr("Welcome %1").arg(name.replace(u'&', QStringLiteral("&&"))));
  welcome->setEnabled(false);
  menu->addSeparator();
  connect(menu->addAction(tr("My Acount...")), &QAction::triggered, this, &AMMainWindow::onMyAccount);
  connect(menu->addAction(tr("Sign-Out")), &QAction::triggered, this, &AMMainWindow::onSignOut);
  menu->popup(QCursor::pos());
}

void AMMainWindow::onSignOut() {
  const int answer = KestoMessageBox::question(this, tr("Confirm Sign-Out"), tr("Are You Sure You Want to Sign-Out?"),
                                               QMessageBox::Ok, QMessageBox::Cancel);
  if (answer == QMessageBox::Ok) signOut();
}

void AMMainWindow::signOut() {
  AMCloudAPI* cloud = AMCloudAPI::sharedInstance();
  VELM_TRAIL(cloud->signoutSync(this));
  if (fQuitting) {
    // Ended while it ran: no sign-in is shown, and the quit its progress dialog refused
    // (a log-out's termination) comes now.
    QCoreApplication::quit();
    return;
  }
  fUi->mSections->clear();
  setContentsSection(kSectionNone);
  enableMessageOverlay(false);
  AMProductModel::sharedInstance()->clear();
  if (!signInOrQuit()) return;
  // A new sign-in starts afresh: the launch sequence picks the section again.
  fUserChoseSection = false;
  buildModels();
  rebuildUI();
  offerSection(kSectionInstalled);
  if (!fUpdateTimer.isActive()) helpTheUser();  // as at the start
}

void AMMainWindow::onLogin() {
  AMCloudAPI* cloud = AMCloudAPI::sharedInstance();
  const int account = WindowSettings()->userID();  // 0: not known
  if (!signInOrQuit()) return;
  if (account == 0 || WindowSettings()->userID() != account) {
    // Another account: nothing of the first one's catalogue stays, nor is its fetch under
    // way merged. The rows go now; the rebuild below brings the section shown back.
    setContentsSection(kSectionNone);
    AMProductModel::sharedInstance()->clear();
  }
  if (cloud->authenticated()) {
    buildModels();
  } else {
    AMProductModel::sharedInstance()->clear();
  }
  rebuildUI();
}

void AMMainWindow::changeLocale(QLocale::Language language) {
  AMSettings* settings = WindowSettings();
  settings->setLanguage(language, false);
  // A choice of the user survives a kill; one that cannot be saved is not promised.
  if (const int err = settings->writeSettings()) {
    KestoMessageBox::warning(this, tr("Language"),
                             tr("The language could not be saved.") + QLatin1Char(' ') +
                                 AMUtils::folderWriteError(QFileInfo(settings->fileName()).absolutePath(), err),
                             QMessageBox::Ok, QMessageBox::NoButton);
    return;
  }
  KestoMessageBox::warning(this, tr("Language"),
                           tr("Changing the language will only take effect when the application is restarted."),
                           QMessageBox::Ok, QMessageBox::NoButton);
}

void AMMainWindow::onIconActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger) restoreMainWindow();
}

void AMMainWindow::runSystemCheck() { AMUtils::runSystemCheckThread(); }

void AMMainWindow::restoreMainWindow() {
  bringToFront();
  helpTheUser();
  fBringToFrontTimer.start();
}

void AMMainWindow::closeEvent(QCloseEvent* e) {
  // Without a tray nothing would bring a hidden window back: the user's close (from the
  // window system, spontaneous) quits there; a close of the program's own minimises.
  if (!hasTray() && e->spontaneous() && !fQuitting) {
    if (!confirmQuit()) {
      e->ignore();
      return;
    }
    aboutToQuit();
  }
  if (fQuitting) {
    KestoMainWindow::closeEvent(e);
    QCoreApplication::quit();
    return;
  }
  if (hasTray()) {
    hide();  // into the tray
  } else {
    showMinimized();  // stays in the task bar
  }
  e->ignore();
}

void AMMainWindow::aboutToQuit() {
  fQuitting = true;
  // The quit is decided: no installer is let run any more, even while something it waits
  // for (the installed scan's product) holds the end of the loop back.
  AMInstallMgr::sharedInstance()->holdStarts();
  AMCloudAPI::sharedInstance()->stopSignOut();
  fScanStop.store(true);
}

bool AMMainWindow::signInOrQuit() {
  AMCloudAPI* cloud = AMCloudAPI::sharedInstance();
  if (fQuitting) return false;  // the application ends already
  // Each turn waits for the user's answer in a dialog.
  while (cloud->signin(this) != kVelmNoErr) {
    // A log-out or termination that closed the dialog has already decided.
    if (fQuitting || confirmQuit()) {
      aboutToQuit();
      QCoreApplication::quit();
      return false;
    }
  }
  return true;
}

bool AMMainWindow::confirmQuit() {
  AMInstallMgr* installs = AMInstallMgr::sharedInstance();
  const std::vector<AMInstallMgr::Work> work = installs->workUnderWay();
  if (work.empty()) return true;
  const QString question = QuitQuestion(work);
  KestoModalDialog<KestoMessageBox> box(tr("Quit Velm Application Manager"), question, window(), false);
  box->addButton(QMessageBox::Ok, nullptr, nullptr, true);
  box->addButton(QMessageBox::Cancel, nullptr, nullptr, true);
  box->setDefaultButton(QMessageBox::Ok);
  // The question follows the work while it is open: a download whose installer starts is
  // said to finish on its own, work that ends leaves it, and once none is left there is
  // nothing to ask (quitting as Exit does then).
  KestoMessageBox* shown = box.get();
  const auto said = std::make_shared<QString>(question);
  const auto follow = [shown, said] {
    if (!shown->isVisible()) return;  // answered: said keeps what the box showed then
    const std::vector<AMInstallMgr::Work> now = AMInstallMgr::sharedInstance()->workUnderWay();
    if (now.empty()) {
      shown->done(QMessageBox::Ok);
      return;
    }
    // A download's progress changes nothing said: the box is laid out again only for a change.
    if (QString text = QuitQuestion(now); text != *said) {
      *said = std::move(text);
      shown->setMainText(*said);
    }
  };
  for (const auto signal : {&AMInstallMgr::progress, &AMInstallMgr::installerLaunched})
    connect(installs, signal, shown, follow, Qt::QueuedConnection);
  connect(installs, &AMInstallMgr::workTakenOver, shown, follow, Qt::QueuedConnection);
  // The words hold from the moment OK is pressed: no installer is let run after it, and one
  // let run just before that the box did not yet say finishes on its own is said, and asked again.
  const QPointer<AMMainWindow> self(this);
  bool held = false;
  bool quit = false;
  for (;;) {
    const int answer = box.exec();
    quit = box && answer == QMessageBox::Ok;
    if (!quit) {
      // Cancel: the work goes on (unless the application quits all the same, as at SIGTERM).
      if (held && self && !self->fQuitting) installs->resumeStarts();
      break;
    }
    const std::vector<AMInstallMgr::Work> now = installs->holdStarts();
    held = true;
    const QStringList lines = said->split(u'\n');
    const bool unsaid = std::any_of(now.begin(), now.end(), [&](const AMInstallMgr::Work& item) {
      return item.installer && !lines.contains(QuitLine(item));
    });
    if (!unsaid || !box) break;
    *said = QuitQuestion(now);
    box->setMainText(*said);
  }
  // A quit decided while the question showed (a termination, a Quit nested in it) goes on.
  quit = quit || (self && self->fQuitting);
  const int left = static_cast<int>(AMInstallMgr::sharedInstance()->workUnderWay().size());
  VelmLogUTF8(quit ? "Quitting while %d installations are under way.\n" : "Not quitting: %d installations are under way.\n",
              left);
  return quit;
}

void AMMainWindow::showEvent(QShowEvent* e) {
  KestoMainWindow::showEvent(e);
  restoreMainWindow();
}

void AMMainWindow::resizeEvent(QResizeEvent* e) {
  if (fOverlay) fOverlay->setFixedSize(fUi->mContents->size());
  KestoMainWindow::resizeEvent(e);
}

void AMMainWindow::connectInstallEngine() {
  AMInstallMgr* installs = AMInstallMgr::sharedInstance();
  connect(installs, &AMInstallMgr::installComplete, this, &AMMainWindow::onInstallComplete, Qt::QueuedConnection);
  connect(installs, &AMInstallMgr::uninstallComplete, this, &AMMainWindow::onUninstallComplete, Qt::QueuedConnection);
  // The manager's own installer replaces this program: the application ends when it starts,
  // whether or not its Updates row still exists.
  connect(
      installs, &AMInstallMgr::installerLaunched, this,
      [this](AMProduct* product) {
        if (!product || !product->isAppManager) return;
        VelmLogUTF8("The application manager's installer started: quitting.\n");
        aboutToQuit();
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);
}

int AMMainWindow::initializeInstallEngine(const VelmQtPath& folder, int logging) {
  AMInstallMgr* installs = AMInstallMgr::sharedInstance();
  installs->setLogging(logging);
  return installs->initialize(folder);
}

bool AMMainWindow::updatesWaiting() {
  return !AMUpdateMgr::createUpdatableList().empty();
}

void workspaceWillPowerOff(AMMainWindow* observer) {
  if (observer) observer->aboutToQuit();
  QCoreApplication::quit();
}
