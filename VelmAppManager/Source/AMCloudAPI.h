#pragma once
// The application manager's connection to the cloud account service: owns the REST client,
// picks its endpoint from the AppMode setting, keeps the session token in memory and in the
// settings (where it is stored sealed, never in the clear), runs every call as a job on
// Qt's global thread pool and tracks the jobs so that shutdown can cancel and wait for them.
// A catalogue reply of HTTP 401 empties the session and calls the re-authentication
// callback once. Also carries the modal sign-in and the synchronous sign-out.
//
// Threads: the GUI thread calls initialize, signin, signoutSync, sessionPrompts, the *Async
// calls and shutdown; the pool threads run the jobs and their completion functions, which
// callers that touch widgets pass on with a queued signal. The sign-out's request runs on
// its progress dialog's worker with a progress object of its own (the dialog's Cancel
// forwarded to it), beside a thread that cancels it past kSignOutBoundMs (woken when the
// request ends, joined before the worker returns); the GUI thread takes its events meanwhile
// (VelmThreadedProgressCmd), so a termination's stopSignOut reaches the request. Two locks, never held together:
// the session lock (the session, the callback, the sign-out's progress and the session's
// settings write) and the
// jobs lock (the job list and the count of jobs not yet deleted). The session token never reaches the log.
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

#include "AMCloudAPIBase.h"
#include "VelmCore/VelmProgress.h"
#include "VelmCore/CBaseCore.h"
#include "VelmAppMgrAPI.h"

class QRunnable;
class QWidget;

class AMCloudAPI : public CBaseCore {
 public:
  typedef AMSessionLogin::Completion LoginCompletion;
  typedef AMSessionLogout::Completion LogoutCompletion;
  typedef AMGetProductsAPI::Completion ProductsCompletion;

  // The endpoint of one AppMode value.
  struct t_Endpoint {
    int appMode;
    const char* baseURL;
    bool trailingSlash;  // "/" after every call path
    const char* logLine;  // null: nothing logged
  };
  // The local mock's default address (tools/MockCloud).
  static const char kMockBaseURL[];
  // The endpoint of the mode; null for an unknown mode (no base URL: every call fails).
  static const t_Endpoint* endpointForAppMode(int appMode);
  // Whether a ServiceURL setting may replace the mode's base URL: https, or http on a
  // loopback address only.
  static bool isAcceptableServiceURL(const QString& url);
  // Why the URL is not acceptable, in one English sentence for the log (which rule it
  // breaks: no host, user information, another scheme, or http to a name or to an address
  // that is not loopback); empty when it is acceptable.
  static QString serviceURLRefusal(const QString& url);
  // The same refusal as the window tells it, in the user's language (the address in the
  // settings was not used, and the rule it breaks); empty when the URL is acceptable.
  static QString serviceURLRefusalShown(const QString& url);
  // Why the ServiceURL setting was not taken, as serviceURLRefusalShown tells it; empty
  // when the setting is empty or taken.
  static QString refusedServiceURLShown();

  // The process's instance, created on first use under a static mutex.
  static AMCloudAPI* sharedInstance();

  // Tests build private instances; the application uses sharedInstance.
  AMCloudAPI();

  // Reads AppMode and the stored session, keeps the language ("zh…" becomes "zh-CN") and
  // creates the client for the mode's endpoint, or for the ServiceURL setting when it is
  // set and acceptable (logged either way). 0.
  int initialize(int logging, const QString& languageCode);
  // Points the client at another service (development set-ups, tests). GUI thread, with no
  // job running.
  void setServiceURL(const QString& baseURL, bool trailingSlash);

  bool authenticated();
  QString session();
  QString language() const { return fLanguage; }
  // The client; null before initialize and after shutdown.
  VelmAppMgrAPI* client() const { return fClient.get(); }

  // 0 when signed in, else signin(parent).
  int sessionPrompts(QWidget* parent);
  // Runs the sign-in dialog: 0 signed in (credentials cached, display name and user id
  // stored), 1007 closed without signing in, else the dialog's error.
  int signin(QWidget* parent);
  // Clears the stored account and the credential cache, then signs the in-memory session
  // out behind a progress dialog (its Cancel ends the request, and so does kSignOutBoundMs:
  // the session is gone here whatever the service answers). The status of clearing the
  // credential cache.
  int signoutSync(QWidget* parent);
  static constexpr int kSignOutBoundMs = 2000;
  // The bound in use (kSignOutBoundMs unless a test's driver set another). Any thread.
  static void setSignOutBoundMs(int ms);
  static int signOutBoundMs();
  // Tests: false makes the bound's thread fail to start, as on a system out of threads (the
  // request then keeps the exchange's own bounds, and a stop or Cancel still ends it).
  static void setSignOutBoundMayStart(bool mayStart);
  // Ends the sign-out request under way, if any (the application quits): signoutSync then
  // returns without waiting for the service. GUI thread.
  void stopSignOut();

  // Stores the token in memory and in the settings, synced.
  void setSession(const QString& session);
  // setSession for the log-in job of that number while it is the latest one started.
  void setLoginSession(int jobId, const QString& session);
  // The service refused the session rejected: empties the in-memory session and calls the
  // re-authentication callback when it still holds that one. A refusal of a session that has
  // since been signed out or replaced asks for nothing.
  void setNeedsReauthenticate(const QString& rejected);
  void setReauthenticateCallback(std::function<void()> callback);

  // Start one job each: 0; 1003 for a catalogue request without a session or any call
  // before initialize or after shutdown. jobId, when given, receives the job's number.
  int loginAsync(const QString& email, const QString& password, LoginCompletion completion, int* jobId = nullptr);
  int logoutAsync(const QString& session, LogoutCompletion completion);
  int productsAsync(ProductsCompletion completion, int* jobId = nullptr);
  // Cancels the job of that number when it still runs: its call ends with 1007.
  void cancelJob(int jobId);

  // Called by each job at the end of its run: it can no longer be cancelled.
  void jobDone(int unused, QRunnable* job);
  // Called by each job as it is deleted, once its progress and its client reference have gone.
  void jobGone();
  // Jobs started and not yet done.
  int jobCount();

  // Cancels every job, waits until none is left and releases the client. Final.
  void shutdown();

 protected:
  ~AMCloudAPI() override;

 private:
  // Appends the job to the list and starts it on the global pool.
  void startJob(AMCloudAPIBase* job);
  int nextJobId() { return ++fJobCounter; }

  QMutex fSessionLock;
  QString fSession;
  std::function<void()> fReauthenticate;
  __VelmProgress* fSignOutProgress = nullptr;  // not owned: the sign-out request's while it runs (session lock)
  bool fSignOutStopped = false;              // stopSignOut came (session lock)

  QMutex fJobsLock;
  std::vector<AMCloudAPIBase*> fJobs;
  int fLiveJobs = 0;  // started and not yet deleted; shutdown waits for none
  std::atomic<int> fJobCounter{0};
  std::atomic<int> fLatestLogin{0};  // number of the latest log-in job

  QString fLanguage;
  CoreRef<VelmAppMgrAPI> fClient;
};
