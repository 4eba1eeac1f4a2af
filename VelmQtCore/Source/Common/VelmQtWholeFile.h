#pragma once
// A file written whole, what QSaveFile promises and Qt 6.4 does not keep on a full disk:
// the bytes go through the core's whole-file writer (VelmFileMgrWholeFileCreate) to a
// temporary file beside the target, every write checked, and commit() answers true only
// once the temporary is synced and renamed over the target. On any failure the target stays
// as it was, the temporary goes, and the core logs the path and the system's reason;
// status() answers it (errno values: ENOSPC, EROFS, EACCES, EFBIG, ...).
//
// Unbuffered: each write reaches the file system at once. Write-only. Used by one thread at
// a time; holds no lock.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

struct VelmWholeFile;

class VELM_EXPORT VelmQtWholeFile : public QIODevice {
 public:
  explicit VelmQtWholeFile(const QString& fileName, bool privateToUser = false);
  ~VelmQtWholeFile() override;  // an uncommitted file is abandoned

  QString fileName() const { return fFileName; }
  // WriteOnly, with or without Truncate; anything else fails.
  bool open(OpenMode mode) override;
  // True once the target holds every byte written; closes the device either way.
  bool commit();
  // Abandons the file: the target stays as it was. Closes the device.
  void cancelWriting();
  void close() override { cancelWriting(); }
  // 0, or the first failure (the core's status: an errno value or 1001 and up).
  int status() const { return fStatus; }
  bool isSequential() const override { return true; }

  // The whole of bytes in place of the file at fileName: 0, or the failure (logged).
  static int writeWhole(const QString& fileName, const QByteArray& bytes);

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 length) override;

 private:
  void fail(int status);

  QString fFileName;
  bool fPrivate;
  VelmWholeFile* fFile = nullptr;
  int fStatus = 0;
};
