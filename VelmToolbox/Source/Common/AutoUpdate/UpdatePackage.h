#pragma once
// One installer download of the self-update engine: checks that the download host
// resolves, downloads into "<name>.download" in the target folder, checks the file
// against the catalogue's size and MD5 and gives it its final name, and later starts the
// installer (a package, or the package inside a disk image).
//
// Only http and https addresses whose path ends in a plain file name are accepted. An
// installer is started only when the file on disk still matches the expected checksum.
#include <QFile>
#include <QHostInfo>
#include <QObject>
#include <QString>
#include <QUrl>

#include "HttpDownloaderBase.h"

class UpdatePackage : public QObject {
  Q_OBJECT
 public:
  static const QString kDmgExtension;  // ".dmg"
  static const QString kPkgExtension;  // ".pkg"
  static const QString kExeExtension;  // ".exe"
  static const QString kDownloadExtension;  // ".download"
  static constexpr int kPingTimeoutMs = 5000;
  static constexpr int kProcessTimeoutMs = 30000;

  // Programs that attach a disk image and open an installer (argument lists only).
  static QString sDiskImageProgram;  // "hdiutil"
  static QString sOpenProgram;       // "xdg-open"

  UpdatePackage(const QUrl& url, const QString& folder, QObject* parent = nullptr);
  ~UpdatePackage() override;

  // The catalogue's MD5 (either case) and size (0: not checked) of the installer.
  void setExpectedChecksum(const QString& md5, qint64 size);

  // Whether the download host resolves within kPingTimeoutMs (a nested event loop); false
  // when the package was deleted meanwhile, and then nothing of it is touched.
  bool ping();
  void download();
  QString installPath();
  bool runInstaller();
  bool mountDiskImage(const QString& path, QString& mountPoint);

  QString filePath() const { return fFilePath; }
  QUrl inputUrl() const { return fInputUrl; }
  bool isDownloaded() const { return fDownloaded; }
  // True when the finished download matched the expected checksum.
  bool isVerified() const { return fVerified; }
  int httpStatus() const { return fHttpStatus; }
  QString errorMessage() const { return fErrorMessage; }
  // True when the MD5 of the finished file equals md5 (case-sensitive).
  bool verifyDownload(const QString& md5) const { return fMd5 == md5; }
  // Lower-case hexadecimal MD5 of the whole file; empty when it cannot be read or is empty.
  static QString calcMd5ChecksumFromFile(QFile* file);
  // Whether the file name may be used in the target folder: not empty, not "." or "..",
  // no separators.
  static bool isSafeFileName(const QString& name);

 signals:
  void updateProgress(qint64 bytesReceived, qint64 bytesTotal);
  void updateProgress(int precentage);
  void downloadComplete();
  void downloadAborted();
  void downloadServerHostInfo(QHostInfo hostInfo);

 public slots:
  void abort();
  void onPackageDownloadComplete();
  void onDownloadError(QString errorMessage);
  void onDownloadServerHostInfo(QHostInfo hostInfo);

 private:
  // Whether the file at path has the expected size and MD5.
  bool matchesExpectedChecksum(const QString& path) const;

  QUrl fInputUrl;
  QString fUserAgent;
  QString fFilePath;
  QFile* fFile = nullptr;
  HttpDownloaderBase* fDownloader = nullptr;
  QString fMd5;
  int fHttpStatus = 0;
  bool fDownloaded = false;
  bool fPingOk = false;
  QString fErrorMessage;
  QString fExpectedMd5;
  qint64 fExpectedSize = 0;
  bool fVerified = false;
  bool fValid = false;
};
