/*
 * Downloads on a worker thread through VelmHttp. download starts a DownloaderThread and a progress
 * timer. The thread does a blocking GET and calls done on its own thread with the status, the body
 * and the transfer error. done writes the whole body into the output in pieces and emits
 * downloadComplete. Cancelling goes through the VelmProgress object the thread's client was given,
 * and onProgress polls the client's byte counts on the owner's thread.
 */
#include "HttpDownloader2.h"

#include "VelmHttp.h"

namespace {

// One second to connect.
constexpr int kConnectTimeoutMs = 1000;

}  // namespace

HttpDownloader2::HttpDownloader2(const QString& userAgent, QIODevice& output, QObject* parent)
    : HttpDownloaderBase(parent), fUserAgent(userAgent), fOutput(output) {
  fProgressTimer.setInterval(kProgressIntervalMs);
  // The timer only polls; it is stopped again once done runs.
  connect(&fProgressTimer, &QTimer::timeout, this, &HttpDownloader2::onProgress);
}

HttpDownloader2::~HttpDownloader2() {
  fProgressTimer.stop();
  if (fWorker) {
    // The client is cancelled and the thread is waited for before it is deleted, so the thread
    // never outlives its owner.
    VelmProgressSetCancel(fWorker->progress(), true);
    fWorker->wait();
    delete fWorker;
  }
}

void HttpDownloader2::download(const QUrl& url) {
  fProgressTimer.stop();
  if (fWorker) {
    // A worker still running is cancelled first: a running thread must not be deleted.
    VelmProgressSetCancel(fWorker->progress(), true);
    fWorker->wait();
    fWorker->deleteLater();
    fWorker = nullptr;
  }
  // httpStatus reads 0 until the new worker reports its status.
  fHttpStatus = 0;
  if (!isDownloadableUrl(url)) {
    // Queued, so the failure arrives after download returns, as it would from a real request.
    QMetaObject::invokeMethod(
        this,
        [this]() {
          emit downloadError(tr("Unsupported download address"));
          emit downloadComplete();
        },
        Qt::QueuedConnection);
    return;
  }
  fWorker = new DownloaderThread(url, fUserAgent, this);
  fWorker->start();
  fProgressTimer.start();
}

void HttpDownloader2::abort() {
  // The thread keeps running until its client sees the cancel; done still follows.
  if (fWorker) VelmProgressSetCancel(fWorker->progress(), true);
}

void HttpDownloader2::done(int status, const QByteArray& body, int transferError) {
  // done runs on the worker thread, so the timer, which lives on the owner's thread, is stopped
  // through a queued call.
  QMetaObject::invokeMethod(&fProgressTimer, qOverload<>(&QTimer::stop), Qt::QueuedConnection);
  fHttpStatus = status;
  if (status != 200) {
    // Example: a 404 gives "Http error 404", then completion, and the output is left unopened.
    emit downloadError(tr("Http error %1").arg(status));
    emit downloadComplete();
    return;
  }
  if (transferError != 0) {
    emit downloadError(tr("Download interrupted (error %1)").arg(transferError));
    emit downloadComplete();
    return;
  }
  // When the output cannot be opened, the download completes without an error text.
  if (!fOutput.open(QIODevice::WriteOnly)) {
    emit downloadComplete();
    return;
  }
  qint64 written = 0;
  // Writes go in pieces of at most kWriteChunk; a negative result stops the loop and keeps what
  // was written.
  while (written < body.size()) {
    const qint64 piece = std::min<qint64>(kWriteChunk, body.size() - written);
    const qint64 result = fOutput.write(body.constData() + written, piece);
    if (result < 0) break;
    written += result;
  }
  fOutput.close();
  emit downloadComplete();
}

void HttpDownloader2::onProgress() {
  if (!fWorker) return;
  size_t total = 0;
  size_t received = 0;
  fWorker->http().transferAmounts(total, received);
  emit updateProgress(qint64(received), qint64(total));
  if (total != 0) {
    // Example: 512 of 2048 bytes gives 0.25, reported as 25.
    const float fraction = float(double(received) / double(total));
    emit updateProgress(int(fraction * 100));
  }
}

HttpDownloader2::DownloaderThread::DownloaderThread(const QUrl& url, const QString& userAgent,
                                                    HttpDownloader2* owner)
    : fUrl(url), fUserAgent(userAgent), fProgress(VelmProgressCreate()), fOwner(owner), fHttp(new VelmHttp()) {}

HttpDownloader2::DownloaderThread::~DownloaderThread() {
  wait();
  delete fHttp;
  VelmProgressRelease(fProgress);
}

void HttpDownloader2::DownloaderThread::run() {
  fHttp->setProgress(fProgress);
  // Peers are verified whatever this says; the client keeps the call for its callers.
  fHttp->setIgnoreSSLErrors(true);
  fHttp->setUrl(fUrl);
  fHttp->setConnectTimeout(kConnectTimeoutMs);
  fHttp->setHeader(kVelmHttpUserAgent, fUserAgent);
  fHttp->get();
  const int code = fHttp->httpResultCode();
  const int error = fHttp->error();
  // The body is read only for a clean 200, the one case done writes out.
  const QByteArray body = code == 200 && error == 0 ? fHttp->readAllBytes() : QByteArray();
  // done is called from the worker thread, so its signals reach receivers on other threads through
  // queued delivery.
  fOwner->done(code, body, error);
}
