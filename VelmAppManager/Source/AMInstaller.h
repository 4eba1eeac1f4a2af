#pragma once
// The install steps that leave the process: unpacking a zip installer and starting the
// application inside it with "isSilent=true", attaching a disk image and handing its
// package to the system installer, detaching the image, watching the installer process,
// and starting a product's uninstaller.
//
// The disk-image tool and the package installer are external programs named by the
// replaceable sDiskImageProgram and sPackageInstallerProgram; they run with argument
// lists, and a missing program is a clean failure. Zip entries are unpacked by the core's
// zip reader, which refuses entries that would land outside the unpack folder.
//
// Installers and uninstallers run as children of this process, each in a process group of
// its own (a new session), so that the whole group can be ended; the child's exit status
// is read when it ends, and the last line of its error output is kept for the reason of a
// failure. A child's error output goes to a file (or /dev/null), never to a pipe of this
// process: a child left running when this process ends writes on as before (through the
// relay, a small program of its own, relayProgram()). A child holds no descriptor of this
// process above its three streams, and runs nothing of its own before its starter has
// placed what names it (Process::Placed), nor at all when that could not be placed.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include "AMInstallReason.h"

class AMInstaller {
 public:
  AMInstaller() = delete;

  static QString sDiskImageProgram;         // "hdiutil"
  static QString sPackageInstallerProgram;  // "installer"
  static QString sVolumesFolder;            // "/Volumes"
  static constexpr int kAttachTimeoutMs = 2000;
  static constexpr int kDetachTimeoutMs = 30000;
  static constexpr int kVolumeLooks = 20;
  static constexpr int kVolumeLookIntervalMs = 100;

  // Error codes stored for the install manager.
  static constexpr int kErrUnzip = 312;
  static constexpr int kErrMount = 303;
  static constexpr int kErrLaunch = 304;
  static constexpr int kErrUninstallLaunch = 305;
  static constexpr int kErrOtherProduct = 316;

  // The relay every installer with an error file runs under (see Process::start):
  // kRelayProgramName in the application's folder unless set. Threads: any; a lock of its own.
  static const QString kRelayProgramName;  // "VelmInstallerRelay"
  static void setRelayProgram(const QString& path);
  static QString relayProgram();

  // A started installer or uninstaller, the leader of its own process group (a new
  // session), or one adopted by its pid and start time (an installer a killed or exited
  // manager left running; it is not our child, so its exit status is unknown). Not
  // copyable. Dropping or replacing a holder closes its view of the error file only (the
  // file stays: its owner removes it): a child still running goes on alone (unreaped until
  // it ends); only end() acts on it.
  // Threads: one thread at a time; holds no lock (start takes relayProgram's for a moment).
  class Process {
   public:
    // How long end() waits after SIGTERM, while any process of the installer lives,
    // before SIGKILL.
    static constexpr int kTermGraceMs = 2000;
    // The error output kept: its last bytes.
    static constexpr int kErrorTailBytes = 1024;
    // The error file's bound: its relay keeps it within (see start), and once read this far
    // the file of a running child is emptied here.
    static constexpr qint64 kErrorFileBytes = 64 * 1024;

    Process() = default;
    ~Process() { closeErrors(); }
    Process(Process&& other) noexcept { *this = std::move(other); }
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Called with the child made (its pid and start time known) and held before it runs
    // anything of its own, so that what names it (a marker) is in place first: 0, or the
    // failure (an errno value or a status) that ends the child unstarted and is start's
    // answer; an exception thrown there is such a failure (ENOMEM for std::bad_alloc, else
    // ECANCELED). A child whose starter is killed meanwhile ends without running its program,
    // and removes the file named by removeIfUnstarted.
    using Placed = std::function<int(const Process&)>;
    // Starts executable with arguments (no shell), its standard input and output on
    // /dev/null, its error output appended to errorFile (created or emptied, read back here;
    // /dev/null when empty), no descriptor above 2 open in it (whatever opened it), every
    // signal at its default and none blocked; placed, when given, runs before the program
    // does. With an error file the process started runs relayProgram() once placed has run
    // (the same pid), which runs the program as its child, keeps the file within
    // kErrorFileBytes and ends as the program did, so pid() names the relay and the group.
    // 0, or the errno of the failed start (unstartedRelay() says when the relay failed).
    int start(const QString& executable, const QStringList& arguments, const QString& errorFile,
              const Placed& placed = {});
    // Watches a process this one did not start: true when pid runs with that start time
    // (processStartTime) as this user (processUser), else nothing is adopted. Its error
    // output is read from errorFile when one is named (its last bytes first).
    bool adopt(qint64 pid, quint64 startTime, const QString& errorFile = QString());
    bool started() const { return fPid > 0; }
    // After a start that failed: the relay program when it was the relay that could not run
    // (or could not start the program), else empty.
    const QString& unstartedRelay() const { return fUnstartedRelay; }
    bool adopted() const { return fAdopted; }
    qint64 pid() const { return fPid; }
    // The child's start time (processStartTime), 0 when it could not be read.
    quint64 startTime() const { return fStartTime; }
    // Reads what the child wrote and whether it has ended (reaped then); false while it runs.
    bool poll();
    bool ended() const { return fEnded; }
    // Once ended: the exit status, or -1 when a signal ended it (signal() names it). An
    // adopted process that ended reads 0: what it left on disk decides.
    int exitStatus() const { return fExitStatus; }
    int signal() const { return fSignal; }
    // The last non-empty line of the error output, trimmed (at most kErrorTailBytes).
    QString lastErrorLine() const;
    // Ends the installer: SIGTERM to its process group and to every process of it found in
    // /proc (its session, and its descendants, those that moved to a session of their own
    // included); then up to kTermGraceMs while any of them, or the unreaped leader, lives;
    // then SIGKILL to those left; reaps the leader. Once the leader is reaped its group and
    // session ids are no longer signalled nor looked for (the system may give them to
    // another process): only the processes already found and their descendants are. A descendant whose parent had already ended before end()
    // (a daemon's double fork that also left the session) is not found. True when the
    // child was running and has been ended. Logged by the caller.
    bool end();
    // Forgets the child without ending it (it goes on alone).
    void release();
    // Within placed only: names a file (the marker about to be written) that the held child
    // removes should it end unstarted (its starter gone, or placed failed). 0, or why the
    // child could not be told (ENAMETOOLONG past kMaxRemovedPathBytes, ECHILD when it has
    // gone or outside placed, EINVAL for no path); then placed fails.
    int removeIfUnstarted(const QString& path) const;
    static constexpr int kMaxRemovedPathBytes = 4095;
    // Within placed only: lets the held child run its program now, so that placed can decide
    // under a lock of its own whether the start goes ahead. Once this has answered 0 the
    // program runs whatever placed answers (start answers 0 unless its exec fails); 0, or
    // ECHILD when the child has gone, the go word was given already, or outside placed.
    int go() const;
    // The file the error output goes to; empty for /dev/null.
    const QString& errorFile() const { return fErrorFile; }
    // The last non-empty line of the file's last kErrorTailBytes, trimmed; empty when none.
    static QString lastLineOf(const QString& errorFile);

   private:
    void readErrors();
    void closeErrors();

    qint64 fPid = 0;
    quint64 fStartTime = 0;
    mutable int fGo = -1;  // the starter's end of the held child's go, during placed until go() (not owned)
    mutable bool fWent = false;  // placed gave the go word (go())
    bool fAdopted = false;
    int fErrors = -1;  // the error file, open to read and empty (close-on-exec), or -1
    qint64 fErrorsRead = 0;  // how far the error file has been read
    QString fErrorFile;
    QString fUnstartedRelay;
    QByteArray fTail;
    bool fEnded = false;
    int fExitStatus = 0;
    int fSignal = 0;
  };

  struct Result {
    int error = 0;        // one of the codes above when a step failed
    AMInstallReason reason;  // why a step failed, when it did
    Process process;      // the started installer or uninstaller
    QString mountPath;    // the attached volume, when a disk image was used
  };

  // Prepares the cached installer (a ".zip" or ".dmg" URL, case ignored; anything else
  // 1001) and starts it, its error output in errorFile (/dev/null when empty). 0 with result.process started, or a status with result.error
  // set; a failure leaves no unpack folder behind. A zip's bundle that names another product
  // than catalogueName, or whose Info.plist cannot be read (isBundleOf), is not started: 1003 with error 316. stop, once set from any thread, ends an
  // unpack under way with 1007 (kVelmErrCancelled) and no error code.
  static int install(const QString& url, const QString& archive, const QString& catalogueName, Result& result,
                     const QString& errorFile = QString(), const std::atomic<bool>* stop = nullptr,
                     const Process::Placed& placed = {});
  // Unpacks archive into "<archive>.temp" (emptied first, left in place); app is the first ".app"
  // folder found there (sorted walk), empty when none; a bundle named as the uninstaller of
  // the product catalogueName (isUninstallerOf) is passed over. A failed unpack removes its
  // partial tree; its status is the zip reader's (an errno value, or -103 for an archive or
  // entry refused; 1007 once stop was seen set), or the errno of what an earlier unpack left
  // there and could not be removed.
  static int unzip(const QString& archive, QString& app, const std::atomic<bool>* stop = nullptr,
                   const QString& catalogueName = QString());
  // Whether the bundle's name is one uninstallerName gives the product for some year, letter
  // case aside; false for an empty catalogueName.
  static bool isUninstallerOf(const QString& bundle, const QString& catalogueName);
  // The product a bundle names: its Info.plist's CFBundleName (a regular file of at most
  // kMaxInfoBytes, not reached through a link), empty when it names none. 0, or the errno
  // of a file that cannot be read (EFBIG past the bound, EINVAL for what is not a property
  // list dictionary or a name that is not a string).
  static constexpr qint64 kMaxInfoBytes = 1 << 20;
  static int bundleProductName(const QString& bundle, QString& name);
  // Whether the bundle may install the product catalogueName: its Info.plist can be read
  // (bundleProductName) and names no product, or names that one alone or followed by
  // " Installer", letter case aside; true for an empty catalogueName. reason says why not.
  static bool isBundleOf(const QString& bundle, const QString& catalogueName, AMInstallReason* reason = nullptr);
  // A name an archive gave, as a row shows it: trimmed, at most 128 characters (then "…"),
  // controls, format characters (bidirectional controls among them) and line or paragraph
  // separators as U+FFFD.
  static QString shownName(const QString& text);
  // The folder unzip unpacks archive into.
  static QString unpackFolder(const QString& archive);
  // Removes path and everything under it, entry by entry relative to the open folder (a
  // link is removed, never followed); true when nothing is left there. Any depth is
  // removed with at most four descriptors open at once (it climbs back through "..",
  // checked to be the folder it came from). Once stop is set from any thread it ends
  // before the next entry and answers false (what is left stays). error, when given,
  // receives the errno of the first entry that stayed (ECANCELED when stopped), else 0.
  static bool removeTree(const QString& path, const std::atomic<bool>* stop = nullptr, int* error = nullptr);
  // Attaches the image and finds "<volumes>/<name>/<name>.pkg"; 1003 when the tool fails
  // or the volume or package does not appear.
  static int mountDMG(const QString& image, const QString& catalogueName, QString& mountPath, QString& pkg);
  static int unmountDMG(const QString& mountPath);
  // Starts a ".app" bundle with "isSilent=true" or a ".pkg" through the package
  // installer; 1003 when nothing could be started (result.reason says why).
  static int startInstaller(const QString& installer, Result& result, const QString& errorFile = QString(),
                            const Process::Placed& placed = {});
  // The program of a ".app" bundle (CFBundleExecutable under Contents/MacOS), empty when
  // it has none that can be run.
  static QString bundleProgram(const QString& bundle);

  // Whether the process still runs (a zombie counts as ended).
  static bool isInstallerRunning(qint64 pid);
  // The process's start time (clock ticks since boot, /proc/<pid>/stat), 0 when it does not
  // run (a zombie included): with the pid it names one process, never a later one that
  // reuses the pid.
  static quint64 processStartTime(qint64 pid);
  // How long the process of that start time has run, in ms (0 when it does not run).
  static qint64 processAgeMs(qint64 pid, quint64 startTime);
  // The process's real user id (/proc/<pid>/status), -1 when it cannot be read.
  static qint64 processUser(qint64 pid);

  // "Remove <name> <year>.app", or "Remove <name>.app" when the name holds the year, with
  // " Vantor" removed from the name, in the shared application-support folder of the
  // maker; 1059 when it is not there.
  static QString uninstallerName(const QString& catalogueName, int year);
  // The uninstaller's path (empty when the core names no folder), then starts it: 0;
  // 1059 when it is not there; 1003 with error 305 when it could not be started.
  static QString uninstallerPath(const QString& catalogueName, int year);
  static int startUninstall(const QString& catalogueName, int year, Result& result,
                            const QString& errorFile = QString(), const Process::Placed& placed = {});
};
