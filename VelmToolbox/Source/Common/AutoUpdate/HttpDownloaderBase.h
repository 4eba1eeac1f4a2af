#pragma once
// A downloader of one URL into an output device, reporting progress, errors and its end
// through signals.
#include <QObject>
#include <QString>
#include <QUrl>

#include "VelmCore/VelmCoreExport.h"

class HttpDownloaderBase : public QObject {
  Q_OBJECT
 public:
  explicit HttpDownloaderBase(QObject* parent = nullptr);
  ~HttpDownloaderBase() override;

  virtual void download(const QUrl& url) = 0;
  virtual int httpStatus() const = 0;
  virtual void abort() = 0;

  // True for the only schemes a download may use: http and https.
  static bool isDownloadableUrl(const QUrl& url);

 signals:
  void updateProgress(qint64 bytesReceived, qint64 bytesTotal);
  void updateProgress(int precentage);
  void downloadComplete();
  void downloadAborted();
  void downloadError(QString errorMessage);
};
