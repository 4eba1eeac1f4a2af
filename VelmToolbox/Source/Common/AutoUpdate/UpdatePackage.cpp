/*
 * Downloads one installer and starts it: ping resolves the host in a nested loop, download streams
 * into the ".download" file, and onPackageDownloadComplete checks size and MD5 and renames the
 * file before emitting downloadComplete. runInstaller later checks the file again, finds the
 * installer, mounting a disk image if needed, and hands it to the open program. The expected
 * checksum must be set before the download ends, as both the rename and the later start depend on
 * it.
 */
#include "UpdatePackage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

#include <CoreFoundation/CFRef.h>
#include "HttpDownloader2.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtEventLoopWait.h"
#include "VelmQtStringUtils.h"

const QString UpdatePackage::kDmgExtension = QStringLiteral(".dmg");
const QString UpdatePackage::kPkgExtension = QStringLiteral(".pkg");
const QString UpdatePackage::kExeExtension = QStringLiteral(".exe");
const QString UpdatePackage::kDownloadExtension = QStringLiteral(".download");
// Not const, so the attach and open programs can be replaced; both are started with argument
// lists.
QString UpdatePackage::sDiskImageProgram = QStringLiteral("hdiutil");
QString UpdatePackage::sOpenProgram = QStringLiteral("xdg-open");

namespace {

// Logs the text through the core log as one "%@" argument, never as a format.
void LogLine(const QString& text) {
  CFRef<CFStringRef> line = CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(text));
  VelmLog(CFSTR("%@"), line.get());
}

}  // namespace

UpdatePackage::UpdatePackage(const QUrl& url, const QString& folder, QObject* parent)
    : QObject(parent), fInputUrl(url), fUserAgent(QStringLiteral("VelmUpdatePackage/1.0")) {
  const QString name = QFileInfo(url.path()).fileName();
  fValid = HttpDownloaderBase::isDownloadableUrl(url) && isSafeFileName(name);
  // An invalid package has no file object and an empty path; ping and download then report this
  // error and touch no network.
  if (!fValid) {
    fErrorMessage = tr("Invalid download address");
    return;
  }
  fFilePath = QFileInfo(QDir(folder), name + kDownloadExtension).filePath();
  fFile = new QFile(fFilePath);
}

UpdatePackage::~UpdatePackage() {
  delete fDownloader;
  delete fFile;
}

bool UpdatePackage::isSafeFileName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

void UpdatePackage::setExpectedChecksum(const QString& md5, qint64 size) {
  // Lower-cased because calcMd5ChecksumFromFile yields lower-case hex and every comparison with it
  // is exact.
  fExpectedMd5 = md5.toLower();
  fExpectedSize = size;
}

bool UpdatePackage::ping() {
  fPingOk = false;
  fErrorMessage.clear();
  if (!fValid) {
    fErrorMessage = tr("Invalid download address");
    return false;
  }
  // The wait's loop may delete this package (with its owner). The answer goes through the
  // application object, which outlives the lookup: Qt keeps the slot of a lookup whose
  // receiver is gone for good.
  const QPointer<UpdatePackage> self(this);
  QObject* context = QCoreApplication::instance() ? QCoreApplication::instance() : static_cast<QObject*>(this);
  const int lookup = QHostInfo::lookupHost(fInputUrl.host(), context, [self](const QHostInfo& info) {
    if (self) self->onDownloadServerHostInfo(info);
  });
  // The wait ends when onDownloadServerHostInfo emits this signal or after kPingTimeoutMs; user
  // input is held back meanwhile while other events still run.
  VelmQtEventLoopWait wait(kPingTimeoutMs, this, SIGNAL(downloadServerHostInfo(QHostInfo)));
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  // A package deleted meanwhile leaves its lookup to end by itself: an aborted lookup keeps
  // its slot until the process ends. A lookup past its time is aborted all the same, so that
  // its late answer never reaches the package.
  if (!self) return false;
  // An answer always sets fPingOk or an error text, so neither being set means no answer came in
  // time.
  if (!fPingOk && fErrorMessage.isEmpty()) {
    QHostInfo::abortHostLookup(lookup);
    fErrorMessage = tr("Host lookup timed out");
  }
  return fPingOk;
}

void UpdatePackage::onDownloadServerHostInfo(QHostInfo hostInfo) {
  fPingOk = hostInfo.error() == QHostInfo::NoError;
  if (!fPingOk) fErrorMessage = hostInfo.errorString();
  emit downloadServerHostInfo(hostInfo);
}

void UpdatePackage::download() {
  fHttpStatus = 0;
  fErrorMessage.clear();
  fVerified = false;
  if (!fValid || !fFile) {
    // Reported through a queued call, so a caller that connects to downloadComplete after download
    // returns still receives it; the call is dropped if the package is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this]() {
          onDownloadError(tr("Invalid download address"));
          emit downloadComplete();
          fDownloaded = true;
        },
        Qt::QueuedConnection);
    return;
  }
  // A downloader from an earlier call is disconnected so its late signals cannot reach this
  // package, and deleted later because it may still be inside one of its signals.
  if (fDownloader) {
    disconnect(fDownloader, nullptr, this, nullptr);
    fDownloader->deleteLater();
  }
  fDownloader = new HttpDownloader2(fUserAgent, *fFile);
  fMd5.clear();
  connect(fDownloader, qOverload<qint64, qint64>(&HttpDownloaderBase::updateProgress), this,
          qOverload<qint64, qint64>(&UpdatePackage::updateProgress));
  connect(fDownloader, qOverload<int>(&HttpDownloaderBase::updateProgress), this,
          qOverload<int>(&UpdatePackage::updateProgress));
  connect(fDownloader, &HttpDownloaderBase::downloadAborted, this, &UpdatePackage::downloadAborted);
  connect(fDownloader, &HttpDownloaderBase::downloadError, this, &UpdatePackage::onDownloadError);
  connect(fDownloader, &HttpDownloaderBase::downloadComplete, this, &UpdatePackage::onPackageDownloadComplete);
  fDownloader->download(fInputUrl);
}

void UpdatePackage::abort() {
  if (fDownloader) fDownloader->abort();
}

void UpdatePackage::onDownloadError(QString errorMessage) { fErrorMessage = errorMessage; }

bool UpdatePackage::matchesExpectedChecksum(const QString& path) const {
  // Without a catalogue MD5 nothing matches, so such a package's installer is never started.
  if (fExpectedMd5.isEmpty()) return false;
  QFile file(path);
  if (fExpectedSize > 0 && QFileInfo(path).size() != fExpectedSize) return false;
  return calcMd5ChecksumFromFile(&file) == fExpectedMd5;
}

void UpdatePackage::onPackageDownloadComplete() {
  if (!fDownloader) return;
  disconnect(fDownloader, nullptr, this, nullptr);
  fHttpStatus = fDownloader->httpStatus();

  // Only a 200 answer is checked and renamed; with any other status the ".download" file stays,
  // fVerified stays false and the caller reads httpStatus.
  if (fHttpStatus == 200 && fFile) {
    fMd5 = calcMd5ChecksumFromFile(fFile);
    const qint64 size = QFileInfo(fFilePath).size();
    const bool sizeOk = fExpectedSize <= 0 || size == fExpectedSize;
    // With no expected MD5 the else branch keeps and renames the file but leaves it unverified.
    // Example: an expected size of 1000 and a 999-byte file fail here whatever the hash.
    if (!fExpectedMd5.isEmpty() && (!sizeOk || fMd5 != fExpectedMd5)) {
      // A file that is not what the catalogue describes is never kept under its final name.
      fErrorMessage = tr("The downloaded package does not match its checksum");
      LogLine(QStringLiteral("UpdatePackage - Package failed verification '%1'").arg(fFilePath));
      if (!QFile::remove(fFilePath)) {
        LogLine(QStringLiteral("UpdatePackage - Could not remove package file '%1'").arg(fFilePath));
      }
    } else {
      fVerified = !fExpectedMd5.isEmpty();
      QString finalPath = fFile->fileName();
      // Removes the ".download" text, so "Setup.dmg.download" becomes "Setup.dmg".
      finalPath.remove(kDownloadExtension);
      // An older file of that name is removed first, as QFile::rename does not overwrite an
      // existing file.
      if (QFile::exists(finalPath) && !QFile::remove(finalPath)) {
        LogLine(QStringLiteral("UpdatePackage - Could not remove package file '%1'").arg(finalPath));
      }
      if (!QFile::rename(fFilePath, finalPath)) {
        LogLine(QStringLiteral("UpdatePackage - Could not rename package file '%1'").arg(finalPath));
      }
      fFilePath = finalPath;
    }
  }

  // The downloader is deleted later because this slot runs inside its signal; later checks reopen
  // the file by path.
  fDownloader->deleteLater();
  fDownloader = nullptr;
  delete fFile;
  fFile = nullptr;
  emit downloadComplete();
  fDownloaded = true;
}

QString UpdatePackage::calcMd5ChecksumFromFile(QFile* file) {
  if (!file || !file->open(QIODevice::ReadOnly)) return QString();
  const QByteArray bytes = file->readAll();
  file->close();
  if (bytes.isEmpty()) return QString();
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString UpdatePackage::installPath() {
  QString path = fFilePath;
  // For a disk image, the first ".pkg" listed at the top level of its mount point is used, in no
  // set order; subfolders are not searched.
  if (path.endsWith(kDmgExtension)) {
    QString mountPoint;
    if (!mountDiskImage(path, mountPoint)) {
      LogLine(QStringLiteral("UpdatePackage::installPath - Could not mount disk image '%1'").arg(path));
    } else {
      const QFileInfoList entries = QDir(mountPoint).entryInfoList(QDir::Files, QDir::NoSort);
      for (const QFileInfo& entry : entries) {
        if (entry.filePath().endsWith(kPkgExtension)) {
          path = entry.filePath();
          break;
        }
      }
    }
  }
  // Anything else, including a disk image that did not mount or held no package, gives an empty
  // path.
  if (path.endsWith(kPkgExtension) || path.endsWith(kExeExtension)) return path;
  return QString();
}

bool UpdatePackage::mountDiskImage(const QString& path, QString& mountPoint) {
  QProcess process;
  process.start(sDiskImageProgram, {QStringLiteral("attach"), QStringLiteral("-plist"), path});
  if (!process.waitForStarted(kProcessTimeoutMs)) return false;
  // A run past its time is killed and waited for again, so the process has ended before QProcess
  // goes out of scope.
  if (!process.waitForFinished(kProcessTimeoutMs)) {
    process.kill();
    process.waitForFinished(kProcessTimeoutMs);
    return false;
  }
  const QString output = QString::fromUtf8(process.readAllStandardOutput());
  // Captures the mount point after an Apple_HFS content hint; with dots matching newlines, the
  // greedy .+ carries the capture to the last mount point after that hint.
  static const QRegularExpression pattern(
      QStringLiteral("<key>content-hint</key>\\s+<string>Apple_HFS</string>.+<key>mount-point</key>\\s+"
                     "<string>([^<]+)</string>"),
      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = pattern.match(output);
  if (!match.hasMatch()) return false;
  mountPoint = match.captured(1);
  return true;
}

bool UpdatePackage::runInstaller() {
  // fVerified records the check made at download time; the file is hashed again so that a file
  // changed on disk since then is not started.
  if (!fVerified || !matchesExpectedChecksum(fFilePath)) {
    LogLine(QStringLiteral("UpdatePackage::runInstaller - Package not verified '%1'").arg(fFilePath));
    return false;
  }
  const QString path = installPath();
  if (path.isEmpty() || !QFile::exists(path)) {
    LogLine(QStringLiteral("UpdatePackage::runInstaller - File does not exist '%1'").arg(path));
    return false;
  }
  QProcess process;
  process.start(sOpenProgram, {path});
  // The open program gets up to kProcessTimeoutMs to exit and is killed after that; the result
  // reflects only the checks above, not how the program ran.
  if (process.waitForStarted(kProcessTimeoutMs) && !process.waitForFinished(kProcessTimeoutMs)) {
    process.kill();
    process.waitForFinished(kProcessTimeoutMs);
  }
  return true;
}
