#pragma once
// Asks the cloud catalogue, on a worker thread, whether a product has a newer build:
// an update (same major version) or an upgrade (higher major version). run() returns at
// once; updateCheckComplete reports the result on the checker's thread, and the offer's
// details stay readable until a later successful check replaces them.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include "UpdateCheckerThread.h"
#include "VelmAppMgrAPI.h"
#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT UpdateChecker : public QObject {
  Q_OBJECT
 public:
  enum UpdateState { kUpdateNotAvaliable = 0, kUpdateAvailable = 1, kUpgradeAvailable = 2, kUpdateError = 3 };
  Q_ENUM(UpdateState)

  // Base URLs of the service; setServer(kStagingServer) selects the staging one.
  static const char kProductionBaseURL[];
  static const char kStagingBaseURL[];
  static constexpr int kStagingServer = 99;

  explicit UpdateChecker(QObject* parent = nullptr);
  ~UpdateChecker() override;

  void run();
  // Same major number; installed major lower.
  static bool isUpdate(const QString& installed, const QString& offered);
  static bool isUpgrade(const QString& installed, const QString& offered);
  // Picks the offer from a catalogue and stores it; the state it gives.
  UpdateState checkProductUpdate(const VelmAppMgrAPI::t_ProductsResponse& response);

  QString version() const { return fVersion; }
  QString title() const { return fTitle; }
  QString description() const { return fDescription; }
  QString pubDate() const { return fPubDate; }
  QString learnMoreLink() const { return fLearnMoreLink; }
  QString downloadURL() const { return fDownloadURL; }
  // The installer's MD5 (hexadecimal, as the catalogue gives it) and size in bytes, for
  // checking the download before it is run.
  QString downloadMd5() const { return fDownloadMd5; }
  qint64 downloadSize() const { return fDownloadSize; }
  QDateTime lastModifiedDateTime() const { return fLastModifiedDateTime; }
  QString errorMessage() const { return fErrorMessage; }
  QString productName() const { return fProductName; }
  QString installedVersion() const { return fInstalledVersion; }
  int httpStatus() const { return fHttpStatus; }
  QString baseURL() const { return fBaseURL; }

  void setIfModifiedSinceDateTime(const QDateTime& dateTime) { fIfModifiedSinceDateTime = dateTime; }
  void setLastPubDate(const QDate& date) { fLastPubDate = date; }
  void setProductName(const QString& name) { fProductName = name; }
  void setInstalledVersion(const QString& version) { fInstalledVersion = version; }
  void setPlatform(const QString& platform) { fPlatform = platform; }
  void setEdition(const QString& edition) { fEdition = edition; }
  // 99 selects the staging service; other values leave the base URL unchanged.
  void setServer(int server);
  // Points the checker at another service (a local one, for instance).
  void setBaseURL(const QString& baseURL) { fBaseURL = baseURL; }

  QString language;

 signals:
  void updateCheckComplete(UpdateChecker::UpdateState updateState);

 public slots:
  void onCheckDone(int status);

 private:
  QPointer<UpdateCheckerThread> fThread;
  QString fBaseURL;
  QString fVersion;
  QString fTitle;
  QString fDescription;
  QString fPubDate;
  QString fLearnMoreLink;
  QString fErrorMessage;
  QDateTime fLastModifiedDateTime;
  QDateTime fIfModifiedSinceDateTime;
  QDate fLastPubDate;
  QString fProductName;
  QString fPlatform;
  QString fEdition;
  QString fInstalledVersion;
  QString fDownloadURL;
  QString fDownloadMd5;
  qint64 fDownloadSize = 0;
  int fHttpStatus = 0;
};
