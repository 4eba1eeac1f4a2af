#pragma once
// Static operations of the application manager that its models and the install engine
// share: cache keys, the system-requirement check of a catalogue product, a product
// bundle's build number and icon, and finding a running process by name.
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QString>

#include "AMProductDB.h"
#include "VelmAppMgrAPI.h"
#include "VelmQtPath.h"

class QWidget;

// A program of the bundle beside the application (its name), or the path a test set for it.
// Threads: any; a lock of its own.
class AMBundledProgram {
 public:
  explicit AMBundledProgram(QString name) : fName(std::move(name)) {}
  void set(const QString& path);
  QString path() const;

 private:
  const QString fName;
  mutable QMutex fLock;
  QString fPath;  // under fLock; empty: the application's folder
};

class AMUtils {
  Q_DECLARE_TR_FUNCTIONS(AMUtils)

 public:
  AMUtils() = delete;

  // MD5 of the URL's UTF-8 bytes in URL-safe Base64 without "=" (22 characters).
  static QByteArray createAssetKey(const QString& url);
  // "installer-" and the SHA-256, in URL-safe Base64 without "=" (43 characters), of the
  // product's identity (AMProduct::identity of its name and the year of its version), the
  // entry's version and its mac or win installer URL: two entries share an installer (and
  // its unpack folder) only when all three agree, whatever the service's strings hold, and
  // one product's entries in any letter case do. 53 characters, within kMaxCacheKeyBytes.
  static QString createHashForInstaller(const VelmAppMgrAPI::t_Product& product, bool mac);
  // The most UTF-8 bytes of a cache key: its longest name on disk, the temporary a download
  // is saved under (".<key>.unchecked.velm-<pid>-<start>-<boot>-<n>-<x>", 77 bytes more at the
  // longest; the unpack folder "<key>.temp" adds fewer), fits in a folder entry (NAME_MAX, 255 bytes).
  static constexpr int kMaxCacheKeyBytes = 255 - 77;

  // Whether this system meets the product's minimum operating-system version and video
  // memory; reason receives the translated explanation when not. override is set false.
  static bool systemRequirementsSatisfied(const VelmAppMgrAPI::t_Product& product, bool& override,
                                          QString& reason);
  // As above; when not satisfied, asks the user whether to install anyway. proceed is true
  // when satisfied or confirmed. Returns the check's result.
  static bool systemRequirementsSatisfiedWithGUI(const VelmAppMgrAPI::t_Product& product, bool& proceed,
                                                 QWidget* parent);
  // Compares a version text "major.minor.patch" (missing parts 0) with a minimum.
  static bool osVersionSatisfies(const QString& version, int minMajor, int minMinor, int minPatch);

  // CFBundleVersion of the bundle as an integer (0 when none); the status of reading
  // Contents/Info.plist.
  static int getExecutableBuildNumber(const VelmQtPath& bundle, int& build);
  // The bundle's icon (CFBundleIconFile in Contents/Resources) as a premultiplied
  // RGBA8888 image; 1005 for an empty path, otherwise 0 (icon untouched without one).
  static int getExecutableIcon(const VelmQtPath& bundle, QImage& icon);
  // Release callback of the images getExecutableIcon makes: releases their pixel data.
  static void cleanupImage(void* data);

  // Why files cannot be written in the folder (or, while it does not exist, in its nearest
  // existing parent), as one sentence that names it: its file system is read-only, its
  // disk is full (less than kFullBytes left to this user), or the system refuses (the
  // system's reason). Empty when they can be written. translated: in the interface
  // language (context "AMUtils"), else in English, for the log.
  static QString folderWriteProblem(const QString& folder, bool translated = true);
  static constexpr qint64 kFullBytes = 1 << 20;
  // The same sentences for a write into the folder that failed with err (an errno): its file
  // system is read-only (EROFS), its disk is full (ENOSPC, EDQUOT), or the system's reason.
  // Empty for 0.
  static QString folderWriteError(const QString& folder, int err, bool translated = true);

  // The pid of the writer of a temporary that the core's whole-file writer keeps beside a
  // file while it replaces it (".<file>.velm-<pid>-<start>-<boot>-<n>-<x>", or without start
  // and boot as named before); 0 when name is none.
  static qint64 wholeFileWriter(const QString& name);
  // Whether name is such a temporary and its writer still runs: the process of its pid that
  // started at its start in this boot, whoever owns it; for a name without its start, any
  // process of its pid (processRuns).
  static bool wholeFileWriterRuns(const QString& name);
  // Whether the process runs (this one included; a process of another user counts).
  static bool processRuns(qint64 pid);
  // Removes the temporaries of file (a name in folder) whose writers no longer run, left by
  // a kill while it was replaced; one a running writer saves stays. The number removed.
  static int removeStaleTemporaries(const QString& folder, const QString& file);

  // Writes the text to the log as text, not as a format.
  static void VelmLogQString(const QString& text);

  // Whether another application manager runs in this user session (AMSingleInstance);
  // when it does, it has been asked to show its window (waiting up to kShowTimeoutMs).
  // False also when this process now holds the lock, or runs unguarded.
  static bool isAppAlreadyRunning();
  static constexpr int kShowTimeoutMs = 20000;
  static void runSystemCheckThread();  // nothing to check here
  static int win32Launch(const VelmQtPath& executable);  // 1025: not on this platform

  // The first running process (by increasing id) whose command line, condensed, contains
  // the condensed name without regard to case; pid 0 when none. Reads /proc. Returns 0.
  static int findProcess(const QString& name, qint64& pid);
  // Removes blanks, "_" and "%20"; a trailing ".pkg" removes every ".pkg".
  static QString condenseMacProcessName(const QString& name);
  // In a child between fork and exec (async-signal-safe): every signal at its default
  // disposition and none blocked, so that nothing of this process's handling reaches it.
  static void resetSignalsForExec();

  // Process id and local port that the running product recorded in its ServerData.plist:
  // the last registry product whose display name (" Vantor" removed) matches without case
  // and, when the record has one, whose version matches. Both 0 when none. Returns 0.
  static int getICPPort(const AMProductDB::t_Product& product, unsigned int& pid, unsigned short& port);
  // Asks the running product to quit; nothing is sent (0) when no process id is recorded.
  static int sendQuitHTTP(const AMProductDB::t_Product& product);
  // GET http://localhost:<port>/quit; 1001 on any network error or after kQuitTimeoutMs.
  static int sendQuitHTTP(int port);
  static constexpr int kQuitTimeoutMs = 5000;
  // Asks the process to end (SIGTERM); no other process is signalled for a pid of 0 or less.
  // Always 0. The install engine quits products through their local server instead.
  static int sendQuit(qint64 pid);
};
