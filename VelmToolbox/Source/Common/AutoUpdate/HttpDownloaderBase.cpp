/*
 * Gives the downloader base its constructor, destructor and URL test: the URL must be valid, have
 * a host, and use http or https in any letter case.
 */
#include "HttpDownloaderBase.h"

HttpDownloaderBase::HttpDownloaderBase(QObject* parent) : QObject(parent) {}

HttpDownloaderBase::~HttpDownloaderBase() = default;

bool HttpDownloaderBase::isDownloadableUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
