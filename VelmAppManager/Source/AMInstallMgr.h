#pragma once
// The install manager: installs, updates and uninstalls the maker's products on a thread of
// its own. It keeps one state record per product and, on each pass, moves every record on
// by at most one state: look for a cached installer, download it, check its MD5 against
// the catalogue, ask a running copy of the product to quit, run the installer, confirm the
// installation through the core's registry and record it in the installed-product model.
// Uninstalling asks the product to quit, runs its uninstaller and waits for it.
//
// One record per product, kept by the product's identity (AMProduct::identity: name without
// regard to case, and year), whatever catalogue entry names it: an entry of a newer catalogue
// (after a sign-in or a Refresh) finds the record an older entry started, and its progress;
// startInstall and uninstall replace a finished record (cancelled, failed or done) and answer
// 1003 while one is under way. The record keeps the entry it was made with, and its signals
// carry that entry: receivers match it to theirs by identity.
// A download completion acts only on the download it was made for. Download failures are
// bounded: an empty reply other than 404 is retried after 1, 2, 4 and 8 s (scaled by
// setRetryUnitMs), then the record fails with 314, its reason naming the last transfer's
// cause (refused, reset, no data for the stall time-out, a certificate not trusted, the
// bound that passed) or its HTTP status; an installer that cannot be stored in the cache
// fails with 315. An installer body is written to its cache file as it arrives (memory
// bounded whatever its size), its MD5 computed on the way; the file is put in place only
// whole (AMDownloadRec.h), so a download stopped, a full disk or a process ended midway
// leaves no cached installer, only a temporary that the cache sweep removes. The whole body
// is "<key>.<pid>-<n>.unchecked", a name of its download's own, until the verify state has
// matched the MD5 made of that very file and renamed it to its key: one that a stop left
// unchecked is never taken for a checked installer, and no other download's body is. An installer
// in the archive whose bundle names another product is not started (Failed 316). An installer
// body is taken up to maxInstallerBytes; a longer one fails with 314 at once. A URL that
// the download manager refuses fails with its
// status (1005). A cached installer that fails its MD5 check, fails to unpack or start,
// or installs nothing is removed at once, so the next try downloads it afresh.
//
// An installation is confirmed only when the installer ended with status 0 and the product
// on disk is at least the build offered (the manager's own installation aside: it is
// confirmed by its presence); otherwise it fails with 309 and the old record stays as it
// was. An installer or uninstaller that runs past setInstallerTimeoutMs (30 minutes) is
// ended with its process group and the record fails (309 or 313). Every failure keeps its
// reason in words beside its code (failureReason), and its log line says it.
//
// The life of a record, written here only. A record is under way in states 3 to 10.
//
//   state                  left by (to)
//   Start (3)              the pass (Download, or Verify when the installer is cached)
//   Download (6)           its completion (Verify; Failed 308/314/315; a failed try waits
//                          here for its retry); the user's confirmed Cancel (Cancelled 300)
//   Verify (7)             the pass (QuitApp; Start after a mismatch; Failed 307/310/315)
//   QuitApp (8)            the pass (Install; Cancelled 311 when the product would not quit)
//   Install (9)            the pass starts the installer and stays (Failed 303/304/312/316
//                          when it cannot); the installer's own end (Cleanup, or Failed 309);
//                          the time limit (ended, Failed 309)
//   Cleanup (10)           the pass (Done, or Failed 309); the unpack folder of a Done goes
//                          after the record has ended, once (one that stays is said and left
//                          to the next start's cache sweep)
//   StartUninstall (4)     the pass (WaitUninstall; Failed 311/1059/305)
//   WaitUninstall (5)      the uninstaller's own end (Done, or Failed 313); the time limit
//                          (ended, Failed 313)
//   Cancelled, Failed, Done  startInstall/uninstall (a new start, same record);
//                          clearState (dropped)
//
// Nothing else moves or drops a record under way: clearState leaves it (the installed-product
// scan, run by Refresh, a tray restore, a second start and every sign-in, keeps the
// product's installed entry then), and so do sign-out and a new catalogue. Dropping a
// record (clearState, the destructor) frees memory and handles only; its installer, if any,
// goes on. At shutdown (Exit, tray Quit, log-out, SIGTERM) the thread stops: an unpack is
// stopped and the record stays in its state, downloads are the download manager's to stop,
// no installer is let run any more (nor from the moment the quit is decided, Exit confirmed
// or a termination taken: holdStarts), and an installer or uninstaller already let run is
// left to finish alone, not signalled.
//
// Markers: while an installer or uninstaller of ours runs (the manager's own installer
// aside), "<folder>/Running Installs/<pid>-<start time>.json" names it (product name and
// year, uninstall, pid, start time, boot, cache key, the catalogue version and installer (URL, MD5,
// size) it came with, and the file beside it, "<uuid>.errors",
// that its error output goes to: it stays valid whenever this process ends, and is read
// back by its record or by the take-over; it goes with the marker). The folder and its files
// are the user's alone. The marker is in place before the process runs anything of its own
// (a start killed before that leaves at most a temporary of it, which the next start removes,
// and no installer). A start finds the markers of one that an
// earlier run left (at Exit, or killed) and, while that process still runs (the same pid
// and start time in the same boot), takes it as a record of the product in Install or WaitUninstall at once,
// whether or not a catalogue lists the product (an entry of the name, year and build its
// marker names stands in; an older marker without a build waits for a catalogue that lists
// the product): startInstall and uninstall answer 1003 meanwhile, the
// cache keeps its installer and unpack folder, and its end decides the row as for one of
// ours (its exit status is unknown: what it left on disk decides), against the build its
// marker names (an older marker without one: the catalogue's); its time limit counts from
// its own start. One that ended while no manager ran (another boot's included) is judged
// at once as such a take-over that has ended: what it left on disk, its last line of error
// output said beside a failure. A marker goes only once the end of its work has been judged
// (before its record's state says so): a start ended before that (killed, or Exit) leaves it
// to the next. A taken-over installation of a product not installed is
// listed for the Installed section (takenOverFirstInstalls, workTakenOver), there being no
// installed entry to show it.
//
// Threads: the install thread runs the state handlers; the GUI thread calls startInstall,
// uninstall, cancelInstall, getProgress and receives onDownloadProgress (queued); a pool
// thread runs the download completion; the installed-product scan calls clearState from a
// worker thread. The cache sweep moves the folders it removes aside at once and removes
// them on a thread of its own, which reads only the stop flag and ends at it (shutdown waits
// for it). The signals are emitted from the install thread, the GUI thread or a pool
// thread; each keeps its product alive until the thread this object lives in (the GUI
// thread) has delivered it, so a queued receiver may read the product's year and
// isAppManager (its record through the catalogue's productRecord).
//
// Locks: the list lock guards the list of records, each record's lock guards its fields.
// The sweep lock guards the sweep's threads and is taken alone. The starts lock guards whether
// installers may be let run, and is taken alone or before a record's lock, so that an installer
// is let run either before holdStarts answers (and counted as let run there) or never. Lock
// order: list lock, then a record's lock. The handlers and the completion take only a
// record's lock, and never call the installed-product model or the catalogue while they
// hold it. A pass works on a copy of the list, so the list lock is never held while a
// handler runs.
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "AMInstallReason.h"
#include "AMInstaller.h"
#include "VelmCore/CBaseCore.h"
#include "VelmAppMgrAPI.h"
#include "VelmQtPath.h"

class AMDownloadRec;
class AMInstalledModel;
class AMProduct;

class AMInstallMgr : public QThread {
  Q_OBJECT

 public:
  enum InstallState : int {
    kInstallNone = 0,            // no record (getProgress only)
    kInstallCancelled = 1,
    kInstallFailed = 2,
    kInstallStart = 3,
    kInstallStartUninstall = 4,
    kInstallWaitUninstall = 5,
    kInstallDownload = 6,
    kInstallVerify = 7,
    kInstallQuitApp = 8,
    kInstallInstall = 9,
    kInstallCleanup = 10,
    kInstallDone = 11
  };

  // Error codes kept in a record (0: none). A step that fails without a code of its own
  // stores its status instead (1001 for an installer type that is not supported, 1059 for
  // a missing uninstaller).
  enum : int {
    kErrCancelled = 300,          // the user cancelled the download
    kErrMount = 303,              // the disk image could not be attached, or has no package
    kErrLaunch = 304,             // the installer process could not be started
    kErrUninstallLaunch = 305,    // the uninstaller process could not be started
    kErrChecksum = 307,           // the installer failed the MD5 check after four fresh downloads
    kErrNotFound = 308,           // the installer URL answered HTTP 404
    kErrNotConfirmed = 309,       // after the installer ended, the registry does not show the product
    kErrRemoveCached = 310,       // a cached installer that failed the MD5 check could not be removed
    kErrWouldNotQuit = 311,       // the running product did not quit in time
    kErrUnzip = 312,              // the zip archive could not be unpacked
    kErrStillInstalled = 313,     // after the uninstaller ended, the product is still on disk
    kErrDownloadFailed = 314,     // the download kept failing (no body, not 404)
    kErrCacheSave = 315,          // the installer could not be stored in the cache
    kErrOtherProduct = 316        // the zip's installer is another product's: not started
  };

  struct t_InstallParams {
    int quitTimeout = 10000;  // ms to wait for a running product to quit; 0 or less: no limit
  };

  // One product being worked on. The manager's list holds one reference, a pass holds one
  // while it works on the record, a running download's completion holds one.
  class StateRec : public CBaseCore {
   public:
    // Adds a reference to product; key is its identity.
    StateRec(AMProduct* product, const QString& key);
    ~StateRec() override;

    QMutex lock;
    InstallState state = kInstallStart;
    const CoreRef<AMProduct> product;
    const QString key;                     // the product's identity: what the record is found by
    VelmAppMgrAPI::t_Product record;       // the catalogue record when the work started
    CoreRef<AMDownloadRec> download;       // the attached installer download
    AMInstaller::Process installer;        // the running installer or uninstaller
    bool uninstalling = false;             // the work is an uninstallation
    bool update = false;                   // an installation over an installed build, from its start
    double progress = 0;                   // download progress in percent
    VelmQtPath mountPath;                  // where the installer's disk image is attached
    QElapsedTimer installTimer;            // since the installer or uninstaller started, or was taken over
    qint64 ranBeforeMs = 0;                // how long a taken-over one had run before
    QString marker;                        // the marker of its installer (written, or read at a take-over)
    QString markerErrors;                  // the error file that marker names
    bool launched = false;                 // its installer or uninstaller was let run (its go given)
    QString lastErrorLine;                 // the last line of error output of one that ended
    bool takenOver = false;                // taken from an earlier run's marker, until the next start
    int checksumFailures = 0;
    int error = 0;
    AMInstallReason reason;                // why it failed, beside error
    int quitTimeout = 10000;
    VelmQtPath executablePath;             // the installed copy's bundle, found when needed
    QElapsedTimer quitTimer;               // since the quit request was sent
    int retries = 0;                       // failed downloads since the user's start
    QElapsedTimer retryTimer;              // since the last failed download
    qint64 retryDelay = 0;                 // ms to wait after it
    QString streamedMd5;                   // the MD5 of the installer just downloaded, for its check
    QString streamedFile;                  // the cache name that download wrote it to (its own)
  };

  // The process's manager, created on first use under a static mutex (object name
  // "AMInstallMgr").
  static AMInstallMgr* sharedInstance();

  // Runs on the manager's thread before it removes the unpacked installers of work that ended,
  // with the stop flag (tests hold the removal with it until Exit); null: none. Set before any
  // manager starts.
  using BeforeLeftFolders = void (*)(const std::atomic<bool>& stop);
  static void setBeforeLeftFolders(BeforeLeftFolders hook);

  // Tests build private managers; null stands for the shared installed-product model.
  explicit AMInstallMgr(AMInstalledModel* installed = nullptr);
  // Stops the thread and releases every record.
  ~AMInstallMgr() override;

  // Verbosity: above 0 enables the text log lines.
  void setLogging(int level) { fLogging.store(level); }
  int logging() const { return fLogging.load(); }

  // Connects the download manager's progress (queued), lets the installed-product model
  // clear states, finds the markers an earlier run left in folder, and starts the thread;
  // later calls change nothing. 0.
  int initialize(const VelmQtPath& folder);
  // Queues an installation (or an update) of the catalogue entry: 0; 1005 for a null
  // product; 1003 while a record of the product is under way (states 3 to 10).
  int startInstall(AMProduct* product, const t_InstallParams& params);
  // Queues an uninstallation: 0; 1005 for a null product; 1003 while a record of the
  // product is under way.
  int uninstall(AMProduct* product);
  // Cancels the product's download: 0, the record ends cancelled with 300; 1003 when the
  // product's record is not downloading (nothing changes).
  int cancelInstall(AMProduct* product);
  // Forgets the product's finished record: 0 (also without one); 1003 while the product's
  // work is under way or an installer an earlier run left runs for it (nothing changes).
  int clearState(AMProduct* product);
  // The entry the record of the product of that name (without regard to case) and year was
  // made with, whether or not a catalogue lists the product now; null without a record.
  CoreRef<AMProduct> recordedProduct(const QString& name, int year);
  // The product's state, download percent and error; false (state 0, error 0) without a
  // record.
  bool getProgress(AMProduct* product, InstallState& state, double& progress, int& error);
  // Why the product's record failed, beside its error code; empty without a failure.
  AMInstallReason failureReason(AMProduct* product);
  // Whether the last work on the product of that name (without regard to case) and year was
  // an uninstall that failed, its own or one an earlier run left: its error and reason. Kept
  // until the product's next start (startInstall, uninstall or a take-over), or until its
  // record is cleared, which the installed-product scan does only for a product gone from disk.
  bool uninstallFailure(const QString& name, int year, int& error, AMInstallReason& reason);
  // The entries of the installations of products not installed (first installs) that this
  // run took over from an earlier run's markers, one per product: while under way and once
  // ended failed or cancelled, until the product's next start (startInstall or uninstall) or
  // until its record is cleared. workTakenOver is emitted when one is taken.
  std::vector<CoreRef<AMProduct>> takenOverFirstInstalls();
  // The entries of the installations of products not installed that this run started and
  // that are under way, one per product (a catalogue that no longer lists one, another
  // account's, has no row of its own for it).
  std::vector<CoreRef<AMProduct>> firstInstallsUnderWay();
  // Whether the product's installer download failed and waits for its next try (the
  // record stays in the download state, its progress back at 0).
  bool retryPending(AMProduct* product);
  // Whether the product's installer download waits for another download of its slot (one
  // running, or queued before it), not merely for the download thread to take it.
  bool downloadWaits(AMProduct* product);
  // What runs: one entry per record under way (or installer an earlier run left), for the
  // question at Exit. Work whose installer or uninstaller has ended, and is only left to be
  // judged (by the next start's take-over should this one end first), runs nothing: none.
  struct Work {
    QString name;
    bool uninstall = false;
    bool update = false;     // an installation over an installed build
    bool installer = false;  // its installer or uninstaller has been let run: it finishes on its own
  };
  std::vector<Work> workUnderWay();
  // The Exit question's answer: from now on no installer or uninstaller is let run (one held
  // at its start ends unstarted, its marker gone, and its record waits in its state to start
  // over), until resumeStarts. The work under way as it stands then: what was let run before
  // finishes on its own, the rest never runs. shutdown holds the starts as well.
  std::vector<Work> holdStarts();
  void resumeStarts();
  // Runs on the manager's thread once an installer's marker is in place, before it is let run,
  // with the stop flag (tests hold a start there, as a slow disk's marker write would); null:
  // none. Set before any manager starts.
  using BeforeGo = void (*)(const std::atomic<bool>& stop);
  static void setBeforeGo(BeforeGo hook);
  // Sets the stop flag, wakes the thread and waits until it has ended. Every wait inside a
  // pass checks the stop flag, so this returns promptly (an unpack or an MD5 check under way
  // included). Every installer and uninstaller that has been let run is left to finish on its
  // own, not signalled (logged); its marker stays for the next start, which judges its end.
  void shutdown();

  // Gives back the space of work that is over. The cache keeps the installers of the
  // builds the catalogue lists that are not installed at that build
  // while their size fits the catalogue's (cachedInstallerFits; the verify state checks
  // the MD5 before use), and whatever belongs to records under way (their installers,
  // unpack folders and saves in progress), and every save in progress whose writer runs
  // (AMUtils::wholeFileWriter); every other entry goes: unpack folders ("<installer>.temp"),
  // installers of installed builds, of older builds, of products no longer listed and those
  // whose size does not fit, downloaded installers whose MD5 was never checked (logged),
  // temporaries of writers that no longer run, and entries named the way of an earlier run
  // (icons among them: they have a folder of their own, AMIconCache; installers under the
  // keys of earlier runs: downloaded afresh when needed). Reads no file's contents. A folder
  // is moved aside at once and removed on a thread of its own, so that no install waits for it.
  // The thread runs it once, when the catalogue has loaded and the cache has its folder.
  // The number of entries removed (folders: moved aside).
  int cleanCache();

  // Settings for tests: the unit of the retry delays (1000 ms: 1, 2, 4, 8 s), the longest
  // idle wait between passes (1000 ms), how long an uninstall waits for the product to
  // quit (10000 ms) and how long a started installer or uninstaller runs before it is
  // watched (1000 ms).
  void setRetryUnitMs(int ms) { fRetryUnitMs.store(ms); }
  void setInstallerSettleMs(int ms) { fInstallerSettleMs.store(ms); }
  void setIdleWaitMs(int ms) { fIdleWaitMs.store(ms); }
  void setUninstallQuitWaitMs(int ms) { fUninstallQuitWaitMs.store(ms); }
  // How long an installer or uninstaller may run before it is ended.
  static constexpr int kInstallerTimeoutMs = 30 * 60 * 1000;
  void setInstallerTimeoutMs(int ms) { fInstallerTimeoutMs.store(ms); }
  static constexpr int kMaxRetries = 4;
  static constexpr int kMaxChecksumFailures = 4;
  // The longest installer body taken: the catalogue's size plus a tenth and
  // kInstallerSlackBytes, at most the download manager's ceiling (8 GiB), which is also
  // the limit when the catalogue gives no size.
  static constexpr qint64 kInstallerSlackBytes = qint64(1) << 20;
  static qint64 maxInstallerBytes(const VelmAppMgrAPI::t_Product& record);
  // Whether a cached installer of size bytes may be the record's: not empty, at most
  // maxInstallerBytes, and at least the catalogue's size less the same slack (no lower
  // bound when the catalogue gives no size).
  static bool cachedInstallerFits(const VelmAppMgrAPI::t_Product& record, qint64 size);

 signals:
  void progress(AMProduct* product);
  void installComplete(AMProduct* product);
  void uninstallComplete(AMProduct* product);
  void installerLaunched(AMProduct* product);
  // An installation an earlier run left has been taken as a record (takenOverFirstInstalls).
  void workTakenOver();

 public slots:
  void onDownloadProgress(AMDownloadRec* rec, unsigned long total, unsigned long received);

 protected:
  void run() override;

 private:
  AMInstalledModel* installed() const;
  void wake();
  // Whether installers may no longer be let run (holdStarts, or stopping).
  bool startsHeld();
  // Within a start's placed, its marker in place: lets the held child run unless the starts
  // are held (then ECANCELED and held set: it ends unstarted), and records that it was let
  // run. 0, or why not.
  int letRun(StateRec* rec, const AMInstaller::Process& process, bool& held);
  // Waits on the wake condition up to ms, or until woken or stopped.
  void idleWait(int ms);
  // Sleeps up to ms in short steps; false when the stop flag was set meanwhile.
  bool sleepUnlessStopped(int ms);
  bool stopping() const { return fStop.load(); }

  // Called with the list lock held: the record of the product whose identity is key.
  StateRec* findNoLock(const QString& key) const;
  // A new or reset record of the product in state, under the list lock: 0 or 1003.
  int begin(AMProduct* product, InstallState state, int quitTimeout);

  // One pass over a copy of the list; true when any record advanced.
  bool pass();
  // Runs the record's state handler; when the record's work ends there, tells the installed
  // products (AMInstalledModel::workEnded), outside the record's lock.
  bool handle(StateRec* rec);
  bool handleState(StateRec* rec, InstallState state);
  bool handleStart(StateRec* rec);
  bool handleDownload(StateRec* rec);
  bool handleVerify(StateRec* rec);
  bool handleQuitApp(StateRec* rec);
  bool handleInstall(StateRec* rec);
  bool handleCleanup(StateRec* rec);
  bool handleStartUninstall(StateRec* rec);
  bool handleWaitUninstall(StateRec* rec);
  // Completion of an installer download (pool thread).
  void downloadDone(StateRec* rec, AMDownloadRec* download);
  // After a failed download (retryState: the download state, which downloads again once
  // the next retry delay has passed) or an unreadable cached installer (the start state);
  // failed with 314 when the retries are used up. cause says why the transfer failed (the
  // service refused, stalled, a certificate not trusted, ...); without one the HTTP status
  // is said. Called with the record's lock held.
  void retryOrFail(StateRec* rec, int httpCode, InstallState retryState, const AMInstallReason& cause = {});

  // Emits one of the product signals and keeps the product until this object's thread has
  // delivered what was queued before.
  void announce(void (AMInstallMgr::*signal)(AMProduct*), AMProduct* product);
  void setState(StateRec* rec, InstallState state, int error = 0);  // record lock held
  // Ends the record in state (failed unless given) with error and its reason, and logs
  // both. Record lock held.
  void fail(StateRec* rec, int error, const AMInstallReason& reason, InstallState state = kInstallFailed);
  // An installer or uninstaller an earlier run left (from its marker).
  struct Orphan {
    QString name;
    int year = 0;
    bool uninstall = false;
    qint64 pid = 0;
    quint64 start = 0;
    QString cacheKey;
    QString version;  // the build it installs, and its installer (empty in an older marker)
    QString macUrl;
    QString macMd5;
    qint64 macSize = 0;
    QString errors;  // the file its error output goes to, empty when not known
    QString marker;  // the marker's path
    bool ended = false;  // its process had ended before this start: judged at once
  };
  // Reads the markers of fMarkerFolder: those that name no process of ours go; those whose
  // process has ended stay to be judged.
  void findOrphans();
  // Takes each orphan as a record (of its catalogue entry, or of what its marker names), one
  // that has ended too, judged by the record; an older marker's ended installation without a
  // product is looked for on disk. A marker goes only once its work has been judged.
  void adoptOrphans();
  // Whether an orphan of the product waits (list lock held).
  bool orphanNoLock(AMProduct* product) const;
  // Whether the product of that name (without regard to case) and year has a record under
  // way or an orphan (list lock held; takes the records' locks).
  bool underWayNoLock(const QString& name, int year) const;
  // The marker of the record's held installer, written whole before it runs and removed by
  // the held child should it end unstarted: 0 with path set (empty without a marker
  // folder), or the failure (an errno value or a status; logged, and reason set for the
  // row), which keeps the installer from starting. Or a marker and its error file removed.
  QString markerPath(qint64 pid, quint64 start) const;
  int writeMarker(StateRec* rec, const AMInstaller::Process& process, QString& path, AMInstallReason& reason);
  // The record's marker goes once its end has been judged, before its state says so: a kill
  // or Exit before leaves it for the next start to judge.
  void removeMarker(StateRec* rec);
  static void removeMarker(const QString& marker, const QString& errors);
  // Makes the marker folder, the user's alone (0700): false when it cannot be (errno set).
  bool makeMarkerFolder() const;
  // A new file beside the markers for a child's error output; empty (/dev/null) without a
  // marker folder.
  QString newErrorFile() const;
  // Watches the record's installer or uninstaller: false while it runs within its time;
  // true once it has ended, or has been ended past the time-out (timedOut set).
  bool installerOver(StateRec* rec, bool& timedOut);
  // Removes the record's unpack folder and cached installer (logged when they stay).
  void discardInstaller(StateRec* rec);
  // Removes the unpack folders of the installs this pass confirmed, once each (one that
  // stays is said and left to the next start's cache sweep).
  void removeLeftFolders();
  // Removes the folders the cache sweep moved aside on a thread of its own, once each (one
  // that stays is said and left to the next start's sweep); none once stopping.
  void removeAside(std::vector<QString> folders);
  // Detaches the record's disk image, when one is attached.
  void detachImage(StateRec* rec);
  // Why a finished installer or uninstaller counts as failed (its exit status, a signal, the
  // time-out); empty when it ended with status 0. uninstaller: the words name the uninstaller.
  static AMInstallReason processReason(const AMInstaller::Process& process, bool timedOut, bool uninstaller,
                                       int timeoutMs);
  void logLine(StateRec* rec, const char* format);                   // the product's name in %s
  void verbose(StateRec* rec, const char* format);                   // only when logging

  AMInstalledModel* fInstalled;  // null: the shared model
  bool fShared = false;          // the process's manager
  std::atomic<int> fLogging{0};
  std::atomic<bool> fStop{false};
  std::atomic<bool> fInitialized{false};
  std::atomic<int> fRetryUnitMs{1000};
  std::atomic<int> fIdleWaitMs{1000};
  std::atomic<int> fUninstallQuitWaitMs{10000};
  std::atomic<int> fInstallerSettleMs{1000};
  std::atomic<int> fInstallerTimeoutMs{kInstallerTimeoutMs};

  int fNextDueMs = 1000;  // install thread only: the longest wait after this pass
  bool fCacheCleaned = false;  // install thread only
  // Install thread only: the unpack folders of confirmed installs, with their products' names
  // for a log line.
  std::vector<std::pair<QByteArray, QString>> fLeftFolders;
  QMutex fSweepLock;
  std::vector<std::unique_ptr<QThread>> fSweepers;  // under fSweepLock: removals of the cache sweep

  QMutex fListLock;
  std::list<CoreRef<StateRec>> fRecords;  // in creation order
  std::vector<Orphan> fOrphans;           // under fListLock
  QString fMarkerFolder;                  // set by the first initialize
  QMutex fStartsLock;         // taken alone, or before a record's lock (letRun)
  bool fStartsHeld = false;   // under fStartsLock
  QMutex fWaitLock;
  QWaitCondition fWake;
  bool fWakePending = false;  // under fWaitLock
};
