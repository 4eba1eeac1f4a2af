/*
 * Adapts the core's whole-file writer to QIODevice: open creates a writer handle, each unbuffered
 * write goes straight to it, and commit or cancelWriting disposes of the handle and closes the
 * device; fStatus keeps the first failure met.
 */
#include "VelmQtWholeFile.h"

#include <QFile>

#include <cstring>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"

VelmQtWholeFile::VelmQtWholeFile(const QString& fileName, bool privateToUser)
    : fFileName(fileName), fPrivate(privateToUser) {}

VelmQtWholeFile::~VelmQtWholeFile() { VelmFileMgrWholeFileDispose(fFile); }

void VelmQtWholeFile::fail(int status) {
  // Only the first failure is kept; its text is strerror for 1 to 999, else Error followed by the
  // number.
  if (fStatus == 0) fStatus = status;
  setErrorString(fStatus > 0 && fStatus < 1000 ? QString::fromLocal8Bit(std::strerror(fStatus))
                                               : QStringLiteral("Error %1").arg(fStatus));
}

bool VelmQtWholeFile::open(OpenMode mode) {
  // Fails on reopening or on any mode but WriteOnly with optional Truncate; ReadWrite, for
  // example, sets a bit outside those.
  if (isOpen() || (mode & ~(QIODevice::WriteOnly | QIODevice::Truncate)) || !(mode & QIODevice::WriteOnly)) {
    fail(VELM_TRAIL(kVelmErrBadParameter));
    return false;
  }
  // Clears the previous failure and any earlier handle before making a fresh one.
  fStatus = 0;
  VelmFileMgrWholeFileDispose(fFile);
  fFile = nullptr;
  const int status = VelmFileMgrWholeFileCreate(QFile::encodeName(fFileName).constData(), fPrivate, &fFile);
  if (status != kVelmNoErr) {
    fail(status);
    return false;
  }
  return QIODevice::open(mode | QIODevice::Unbuffered);
}

qint64 VelmQtWholeFile::readData(char*, qint64) { return -1; }

qint64 VelmQtWholeFile::writeData(const char* data, qint64 length) {
  if (fFile == nullptr || fStatus != 0) return -1;
  const int status = VelmFileMgrWholeFileWrite(fFile, data, static_cast<size_t>(length));
  if (status != kVelmNoErr) {
    fail(status);
    return -1;
  }
  return length;
}

bool VelmQtWholeFile::commit() {
  // With no handle (never opened, failed to open, or already committed) nothing can be committed,
  // but the device still closes.
  if (fFile == nullptr) {
    if (fStatus == 0) fail(VELM_TRAIL(kVelmErrCannotOperate));
    QIODevice::close();
    return false;
  }
  // A write that failed stays failed; the commit answers it and removes the temporary.
  const int status = VelmFileMgrWholeFileCommit(fFile);
  VelmFileMgrWholeFileDispose(fFile);
  fFile = nullptr;
  QIODevice::close();
  if (status != kVelmNoErr) {
    fail(status);
    return false;
  }
  // A commit that succeeds still answers false after an earlier write failed.
  return fStatus == 0;
}

void VelmQtWholeFile::cancelWriting() {
  VelmFileMgrWholeFileDispose(fFile);
  fFile = nullptr;
  if (isOpen()) QIODevice::close();
}

int VelmQtWholeFile::writeWhole(const QString& fileName, const QByteArray& bytes) {
  return VelmFileMgrWriteBytesPathUTF8(bytes.constData(), static_cast<size_t>(bytes.size()),
                                       QFile::encodeName(fileName).constData());
}
