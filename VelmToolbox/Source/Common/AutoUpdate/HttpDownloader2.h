#pragma once
// Downloads one URL with the core HTTP client on a worker thread (one blocking GET, the
// whole body in memory), then writes the body to the output device. Progress is read
// from the running transfer every 500 ms on the downloader's thread. done() runs on the
// worker thread, so its signals reach receivers on other threads queued.
#include <QByteArray>
#include <QIODevice>
#include <QThread>
#include <QTimer>

#include "HttpDownloaderBase.h"
#include "VelmCore/VelmProgress.h"

class VelmHttp;

class HttpDownloader2 : public HttpDownloaderBase {
  Q_OBJECT
 public:
  class DownloaderThread;

  static constexpr int kProgressIntervalMs = 500;
  static constexpr qint64 kWriteChunk = 104857600;  // 100 MiB

  HttpDownloader2(const QString& userAgent, QIODevice& output, QObject* parent = nullptr);
  // Cancels a running transfer and waits for its worker.
  ~HttpDownloader2() override;

  void download(const QUrl& url) override;
  int httpStatus() const override { return fHttpStatus; }
  // Cancels the running GET; done() then reports its status.
  void abort() override;

  // Called by the worker when the GET has ended. A transfer that failed (transferError,
  // the client's error) is a failure whatever status had arrived: nothing is written.
  void done(int status, const QByteArray& body, int transferError = 0);

 public slots:
  void onProgress();

 private:
  QString fUserAgent;
  int fHttpStatus = 0;
  DownloaderThread* fWorker = nullptr;
  QTimer fProgressTimer;
  QIODevice& fOutput;
};

class HttpDownloader2::DownloaderThread : public QThread {
  Q_OBJECT
 public:
  DownloaderThread(const QUrl& url, const QString& userAgent, HttpDownloader2* owner);
  ~DownloaderThread() override;

  __VelmProgress* progress() const { return fProgress; }
  VelmHttp& http() { return *fHttp; }

 protected:
  void run() override;

 private:
  QUrl fUrl;
  QString fUserAgent;
  __VelmProgress* fProgress;
  HttpDownloader2* fOwner;
  VelmHttp* fHttp;
};
