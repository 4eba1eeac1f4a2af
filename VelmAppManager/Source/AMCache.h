#pragma once
// The manager's file cache: a flat folder "Cache" inside its user application-data folder
// with one file per key (installers; the icon cache keeps its own folder through one). No
// index, no expiry, no size limit: an entry stays until its owner removes it.
//
// A key is one file name: empty keys, ".." anywhere, separators and control characters
// are refused with 1005 before the file system is touched. Until initialize has set the
// folder, nothing is read or written.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QMutex>
#include <QString>

#include <atomic>

#include "VelmCore/CBaseCore.h"
#include "VelmQtPath.h"

class AMCache : public CBaseCore {
 public:
  static const QString kFolderName;  // "Cache"
  enum : int {
    kErrLoadFailed = 1059  // the entry cannot be opened; never logged as an event
  };

  static AMCache* sharedInstance();

  AMCache();
  ~AMCache() override;

  // Verbosity: above 0 enables the text log lines of failed loads, saves and removes.
  void setLogging(int level) { fLogging.store(level); }
  int logging() const { return fLogging.load(); }

  // The folder becomes base plus name ("Cache" unless given), created (one level) when
  // missing: 0, or 1003.
  int initialize(const VelmQtPath& base, const QString& name = kFolderName);
  // The folder as set by initialize (empty before).
  VelmQtPath folder() const;

  // out = folder plus key.
  int createPath(const QString& key, VelmQtPath& out);
  // out tells whether the entry exists.
  int exists(const QString& key, bool& out);
  // The whole entry; 1059 (and out empty) when it cannot be opened.
  int load(const QString& key, QByteArray& out);
  // Opens the entry read-only in file, left open for the caller; 1059 when it cannot.
  int load(const QString& key, QFile& file);
  // Writes the entry whole: 1005 for empty bytes, 1003 when it cannot be written; then
  // sysError, when given, gets the system's error of the failed call (0 when none).
  int save(const QString& key, const QByteArray& bytes, int* sysError = nullptr);
  // Deletes the entry: 1003 when it cannot be deleted (a missing one included).
  int remove(const QString& key);
  // The entry from takes the key to, replacing one there in a single step: 1003 when it
  // cannot (a missing one included); then sysError, when given, gets the system's error.
  int rename(const QString& from, const QString& to, int* sysError = nullptr);

  // Whether key may name an entry (one file name, no "..", no separators).
  static bool isValidKey(const QString& key);
  // Writes bytes to device in 1000 slices of size / 1000 bytes, then the remaining tail,
  // so no single write call is larger than a thousandth of the body (plus the tail).
  // Returns the number of bytes the device accepted.
  static qint64 writeInSlices(QIODevice& device, const QByteArray& bytes);

 private:
  // The entry's path; 1005 for a bad key, 1003 before initialize (out is then empty).
  int entryPath(const QString& key, QString& out) const;

  mutable QMutex fFolderMutex;
  VelmQtPath fFolder;
  std::atomic<int> fLogging{0};
};
