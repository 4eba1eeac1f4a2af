/*
 * Downloads through the shared network access manager as a chain of one live reply at a time.
 * download(url) builds fRequest, opens the output and sends a GET. downloadProgress copies each
 * arriving chunk from the reply into fOutput. finished either starts over at a 301, 302 or 303
 * target or writes the rest and emits downloadComplete. pause drops the reply but keeps fRequest
 * and the bytes written, and resume sends fRequest again with a Range starting at the output's
 * size. Every path that ends or replaces fReply disconnects it first, so late signals from it
 * cannot reach this object.
 */
#include "HttpDownloader.h"

#include "VelmQtDateUtils.h"
#include "VelmQtEventLoopWait.h"
#include "VelmToolboxUtils.h"

namespace {

// Pairs a QNetworkReply::NetworkError value with its untranslated text; QT_TRANSLATE_NOOP only
// marks the text, and errorText translates it under the same context.
struct ErrorText {
  int code;
  const char* text;
};

const ErrorText kErrorTexts[] = {
    {1, QT_TRANSLATE_NOOP("HttpDownloader", "Connection Refused Error")},
    {2, QT_TRANSLATE_NOOP("HttpDownloader", "RemoteHost Closed Error")},
    {3, QT_TRANSLATE_NOOP("HttpDownloader", "Host Not Found Error")},
    {4, QT_TRANSLATE_NOOP("HttpDownloader", "Timeout Error")},
    {5, QT_TRANSLATE_NOOP("HttpDownloader", "Operation Canceled Error")},
    {6, QT_TRANSLATE_NOOP("HttpDownloader", "Ssl Handshake Failed Error")},
    {7, QT_TRANSLATE_NOOP("HttpDownloader", "Temporary Network Failure Error")},
    {99, QT_TRANSLATE_NOOP("HttpDownloader", "Unknown Network Error")},
    {101, QT_TRANSLATE_NOOP("HttpDownloader", "Proxy Connection Refused Error")},
    {102, QT_TRANSLATE_NOOP("HttpDownloader", "Proxy Connection Closed Error")},
    {103, QT_TRANSLATE_NOOP("HttpDownloader", "Proxy Not Found Error")},
    {104, QT_TRANSLATE_NOOP("HttpDownloader", "Proxy Timeout Error")},
    {105, QT_TRANSLATE_NOOP("HttpDownloader", "Proxy Authentication Required Error")},
    {199, QT_TRANSLATE_NOOP("HttpDownloader", "Unknown Proxy Error")},
    {201, QT_TRANSLATE_NOOP("HttpDownloader", "Content Access Denied")},
    {202, QT_TRANSLATE_NOOP("HttpDownloader", "Content Operation Not Permitted Error")},
    {203, QT_TRANSLATE_NOOP("HttpDownloader", "Content Not Found Error")},
    {204, QT_TRANSLATE_NOOP("HttpDownloader", "Authentication Required Error")},
    {205, QT_TRANSLATE_NOOP("HttpDownloader", "Content Resend Error")},
    {299, QT_TRANSLATE_NOOP("HttpDownloader", "Unknown Content Error")},
    {301, QT_TRANSLATE_NOOP("HttpDownloader", "Protocol Unknown Error")},
    {302, QT_TRANSLATE_NOOP("HttpDownloader", "Protocol Invalid Operation Error")},
    {399, QT_TRANSLATE_NOOP("HttpDownloader", "Protocol Failure")},
};

// Gives 0 both for a null reply and for a reply that has no HTTP status yet, because an empty
// attribute converts to 0.
int StatusOf(QNetworkReply* reply) {
  return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

}  // namespace

HttpDownloader::HttpDownloader(QIODevice& output, QObject* parent) : HttpDownloader(QString(), output, parent) {}

HttpDownloader::HttpDownloader(const QString& userAgent, QIODevice& output, QObject* parent)
    : HttpDownloaderBase(parent),
      fOutput(output),
      fUserAgent(userAgent),
      fManager(VelmToolboxUtils::sharedNetworkAccessManager()) {
  mSyncDownloadTimer.setObjectName(QStringLiteral("mSyncDownloadTimer"));
}

HttpDownloader::~HttpDownloader() { dropReply(); }

// Linear search; a code not in the table, 0 among them, gives "Unknown".
QString HttpDownloader::errorText(int networkError) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == networkError) return tr(entry.text);
  }
  return tr("Unknown");
}

QString HttpDownloader::toGMTDateTimeString(const QDateTime& dateTime) {
  // The time is turned into UTC first, so the GMT suffix holds whatever zone the input had.
  return QStringLiteral("%1 GMT").arg(dateTime.toUTC().toString(VelmQtDateUtils::kDateTimeFormat));
}

void HttpDownloader::dropReply() {
  if (!fReply) return;
  // Disconnecting before abort matters: abort emits finished and errorOccurred, which would
  // otherwise run finished() and report a completion for a reply already given up.
  disconnect(fReply, nullptr, this, nullptr);
  fReply->abort();
  fReply->deleteLater();
  fReply = nullptr;
}

void HttpDownloader::failSoon(const QString& message) {
  fDownloading = false;
  // The signals are queued, so they arrive after download returns, in the same order a real failed
  // request would give.
  QMetaObject::invokeMethod(
      this,
      [this, message]() {
        emit downloadError(message);
        emit downloadComplete();
      },
      Qt::QueuedConnection);
}

void HttpDownloader::download(const QUrl& url) {
  fDownloading = true;
  // Clearing the offset keeps a new download from being treated as a resumed one that accepts 206.
  fResumeOffset = 0;
  if (!isDownloadableUrl(url)) {
    failSoon(tr("Unsupported download address"));
    return;
  }
  fRequest = std::make_unique<QNetworkRequest>(url);
  fRequest->setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
  fRequest->setPriority(QNetworkRequest::HighPriority);
  // Redirects are followed here, counted and checked, not by the manager.
  fRequest->setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!fUserAgent.isEmpty()) fRequest->setRawHeader("User-Agent", fUserAgent.toUtf8());
  if (fIfModifiedSince.isValid()) {
    fRequest->setRawHeader("If-Modified-Since", toGMTDateTimeString(fIfModifiedSince).toUtf8());
  }
  if (!fOutput.isOpen()) fOutput.open(QIODevice::ReadWrite);
  // fRequest outlives the reply, so resume can send it again with a Range header.
  download(*fRequest);
}

void HttpDownloader::download(QNetworkRequest& request) {
  // An earlier reply is dropped first, so only one reply ever writes into the output.
  dropReply();
  fReply = fManager->get(request);
  connect(fReply, &QNetworkReply::finished, this, &HttpDownloader::finished);
  connect(fReply, &QNetworkReply::downloadProgress, this, &HttpDownloader::downloadProgress);
  connect(fReply, &QNetworkReply::errorOccurred, this, &HttpDownloader::error);
}

void HttpDownloader::downloadProgress(qint64 bytesReceived, qint64 bytesTotal) {
  // Each progress restarts a running sync timer, so syncDownload gives up only after 10 s with no
  // progress at all.
  if (mSyncDownloadTimer.isActive()) mSyncDownloadTimer.start(kSyncTimeoutMs);
  const int status = StatusOf(fReply);
  // A resumed download continues with the partial content of its Range request.
  if (status != 200 && !(status == 206 && fResumeOffset > 0)) return;
  fOutput.write(fReply->readAll());
  emit updateProgress(bytesReceived, bytesTotal);
  // Example: resumed at 400 with 100 of 600 bytes received, the percentage is 500 * 100 / 1000 =
  // 50. An unknown total of -1 with no offset sums to -1, so no percentage is sent.
  if (fResumeOffset + bytesTotal > 0) {
    emit updateProgress(int((fResumeOffset + bytesReceived) * 100 / (fResumeOffset + bytesTotal)));
  }
}

void HttpDownloader::finished() {
  QNetworkReply* reply = fReply;
  // fReply is cleared before anything else, so a later pause, abort or dropReply leaves this reply
  // alone.
  fReply = nullptr;
  if (!reply) return;
  disconnect(reply, nullptr, this, nullptr);
  fHttpStatus = StatusOf(reply);
  // Resolving against the reply's URL makes a relative Location absolute; without a redirect the
  // attribute is empty and this is just the reply's URL.
  const QUrl target = reply->url().resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
  const QByteArray rest = (fHttpStatus == 200 || (fHttpStatus == 206 && fResumeOffset > 0)) ? reply->readAll()
                                                                                           : QByteArray();
  const QDateTime lastModified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
  reply->deleteLater();
  fDownloading = false;

  if (fHttpStatus == 301 || fHttpStatus == 302 || fHttpStatus == 303) {
    // The count is not reset by download(url), so it adds up over the whole chain: the fourth
    // redirect in a row ends with an error.
    ++fRedirectCount;
    // The old request is dropped, so resume cannot send it again, and the output is closed before
    // the new target reopens it.
    fRequest.reset();
    fOutput.close();
    if (fRedirectCount > kMaxRedirects) {
      fRedirectCount = 0;
      emit downloadError(tr("Redirect Count Exceeded"));
      emit downloadComplete();
      return;
    }
    // download(target) checks the target's address like any other, so a redirect to an unsupported
    // scheme fails there.
    download(target);
    return;
  }

  if (!rest.isEmpty()) fOutput.write(rest);
  // Only a full 200 stores Last-Modified and reports 100 percent; a 304 or an error status
  // completes with nothing new written.
  if (fHttpStatus == 200) {
    if (lastModified.isValid()) fLastModified = lastModified;
    const qint64 size = fOutput.size();
    emit updateProgress(size, size);
    emit updateProgress(100);
  }
  if (fOutput.isOpen()) fOutput.close();
  // The chain has ended, so the next download starts counting redirects from zero.
  fRedirectCount = 0;
  emit downloadComplete();
}

void HttpDownloader::error(QNetworkReply::NetworkError networkError) {
  fHttpStatus = StatusOf(fReply);
  // Only the error text is sent here; the reply's finished signal follows and gives the
  // downloadComplete.
  emit downloadError(errorText(int(networkError)));
}

void HttpDownloader::pause() {
  if (!fReply) return;
  QNetworkReply* reply = fReply;
  fReply = nullptr;
  // Disconnecting before abort keeps finished() from running and ending the download; fRequest and
  // fDownloading stay as they were.
  disconnect(reply, nullptr, this, nullptr);
  reply->abort();
  // Bytes already buffered are saved, so the output's size, and with it resume's Range, counts
  // them.
  fOutput.write(reply->readAll());
  reply->deleteLater();
}

void HttpDownloader::resume() {
  if (!fRequest) return;
  fResumeOffset = fOutput.size();
  // Example: with 4096 bytes already in the output, the header is "bytes=4096-" and a 206 reply
  // continues at that point.
  fRequest->setRawHeader("Range", "bytes=" + QByteArray::number(fResumeOffset) + "-");
  fDownloading = true;
  download(*fRequest);
}

void HttpDownloader::abort() {
  dropReply();
  fDownloading = false;
  // An abort ends with downloadAborted instead of downloadComplete.
  emit downloadAborted();
}

void HttpDownloader::syncDownload(const QUrl& url) {
  download(url);
  // The wait ends on downloadComplete or when the timer, restarted by each progress, runs out.
  VelmQtEventLoopWait wait(mSyncDownloadTimer, kSyncTimeoutMs, this, SIGNAL(downloadComplete()));
  wait.exec(0);
}
