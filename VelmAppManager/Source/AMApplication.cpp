/*
 * Runs the application's life. run() calls initializeUI, which brings up settings, logging, crash
 * reporting, fonts, the locale with its translators, the style, the cloud client, the downloader,
 * and every shared engine and model on the GUI thread. It then builds the main window, arms
 * autostart, termination handling and the single-instance listener, and posts the launch-finished
 * event before entering the event loop. The event override turns that event, Qt's quit and the
 * frameworks' custom events into window actions. At quit, the directly connected onAboutToQuit
 * saves the installed model and stops the engines, and run shuts the cloud client down only after
 * a zero exit code.
 */
#include "AMApplication.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "AMCache.h"
#include "AMCloudAPI.h"
#include "AMDownloadMgr.h"
#include "AMIconDecoder.h"
#include "AMInstallMgr.h"
#include "AMInstalledModel.h"
#include "AMLoginItem.h"
#include "AMMainWindow.h"
#include "AMProductDB.h"
#include "AMProductModel.h"
#include "AMSettings.h"
#include "AMSingleInstance.h"
#include <CoreFoundation/CFRef.h>
#include "KestoFont.h"
#include "KestoStyle.h"
#include "KestoStyleTheme.h"
#include "VelmAppDidFinishLaunchingEvent.h"
#include "CrashReport/VelmCrashReport.h"
#include "VelmCrashUserInfoEvent.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLocale.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmQtLocale.h"
#include "VelmNotesReader.h"
#include "VelmQtNetwork.h"
#include "VelmQtStringUtils.h"
#include "VelmQuitEvent.h"

namespace {

// The stored privacy state that means consent; crash reports are sent automatically only in this
// state.
constexpr int kParticipate = 0;

// Write end of the signal pipe; the handler only writes one byte to it.
int sSignalPipe[2] = {-1, -1};

// Runs in signal context, so it does only a write and restores errno for the code it interrupted.
// The pipe is non-blocking, so a full pipe drops the byte instead of hanging the handler. One
// pending byte is enough, because the reader drains everything on each wake-up.
void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(sSignalPipe[1], &byte, 1);
  errno = saved;
}

// An empty setting becomes null, so the crash reporter gets no name or email at all rather than an
// empty one. The caller adopts the created string and releases it.
CFStringRef NullableCFString(const QString& text) {
  return text.isEmpty() ? nullptr : VelmQtStringUtils::createCFStringRefFromQString(text);
}

AMSettings* Settings() { return AMSettings::sharedInstance(); }

// The application's font has no glyphs for Japanese, Korean or Chinese: those come from
// Noto Sans CJK (fonts-noto-cjk), the variant of the user-interface language first, so that
// shared ideographs take that language's shapes.
void SubstituteEastAsianFonts(QLocale::Language language) {
  static const struct {
    QLocale::Language language;
    const char* family;
  } kVariants[] = {{QLocale::Japanese, "Noto Sans CJK JP"},
                   {QLocale::Korean, "Noto Sans CJK KR"},
                   {QLocale::Chinese, "Noto Sans CJK SC"}};
  // Orders the variants with the user-interface language's match first, then the rest in table
  // order. For example, Korean gives KR, JP, SC, and any language outside the table (German, say)
  // gives JP, KR, SC.
  QStringList families;
  for (const auto& variant : kVariants)
    if (variant.language == language) families.append(QString::fromLatin1(variant.family));
  for (const auto& variant : kVariants)
    if (variant.language != language) families.append(QString::fromLatin1(variant.family));
  // Registered against the application font's family, so characters that family lacks are looked
  // up in this list in order.
  QFont::insertSubstitutions(KestoFont::getFontFamily(), families);
}

}  // namespace

// English has null resources and no core code, so it loads no translators and leaves the core
// language alone. A language outside the table makes languageEntry return null through its linear
// search.
const AMApplication::t_Language AMApplication::kLanguages[11] = {
    {QLocale::Chinese, &kVelmLocaleLanguageCodeZH, ":Localization/qtbase_zhCN", ":Localization/VelmAppManager_zh-CN",
     "Chinese"},
    {QLocale::Dutch, &kVelmLocaleLanguageCodeNL, ":Localization/qtbase_nl", ":Localization/VelmAppManager_nl", "Dutch"},
    {QLocale::English, nullptr, nullptr, nullptr, nullptr},
    {QLocale::French, &kVelmLocaleLanguageCodeFR, ":Localization/qtbase_fr", ":Localization/VelmAppManager_fr",
     "French"},
    {QLocale::German, &kVelmLocaleLanguageCodeDE, ":Localization/qtbase_de", ":Localization/VelmAppManager_de",
     "German"},
    {QLocale::Italian, &kVelmLocaleLanguageCodeIT, ":Localization/qtbase_it", ":Localization/VelmAppManager_it",
     "Italian"},
    {QLocale::Japanese, &kVelmLocaleLanguageCodeJP, ":Localization/qtbase_ja", ":Localization/VelmAppManager_ja",
     "Japanese"},
    {QLocale::Korean, &kVelmLocaleLanguageCodeKO, ":Localization/qtbase_ko", ":Localization/VelmAppManager_ko",
     "Korean"},
    {QLocale::Portuguese, &kVelmLocaleLanguageCodePT, ":Localization/qtbase_pt", ":Localization/VelmAppManager_pt",
     "Portuguese"},
    {QLocale::Russian, &kVelmLocaleLanguageCodeRU, ":Localization/qtbase_ru", ":Localization/VelmAppManager_ru",
     "Russian"},
    {QLocale::Spanish, &kVelmLocaleLanguageCodeES, ":Localization/qtbase_es", ":Localization/VelmAppManager_es",
     "Spanish"},
};

const char AMApplication::kHelperIdentifier[] = "com.zaduzorozorez.VelmAppManagerHelper";

const AMApplication::t_Language* AMApplication::languageEntry(QLocale::Language language) {
  for (const t_Language& entry : kLanguages) {
    if (entry.language == language) return &entry;
  }
  return nullptr;
}

// Outside any namespace, as Q_INIT_RESOURCE asks.
static void InitializeResourcesOnce() {
  Q_INIT_RESOURCE(VelmAppManager);
  Q_INIT_RESOURCE(VelmAppManagerLocalization);
}

void AMApplication::initializeResources() {
  // A function-local static is initialized exactly once, even across threads, so later calls from
  // the constructor or tests register nothing twice.
  static const bool done = (InitializeResourcesOnce(), true);
  (void)done;
}

bool AMApplication::hasMinimizeFlag(int argc, const char* const* argv) {
  // Starts at 1 to skip the program name. Only an exact match counts, so "--minimize" or
  // "-minimize=1" do not.
  for (int i = 1; i < argc; ++i) {
    if (qstrcmp(argv[i], "-minimize") == 0) return true;
  }
  return false;
}

AMApplication::AMApplication(int& argc, char** argv)
    : QApplication(argc, argv), fMinimize(hasMinimizeFlag(argc, argv)) {
  initializeResources();
}

AMApplication::~AMApplication() {
  if (QThread* thread = QThread::currentThread(); thread->isRunning()) thread->setPriority(QThread::NormalPriority);
  // The window is destroyed before the application fonts are unloaded below.
  fMainWindow.reset();
  // Release notes still being read hold nothing of the window's: Exit waits for them briefly.
  if (!VelmNotesReader::waitForAll(std::chrono::seconds(1)))
    VelmLogUTF8("Release notes still being read at exit are left to end.\n");
  KestoFont::unloadApplicationFonts();
  // Default handlers come back only when watchTermination opened the pipe. A signal during the
  // rest of teardown then ends the process instead of writing to a pipe whose notifier is gone.
  if (sSignalPipe[0] >= 0) {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
}

__VelmProduct* AMApplication::product() const {
  return VelmProductGetProductByID(VelmProductIDType::kVelmProductAppManager, nullptr);
}

int AMApplication::run() {
  initializeUI();

  fMainWindow = std::make_unique<AMMainWindow>();
  const int status = fMainWindow->setupUI(fMinimize);
  // A failed setup never enters the event loop, so aboutToQuit and onAboutToQuit do not run. A
  // user's cancel is not trailed as an error, but crash reporting is still shut down.
  if (status != kVelmNoErr) {
    if (status != kVelmErrCancelled) VELM_TRAIL(status);
    VelmCrashReportShutdown();
    return status;
  }
  checkupAutomaticStartup();
  watchTermination();
  // Without the socket a second start cannot reach this one; the application still runs.
  VELM_TRAIL(AMSingleInstance::sharedInstance()->listen(this, [this] { onShowRequested(); }));
  // High priority puts the launch-finished event ahead of other pending events when exec starts;
  // event() handles it.
  postEvent(this, new VelmAppDidFinishLaunchingEvent(fMainWindow.get()), Qt::HighEventPriority);

  const int exitCode = exec();
  // The cloud client is shut down only on a zero exit code, while crash reporting is shut down on
  // every exit.
  if (exitCode == 0) shutdown();
  VelmCrashReportShutdown();
  return exitCode;
}

void AMApplication::initializeUI() {
  VelmProcessInit();
  AMSettings::initialize(product());
  // The logging level is read once and handed to both the cloud client and the downloader.
  const int logging = Settings()->logging();
  VelmQtLocale::initialize();
  initializeLogging();
  initializeCrashReporting();
  // Fonts are loaded before initializeStyling, which asks KestoFont for the family and main font.
  KestoFont::loadApplicationFonts();
  initializeLocale();
  initializeStyling();

  const QString languageCode = QLocale::languageToCode(Settings()->language());
  if (const int status = AMCloudAPI::sharedInstance()->initialize(logging, languageCode);
      status != kVelmNoErr && status != kVelmErrCancelled) {
    VELM_TRAIL(status);
  }
  // A direct connection runs onAboutToQuit synchronously inside the emission, before exec returns
  // to run.
  connect(this, &QCoreApplication::aboutToQuit, this, &AMApplication::onAboutToQuit, Qt::DirectConnection);

  VelmLogUTF8("Initializing the downloader.\n");
  if (const int status = AMDownloadMgr::intialize(); status != kVelmNoErr) VELM_TRAIL(status);
  if (AMDownloadMgr* downloads = AMDownloadMgr::sharedInstance()) downloads->setLogging(logging);

  // Every engine and model is made here, on the GUI thread, before a worker can ask for
  // one: their timers and queued signals belong to this thread.
  VelmQtNetwork::sharedInstance();
  // Made before any worker thread can ask for them, because their timers and queued signals belong
  // to the creating thread.
  AMProductDB::sharedInstance();
  AMCache::sharedInstance();
  AMProductModel::sharedInstance();
  AMInstalledModel::sharedInstance();
  AMInstallMgr::sharedInstance();
}

void AMApplication::initializeLogging() {
  CFURLRef logURL = nullptr;
  const int status = VelmProductGetLogFilePathCopy(product(), &logURL);
  if (status != kVelmNoErr || logURL == nullptr) {
    // Without a log file the application still runs; the message, and the log, go to
    // standard error (unless the maker's default log file can be had).
    std::fprintf(stderr, "Could not initialize logging, VelmProductGetLogFilePathCopy returned: %d\n", status);
    VelmLogAddFileLogger(nullptr);
    return;
  }
  // Adopt takes over the reference returned by the Copy call, so the URL is released when this
  // scope ends.
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(logURL);
  VelmLogAddFileLogger(url.get());
  // The blank line separates this run's entries from earlier runs in the appended log.
  VelmLog(CFSTR("\n"));
  VelmLog(CFSTR("Starting build: %@"), VelmProcessGetBuildString());
}

void AMApplication::initializeCrashReporting() {
  AMSettings* settings = Settings();
  CFRef<CFStringRef> name = CFRef<CFStringRef>::Adopt(NullableCFString(settings->crashReportUserName()));
  CFRef<CFStringRef> email = CFRef<CFStringRef>::Adopt(NullableCFString(settings->crashReportUserEmail()));
  VelmCrashReportSetUserName(name.get());
  VelmCrashReportSetUserEmail(email.get());
  CFRef<CFStringRef> uuid =
      CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(settings->analyticsUUID()));
  settings->writeSettings();  // the new identifier is kept from the first run on

  // Automatic sending only once the user has agreed (an absent state asks first).
  const bool autoSend = settings->analyticsPrivacyState() == kParticipate;
  // Started before the log lines below, so the identifier, name and email are recorded once the
  // reporter is running.
  VelmCrashReportStartup(uuid.get(), kVelmProductAppManager, 0, 1, autoSend);

  const struct {
    CFStringRef value;
    CFStringRef format;
  } lines[] = {{uuid.get(), CFSTR("User ID: %@")}, {name.get(), CFSTR("User Name: %@")},
               {email.get(), CFSTR("User Email: %@")}};
  // A null name or email, which comes from an empty setting, is left out of the log.
  for (const auto& line : lines) {
    if (line.value) VelmLogWithParams(3, CFSTR("CrashReport"), 0, line.format, line.value);
  }
}

void AMApplication::initializeLocale() {
  VelmLogUTF8("System Locale: %s\n", qUtf8Printable(QLocale::system().bcp47Name()));
  // Keeps the system's territory and takes the language from settings. The call below may replace
  // this default once more for a supported non-English language.
  QLocale::setDefault(QLocale(Settings()->language(), QLocale().territory()));
  VelmLogUTF8("Default Locale: %s\n", qUtf8Printable(QLocale().bcp47Name()));
  initializeNonEnglishLocaleIfAllowed();

  const QLocale::Language current = VelmQtLocale::getCurrentLanguage();
  const t_Language* entry = languageEntry(current);
  if (!entry) {
    VelmLogUTF8("Locale is not supported in this application.\n");
    return;
  }
  // Both the Qt base catalogue and the application's own catalogue are installed. If either fails
  // to load, the failure is only logged and start-up goes on with the other.
  if (!entry->qtResource || VelmQtLocale::isEnglish()) return;
  VelmLogUTF8("Loading Qt %s language resources\n", entry->logWord);
  VelmLogUTF8("Loading Kesto %s language resources\n", entry->logWord);
  installTranslator(QString::fromLatin1(entry->qtResource), "Translator failed to load qt translation resource.");
  installTranslator(QString::fromLatin1(entry->ownResource),
                    "Translator failed to load Quorvane translation resource.");
}

void AMApplication::initializeNonEnglishLocaleIfAllowed() {
  AMSettings* settings = Settings();
  const QLocale::Language language = settings->language();
  const t_Language* entry = languageEntry(language);
  // Unsupported languages and English, whose entry has no core code, return here and keep the
  // default locale set by the caller.
  if (!entry || !entry->coreCode) return;
  QLocale locale(language, QLocale().territory());
  // Numbers are then formatted without group separators, for example 1234 rather than 1.234 in
  // German.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(locale);
  settings->setLanguage(language, true);
  // Hands the same language to the core library, so its texts match the Qt side.
  VelmLocaleSetDefaultLanguageCode(*entry->coreCode);
}

bool AMApplication::installTranslator(const QString& resource, const char* failureText) {
  // Parented to the application, so it is deleted with it even when the load fails.
  auto* translator = new QTranslator(this);  // owned by the application, loaded or not
  // The empty directory uses the resource path as it stands, and the empty suffix lets Qt append
  // .qm.
  if (!translator->load(resource, QString(), QString(), QString())) {
    VelmLogWithParams(1, CFSTR("AMApplication::initialize"), -1, CFSTR("%s"), failureText);
    return false;
  }
  QCoreApplication::installTranslator(translator);
  // Counts only translators that loaded: 0 for English and 2 when both catalogues load.
  ++fInstalledTranslators;
  return true;
}

void AMApplication::initializeStyling() {
  KestoStyleTheme::loadConfig(QStringLiteral("base"), QStringLiteral("blue"));
  QApplication::setStyle(new KestoStyle());
  // QLocale() here is the default set by initializeLocale, so this must run after it. The
  // substitutions are registered before setFont applies the main font.
  SubstituteEastAsianFonts(QLocale().language());
  QApplication::setFont(KestoFont::mainFont());
}

int AMApplication::checkupAutomaticStartup() {
  // The helper string is built only for the log lines below. The result never changes the return
  // value, which is kVelmNoErr in every case.
  CFStringRef bundleId = CFBundleGetIdentifier(CFBundleGetMainBundle());
  CFRef<CFStringRef> helper = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@.helper"), bundleId));
  const bool enabled = AMLoginItemSetEnabled(QString::fromLatin1(kHelperIdentifier),
                                             QCoreApplication::applicationFilePath(), true);
  if (enabled) {
    VelmLog(CFSTR("%@ Apple Photos Helper - appID: %@, helperID: %@"), CFSTR("Start"), bundleId, helper.get());
  } else {
    VelmLog(CFSTR("Failed to %@ Apple Photos Helper - appID: %@, helperID: %@"), CFSTR("start"), bundleId,
            helper.get());
  }
  return kVelmNoErr;
}

bool AMApplication::event(QEvent* e) {
  const int type = e->type();
  // The window is told about the quit before the base class handles the event, so it can act
  // before aboutToQuit is emitted.
  if (type == QEvent::Quit && fMainWindow) {
    fMainWindow->aboutToQuit();
    return QApplication::event(e);
  }
  if (type == VelmAppDidFinishLaunchingEvent::kEventType && fMainWindow) {
    // Started with "-minimize" (the autostart entry), the window stays in the tray; without
    // a tray it shows, as a window closed there would leave nothing on screen.
    if (!fMinimize || !fMainWindow->hasTray()) {
      fMainWindow->show();
      QApplication::setActiveWindow(fMainWindow.get());
    }
    // A launch step that fails closes the window, while a cancel is closed without being trailed
    // as an error.
    const int status = fMainWindow->appDidFinishLaunching();
    if (status != kVelmNoErr) {
      if (status != kVelmErrCancelled) VELM_TRAIL(status);
      fMainWindow->close();
    }
    return true;
  }
  if (type == VelmCrashUserInfoEvent::kEventType) {
    // The cast guards against an event of a different class that carries the same type number.
    // Returning false leaves the event marked as not handled.
    if (const auto* info = dynamic_cast<const VelmCrashUserInfoEvent*>(e)) saveCrashReportUserInfo(info);
    return false;
  }
  // Custom events that arrive before the window exists, or after it is gone, fall through to
  // QApplication.
  if (type == VelmQuitEvent::kEventType && fMainWindow) {
    fMainWindow->close();
    return true;
  }
  return QApplication::event(e);
}

void AMApplication::saveCrashReportUserInfo(const VelmCrashUserInfoEvent* event) {
  AMSettings* settings = Settings();
  if (!settings) return;
  settings->setCrashReportUserName(event->userName());
  settings->setCrashReportUserEmail(event->userEmail());
  // Written at once; initializeCrashReporting reads the name and email again at the next start.
  settings->writeSettings();
}

int AMApplication::onAboutToQuit() {
  AMInstalledModel* installed = AMInstalledModel::sharedInstance();
  VelmLogUTF8("Shutting down the installed product model.\n");
  VELM_TRAIL(installed->save());
  VelmLogUTF8("Shutting down the install manager.\n");
  AMInstallMgr::sharedInstance()->shutdown();
  // An installation confirmed while the install thread was ending is kept too.
  VELM_TRAIL(installed->save());
  VelmLogUTF8("Shutting down the icon decoders.\n");
  VELM_TRAIL(AMIconDecoder::sharedInstance()->shutdown());
  VelmLogUTF8("Shutting down the downloader.\n");
  AMDownloadMgr* downloads = AMDownloadMgr::sharedInstance();
  // The downloader is stopped last. Its status is returned, or no-error when none was made.
  return downloads ? VELM_TRAIL(downloads->shutdown()) : kVelmNoErr;
}

void AMApplication::quitAppMgr() {
  // A refused confirmation leaves the application running. Exit code 0 lets run call shutdown
  // after the loop.
  if (fMainWindow && !fMainWindow->confirmQuit()) return;
  if (fMainWindow) fMainWindow->aboutToQuit();
  QCoreApplication::exit(0);
}

void AMApplication::shutdown() { AMCloudAPI::sharedInstance()->shutdown(); }

void AMApplication::onShowRequested() {
  VelmLogUTF8("Another start of the application asked for the window.\n");
  if (!fMainWindow) return;
  fMainWindow->restoreMainWindow();
  // A dialog of the launch sequence (agreement, sign-in) stays in front of the window.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
}

void AMApplication::watchTermination() {
  connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { onTerminationRequested(); },
          Qt::DirectConnection);
  // The pipe is created only once per process. O_NONBLOCK keeps the handler's write from blocking
  // and ends the drain loop when the pipe is empty; O_CLOEXEC keeps child processes from
  // inheriting it.
  if (sSignalPipe[0] < 0 && ::pipe2(sSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    VELM_TRAIL(errno);
    return;
  }
  fSignalNotifier = new QSocketNotifier(sSignalPipe[0], QSocketNotifier::Read, this);
  connect(fSignalNotifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    // Drains every pending byte, so a burst of signals seen in one activation leads to a single
    // onTerminationRequested call.
    while (::read(sSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    onTerminationRequested();
  });
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  // The handlers are installed only after the notifier exists, so the first byte written already
  // has a reader.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

void AMApplication::onTerminationRequested() {
  VelmLogUTF8("Log-out or termination requested.\n");
  if (fMainWindow) {
    workspaceWillPowerOff(fMainWindow.get());
  } else {
    // With no window yet, the event loop is asked to quit directly.
    QCoreApplication::quit();
  }
}
