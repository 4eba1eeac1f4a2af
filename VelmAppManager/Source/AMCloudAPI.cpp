/*
 * Holds the account session and runs the cloud service's calls. initialize reads the stored
 * session and picks the base URL, either from the app mode or from a settings URL that passes
 * RefusalOf. Sign-in and sign-out update both the session and the settings, and the async calls
 * run as jobs on the global thread pool. fSessionLock guards the session, the reauthentication
 * callback and the sign-out cancel state; fJobsLock guards the job list and the live-job count.
 * shutdown cancels every job and waits for all of them before releasing the client.
 */
#include "AMCloudAPI.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "AMSettings.h"
#include "AMSignInDlg.h"
#include "AutoUpdate/UpdateChecker.h"
#include "VelmToolbox/VelmCachedCredentials.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmThreadedProgressCmd.h"

namespace {

// What the log shows in place of a session token.
const char kRedacted[] = "<redacted>";

// Logs never show a token: an empty one prints as "<>", and any other as the redaction marker.
const char* Shown(const QString& session) { return session.isEmpty() ? "<>" : kRedacted; }

AMSettings* CloudSettings() { return AMSettings::sharedInstance(); }

// Deleter that lets unique_ptr release a progress object through VelmProgressRelease.
struct ProgressRelease {
  void operator()(__VelmProgress* progress) const { VelmProgressRelease(progress); }
};

// A cancel callback: a cancel of the progress it is added to cancels the one in context.
void ForwardCancel(__VelmProgress*, void* context, bool cancel) {
  // Only a cancel is forwarded; clearing the cancel on the outer progress leaves context as it is.
  if (cancel) VelmProgressSetCancel(static_cast<__VelmProgress*>(context), true);
}

}  // namespace

const char AMCloudAPI::kMockBaseURL[] = "https://127.0.0.1:8443/api";

const AMCloudAPI::t_Endpoint* AMCloudAPI::endpointForAppMode(int appMode) {
  // Each entry pairs an app-mode value with a base URL, whether a trailing slash is appended, and
  // an optional log line. Mode 0 selects production.
  static const t_Endpoint kEndpoints[] = {
      {0, UpdateChecker::kProductionBaseURL, true, nullptr},
      {'c', UpdateChecker::kStagingBaseURL, true, "Talking to the staging server.\n"},
      {'*', kMockBaseURL, false, "Talking to the Azure mock.\n"},
  };
  for (const t_Endpoint& endpoint : kEndpoints) {
    if (endpoint.appMode == appMode) return &endpoint;
  }
  // An unknown mode gives null, and initialize then logs it without setting a base URL from this
  // table.
  return nullptr;
}

namespace {

// The rule a service URL breaks, with the part of the URL that breaks it.
struct Refusal {
  enum Rule { kNone, kNoHost, kUserInfo, kScheme, kHostName, kNotLoopback } rule = kNone;
  QString part;  // the scheme or the host
};

Refusal RefusalOf(const QString& url) {
  // StrictMode makes malformed input invalid instead of corrected, so it fails as kNoHost.
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return {Refusal::kNoHost, QString()};
  if (!parsed.userInfo().isEmpty()) return {Refusal::kUserInfo, QString()};
  const QString scheme = parsed.scheme().toLower();
  // https to any host is accepted; the checks below apply only to http.
  if (scheme == QLatin1String("https")) return {};
  if (scheme != QLatin1String("http")) return {Refusal::kScheme, scheme};
  const QString host = parsed.host();
  const QHostAddress address(host);
  // QHostAddress is null for a host name, so a host given by name is refused even if it would
  // resolve to this machine.
  if (address.isNull()) return {Refusal::kHostName, host};
  if (!address.isLoopback()) return {Refusal::kNotLoopback, host};
  return {};
}

}  // namespace

QString AMCloudAPI::serviceURLRefusal(const QString& url) {
  const Refusal refusal = RefusalOf(url);
  const QString rule =
      QStringLiteral("http is taken only to a loopback address written as a number (such as 127.0.0.1 or ::1)");
  switch (refusal.rule) {
    case Refusal::kNone:
      return QString();
    case Refusal::kNoHost:
      return QStringLiteral("It is not a URL with a host.");
    case Refusal::kUserInfo:
      return QStringLiteral("It holds a user name or password.");
    case Refusal::kScheme:
      return QStringLiteral("Its scheme is \"%1\".").arg(refusal.part);
    case Refusal::kHostName:
      return QStringLiteral("\"%1\" is a name: %2.").arg(refusal.part, rule);
    case Refusal::kNotLoopback:
      return QStringLiteral("%1 is not a loopback address: %2.").arg(refusal.part, rule);
  }
  // Reached only if refusal.rule holds a value outside the enum.
  return QString();
}

QString AMCloudAPI::serviceURLRefusalShown(const QString& url) {
  // Runs the same checks as serviceURLRefusal, but the wording is for the user and translated in
  // the AMCloudAPI context.
  const Refusal refusal = RefusalOf(url);
  switch (refusal.rule) {
    case Refusal::kNone:
      return QString();
    case Refusal::kNoHost:
      return QCoreApplication::translate(
          "AMCloudAPI", "The service address in the settings was not used: it is not a web address with a host.");
    case Refusal::kUserInfo:
      return QCoreApplication::translate(
          "AMCloudAPI", "The service address in the settings was not used: it holds a user name or password.");
    case Refusal::kScheme:
      return QCoreApplication::translate("AMCloudAPI",
                                         "The service address in the settings was not used: it begins with \"%1\", "
                                         "and only https is taken (http only to this computer).")
          .arg(refusal.part);
    case Refusal::kHostName:
      return QCoreApplication::translate("AMCloudAPI",
                                         "The service address in the settings was not used: http is taken only to "
                                         "this computer's address written as a number (127.0.0.1 or ::1), not to "
                                         "the name \"%1\".")
          .arg(refusal.part);
    case Refusal::kNotLoopback:
      return QCoreApplication::translate("AMCloudAPI",
                                         "The service address in the settings was not used: http is taken only to "
                                         "this computer (127.0.0.1 or ::1), and %1 is another one.")
          .arg(refusal.part);
  }
  return QString();
}

QString AMCloudAPI::refusedServiceURLShown() {
  const QString url = CloudSettings() ? CloudSettings()->serviceURL() : QString();
  // An empty setting means no custom URL, so there is nothing to show.
  return url.isEmpty() ? QString() : serviceURLRefusalShown(url);
}

bool AMCloudAPI::isAcceptableServiceURL(const QString& url) { return serviceURLRefusal(url).isEmpty(); }

AMCloudAPI* AMCloudAPI::sharedInstance() {
  static QMutex mutex;
  static std::atomic<AMCloudAPI*> instance{nullptr};
  QMutexLocker lock(&mutex);
  // The mutex makes creation happen once when several threads make the first call together.
  if (!instance.load()) instance.store(new AMCloudAPI());  // lives until the process ends
  return instance.load();
}

AMCloudAPI::AMCloudAPI() = default;

AMCloudAPI::~AMCloudAPI() = default;

int AMCloudAPI::initialize(int logging, const QString& languageCode) {
  AMSettings* settings = CloudSettings();
  const int appMode = settings ? settings->appMode() : 0;
  {
    QMutexLocker lock(&fSessionLock);
    bool refused = false;
    fSession = settings ? settings->session(&refused) : QString();
    // A stored token past the bound a sign-in takes is not sent, nor kept to be read at the
    // next start: the user signs in again.
    if (refused || fSession.size() > VelmAppMgrAPI::kMaxSessionLength) {
      VelmLogUTF8("Refused the stored session: longer than the %d characters a sign-in takes. It is removed; "
                  "sign in again.\n",
                  VelmAppMgrAPI::kMaxSessionLength);
      fSession.clear();
      settings->setSession(QString());
      settings->writeSettings();
    }
    VelmLogUTF8("Using session %s from prefs.\n", Shown(fSession));
  }
  // Every language code starting with "zh" is sent as zh-CN; all others pass unchanged.
  fLanguage = languageCode.startsWith(QLatin1String("zh")) ? QStringLiteral("zh-CN") : languageCode;

  fClient = CoreRef<VelmAppMgrAPI>::Adopt(new VelmAppMgrAPI());
  fClient->setLogging(logging);
  if (const t_Endpoint* endpoint = endpointForAppMode(appMode)) {
    fClient->setBaseURL(QString::fromLatin1(endpoint->baseURL));
    fClient->appendTrailingSlash = endpoint->trailingSlash;
    if (endpoint->logLine) VelmLogUTF8("%s", endpoint->logLine);
  } else {
    VelmLogUTF8("Unknown app mode %d.\n", appMode);
  }
  const QString serviceURL = settings ? settings->serviceURL() : QString();
  // A settings URL overrides the app-mode endpoint only when RefusalOf finds nothing. A refused
  // URL leaves the endpoint's URL in place and is logged with its reason.
  if (!serviceURL.isEmpty()) {
    const QString refusal = serviceURLRefusal(serviceURL);
    if (refusal.isEmpty()) {
      fClient->setBaseURL(serviceURL);
      // A custom URL is used exactly as written, with no trailing slash appended.
      fClient->appendTrailingSlash = false;
      VelmLogUTF8("Talking to the service at %s.\n", qUtf8Printable(serviceURL));
    } else {
      VelmLogUTF8("Ignoring the service URL %s: only https, or http on this machine. %s\n", qUtf8Printable(serviceURL),
                  qUtf8Printable(refusal));
    }
  }
  // Always returns success; an unknown mode or a refused URL is only logged.
  return kVelmNoErr;
}

void AMCloudAPI::setServiceURL(const QString& baseURL, bool trailingSlash) {
  if (!fClient) return;
  fClient->setBaseURL(baseURL);
  fClient->appendTrailingSlash = trailingSlash;
}

bool AMCloudAPI::authenticated() {
  QMutexLocker lock(&fSessionLock);
  return !fSession.isEmpty();
}

QString AMCloudAPI::session() {
  QMutexLocker lock(&fSessionLock);
  return fSession;
}

int AMCloudAPI::sessionPrompts(QWidget* parent) {
  // Prompts only when no session is held.
  if (authenticated()) return kVelmNoErr;
  return signin(parent);
}

int AMCloudAPI::signin(QWidget* parent) {
  AMSignInDlg dialog(this, parent);
  // A dismissed dialog gives kVelmErrCancelled without a trail.
  if (!dialog.run()) return kVelmErrCancelled;
  if (const int error = dialog.errorCode()) return VELM_TRAIL(error);

  // A credential cache that cannot be written does not undo the sign-in.
  VELM_TRAIL(VelmCachedCredentials::save(dialog.email(), dialog.password(), dialog.userid()));
  if (AMSettings* settings = CloudSettings()) {
    settings->setDisplayName(dialog.displayName());
    settings->setUserID(dialog.userid());
    settings->writeSettings();
  }
  return kVelmNoErr;
}

namespace {
std::atomic<int> gSignOutBoundMs{AMCloudAPI::kSignOutBoundMs};
std::atomic<bool> gSignOutBoundMayStart{true};
}  // namespace

void AMCloudAPI::setSignOutBoundMayStart(bool mayStart) { gSignOutBoundMayStart.store(mayStart); }

// Zero or a negative value restores kSignOutBoundMs.
void AMCloudAPI::setSignOutBoundMs(int ms) { gSignOutBoundMs.store(ms > 0 ? ms : kSignOutBoundMs); }

int AMCloudAPI::signOutBoundMs() { return gSignOutBoundMs.load(); }

int AMCloudAPI::signoutSync(QWidget* parent) {
  // Nothing sends the signed-out session again (the catalogue's own retries included), and a
  // refusal of it that comes later asks for no sign-in.
  QString signedOut;
  {
    QMutexLocker lock(&fSessionLock);
    // Taken out under the lock before any network call; signedOut keeps the token for the logout
    // request.
    signedOut = std::exchange(fSession, QString());
  }
  if (AMSettings* settings = CloudSettings()) {
    settings->setDisplayName(QString());
    settings->setUserID(0);
    settings->setSession(QString());
    settings->writeSettings();
  }
  // The returned status comes from clearing the cached credentials alone; the service's answer
  // below is only logged.
  const int status = VELM_TRAIL(VelmCachedCredentials::clear());

  VelmAppMgrAPI* client = fClient.get();
  if (client) {
    {
      QMutexLocker lock(&fSessionLock);
      // Reset before the run, so a stop left over from an earlier sign-out does not cancel this
      // one.
      fSignOutStopped = false;
    }
    VelmThreadedProgressCmd command;
    // The user may stop waiting for the service; so does Exit or a termination (stopSignOut);
    // and nothing waits longer than kSignOutBoundMs, as the window waits for it without a loop
    // once the application quits. The request has a progress object of its own, so that each
    // of them ends it whatever run the worker is handed: this one's, one it nests in, or none
    // (a stray end closed this one's dialog before its worker started).
    command.setCancelEnabled(true);
    const std::unique_ptr<__VelmProgress, ProgressRelease> request(VelmProgressCreate());
    // Set by the bound thread, so the log can tell a timeout from a stop.
    std::atomic<bool> bounded{false};
    const int result = command.execute(
        QCoreApplication::translate("AMCloudAPI", "Logging Out..."), true,
        [this, client, signedOut, &bounded, request = request.get()](__VelmProgress* progress) {
          // The dialog's Cancel reaches the request, one pressed before this point too (a run
          // this one nests in, cancelled already).
          if (progress) {
            // Removed again after logout returns, since request lives only until signoutSync ends.
            VelmProgressAddCancelCB(progress, ForwardCancel, request);
            if (VelmProgressGetCancel(progress)) VelmProgressSetCancel(request, true);
          }
          {
            QMutexLocker lock(&fSessionLock);
            // Published under the lock so stopSignOut can cancel it; a stop that came earlier is
            // applied here at once.
            fSignOutProgress = request;
            if (fSignOutStopped) VelmProgressSetCancel(request, true);
          }
          std::mutex doneLock;
          std::condition_variable doneSignal;
          bool done = false;
          std::thread bound;
          try {
            // When starting is disallowed, this takes the same path as a thread that failed to
            // start, and logout then runs with no timer.
            if (!gSignOutBoundMayStart.load()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            bound = std::thread([&] {
              std::unique_lock<std::mutex> lock(doneLock);
              // Wakes early once done is set; only a full timeout sets bounded and cancels
              // request.
              if (doneSignal.wait_for(lock, std::chrono::milliseconds(signOutBoundMs()), [&] { return done; })) return;
              bounded.store(true);
              VelmProgressSetCancel(request, true);
            });
          } catch (const std::system_error& error) {
            VelmLogUTF8("The sign-out's bound could not start (%s): the exchange's own bounds hold.\n", error.what());
          }
          int httpStatus = 0;
          // request is the progress object here, so a cancel from the dialog, from stopSignOut or
          // from the bound all reach this call.
          const int status = client->logout({signedOut}, request, httpStatus);
          {
            std::lock_guard<std::mutex> lock(doneLock);
            // done is set under doneLock before the notify, so the bound thread cannot miss the
            // wakeup between its check and its wait.
            done = true;
          }
          doneSignal.notify_all();
          // Joined before the lambda returns, so the thread never touches request, doneLock or
          // bounded after this frame is gone.
          if (bound.joinable()) bound.join();
          if (progress) VelmProgressRemoveCancelCB(progress, ForwardCancel, request);
          QMutexLocker lock(&fSessionLock);
          // Cleared before the lambda returns, since request is released when signoutSync leaves.
          fSignOutProgress = nullptr;
          return status;
        },
        parent);
    // A cancel, whether from the timeout or a stop, is logged but not returned, because the local
    // sign-out has already happened.
    if (result == kVelmErrCancelled) {
      VelmLogUTF8(bounded.load() ? "The service did not answer the sign-out within %d s: stopped waiting.\n"
                                 : "Stopped waiting for the service to sign the session out.\n",
                  signOutBoundMs() / 1000);
    } else {
      VELM_TRAIL(result);
    }
  }
  return status;
}

void AMCloudAPI::stopSignOut() {
  QMutexLocker lock(&fSessionLock);
  fSignOutStopped = true;
  // A stop during the run cancels its request. A stop before the run is picked up when the worker
  // publishes request.
  if (fSignOutProgress) VelmProgressSetCancel(fSignOutProgress, true);
}

void AMCloudAPI::setSession(const QString& session) {
  QMutexLocker lock(&fSessionLock);
  fSession = session;
  if (AMSettings* settings = CloudSettings()) {
    settings->setSession(session);
    settings->writeSettings();
  }
}

void AMCloudAPI::setLoginSession(int jobId, const QString& session) {
  // Only the latest login's session is stored; the answer to an older loginAsync is dropped.
  if (jobId == fLatestLogin.load()) setSession(session);
}

void AMCloudAPI::setNeedsReauthenticate(const QString& rejected) {
  std::function<void()> callback;
  {
    QMutexLocker lock(&fSessionLock);
    // Only a refusal of the token held now clears it; a refusal of an older token or a signed-out
    // one is ignored.
    if (fSession.isEmpty() || fSession != rejected) return;
    fSession.clear();
    callback = fReauthenticate;
  }
  // Called after the lock is released, so the callback may call back into this object.
  if (callback) callback();
}

void AMCloudAPI::setReauthenticateCallback(std::function<void()> callback) {
  QMutexLocker lock(&fSessionLock);
  fReauthenticate = std::move(callback);
}

int AMCloudAPI::loginAsync(const QString& email, const QString& password, LoginCompletion completion, int* jobId) {
  if (!fClient) return VELM_TRAIL(kVelmErrCannotOperate);
  const int id = nextJobId();
  if (jobId) *jobId = id;
  // Recorded before the job starts, so setLoginSession accepts only this id.
  fLatestLogin.store(id);
  startJob(new AMSessionLogin(this, fClient.get(), id, email, password, std::move(completion)));
  return kVelmNoErr;
}

int AMCloudAPI::logoutAsync(const QString& session, LogoutCompletion completion) {
  if (!fClient) return VELM_TRAIL(kVelmErrCannotOperate);
  VelmLogUTF8("Logout session %s.\n", Shown(session));
  startJob(new AMSessionLogout(this, fClient.get(), nextJobId(), session, std::move(completion)));
  return kVelmNoErr;
}

int AMCloudAPI::productsAsync(ProductsCompletion completion, int* jobId) {
  const QString current = session();
  // Refused when there is no session, or before initialize has made a client.
  if (current.isEmpty() || !fClient) return VELM_TRAIL(kVelmErrCannotOperate);
  const int id = nextJobId();
  if (jobId) *jobId = id;
  startJob(new AMGetProductsAPI(this, fClient.get(), id, current, fLanguage, std::move(completion)));
  return kVelmNoErr;
}

void AMCloudAPI::cancelJob(int jobId) {
  QMutexLocker lock(&fJobsLock);
  for (AMCloudAPIBase* job : fJobs) {
    // This only cancels; the job leaves the list through jobDone.
    if (job->jobId() == jobId) VelmProgressSetCancel(job->progress(), true);
  }
}

void AMCloudAPI::startJob(AMCloudAPIBase* job) {
  {
    QMutexLocker lock(&fJobsLock);
    fJobs.push_back(job);
    // fLiveJobs counts jobs not yet gone. jobGone lowers it, separately from jobDone, which
    // removes the job from fJobs.
    ++fLiveJobs;
  }
  QThreadPool::globalInstance()->start(job, 0);
}

void AMCloudAPI::jobGone() {
  QMutexLocker lock(&fJobsLock);
  --fLiveJobs;
}

void AMCloudAPI::jobDone(int, QRunnable* job) {
  QMutexLocker lock(&fJobsLock);
  const auto it = std::find(fJobs.begin(), fJobs.end(), job);
  if (it != fJobs.end()) fJobs.erase(it);
}

int AMCloudAPI::jobCount() {
  QMutexLocker lock(&fJobsLock);
  // Counts jobs not yet done; a done job may still exist until jobGone.
  return static_cast<int>(fJobs.size());
}

void AMCloudAPI::shutdown() {
  VelmLogUTF8("Shutting down AMCloudAPI.\n");
  {
    QMutexLocker lock(&fJobsLock);
    for (AMCloudAPIBase* job : fJobs) VelmProgressSetCancel(job->progress(), true);
  }
  // Until every job has been deleted on its pool thread, its client reference with it: nothing
  // of a job runs once this returns.
  for (;;) {
    {
      QMutexLocker lock(&fJobsLock);
      if (fJobs.empty() && fLiveJobs == 0) break;
    }
    // Polls every 5 ms with no lock held, so finishing jobs can take fJobsLock.
    QThread::msleep(5);
  }
  // Released only after the wait ends, because each job was handed this client's pointer.
  fClient = nullptr;
  VelmLogUTF8("AMCloudAPI is shutdown.\n");
}
