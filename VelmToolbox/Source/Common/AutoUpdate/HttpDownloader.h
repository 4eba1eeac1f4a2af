#pragma once
// Downloads one URL into an output device through the shared network access manager,
// with If-Modified-Since, pause and resume (a Range request from the output's size) and
// up to three redirects of 301, 302 or 303 to http or https addresses. Works on the
// thread of the shared manager through its event loop.
#include <QDateTime>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

#include "HttpDownloaderBase.h"

class HttpDownloader : public HttpDownloaderBase {
  Q_OBJECT
 public:
  static constexpr int kMaxRedirects = 3;
  static constexpr int kSyncTimeoutMs = 10000;

  HttpDownloader(QIODevice& output, QObject* parent = nullptr);
  HttpDownloader(const QString& userAgent, QIODevice& output, QObject* parent = nullptr);
  ~HttpDownloader() override;

  void download(const QUrl& url) override;
  int httpStatus() const override { return fHttpStatus; }
  void abort() override;

  void setUserAgent(const QString& userAgent) { fUserAgent = userAgent; }
  void setIfModifiedSinceDateTime(const QDateTime& dateTime) { fIfModifiedSince = dateTime; }
  QDateTime lastModifiedDateTime() const { return fLastModified; }
  bool isDownloading() const { return fDownloading; }
  // download(url), then waits for its end; the wait gives up after 10 s without progress.
  void syncDownload(const QUrl& url);
  // "<UTC time in VelmQtDateUtils::kDateTimeFormat> GMT".
  static QString toGMTDateTimeString(const QDateTime& dateTime);
  // The text of a network error code.
  static QString errorText(int networkError);

 public slots:
  void pause();
  void resume();
  void download(QNetworkRequest& request);
  void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
  void finished();
  void error(QNetworkReply::NetworkError networkError);

 private:
  // Disconnects and aborts the reply; it is released later.
  void dropReply();
  // Ends the current download with an error text.
  void failSoon(const QString& message);

  QIODevice& fOutput;
  QString fUserAgent;
  QDateTime fIfModifiedSince;
  QDateTime fLastModified;
  int fHttpStatus = 0;
  bool fDownloading = false;
  QNetworkAccessManager* fManager;
  std::unique_ptr<QNetworkRequest> fRequest;
  QNetworkReply* fReply = nullptr;
  qint64 fResumeOffset = 0;
  int fRedirectCount = 0;
  QTimer mSyncDownloadTimer;
};
