#include "AMDownloadJob.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QMutexLocker>
#include <QUrl>

#include "AMDownloadMgr.h"
#include "AMDownloadRec.h"
#include "VelmHttp.h"
#include "VelmQtStringUtils.h"
#include "VelmQtWholeFile.h"
#include "VelmCore/VelmLog.h"

AMDownloadJob::AMDownloadJob(AMDownloadMgr* manager, CoreRef<AMDownloadRec> rec, int logging)
    : fManager(manager), fRec(std::move(rec)), fProgress(VelmProgressCreate()), fLogging(logging) {
  setAutoDelete(true);
}

AMDownloadJob::~AMDownloadJob() {
  VelmProgressRelease(fProgress);
}

void AMDownloadJob::cancel() { VelmProgressSetCancel(fProgress, true); }

bool AMDownloadJob::transferAmounts(size_t& total, size_t& received) const {
  total = 0;
  received = 0;
  if (fHttp) fHttp->transferAmounts(total, received);
  return fHttp != nullptr;
}

void AMDownloadJob::run() {
  auto owned = std::make_unique<VelmHttp>();
  VelmHttp* const http = owned.get();
  http->setProgress(fProgress);
  http->setUrl(QUrl(fRec->url));
  http->setMaxReplyBytes(fRec->maxBytes);
  http->setConnectTimeout(fRec->connectTimeoutMs);
  if (fRec->totalTimeoutMs > 0) http->setReplyDeadlines(0, fRec->totalTimeoutMs);

  // A body bound for a file goes there as it arrives, hashed on the way.
  std::unique_ptr<VelmQtWholeFile> file;
  QCryptographicHash md5(QCryptographicHash::Md5);
  qint64 written = 0;
  bool opened = true;
  if (!fRec->filePath.isEmpty()) {
    file = std::make_unique<VelmQtWholeFile>(fRec->filePath);
    opened = file->open(QIODevice::WriteOnly);
    http->setReplySink([&file, &md5, &written](const char* data, qint64 size) {
      if (file->write(data, size) != size) return false;
      md5.addData(QByteArrayView(data, size));
      written += size;
      return true;
    });
  }
  {
    QMutexLocker lock(&fManager->runningLock());
    fHttp = std::move(owned);
  }
  if (fRec->cancelled.load()) cancel();

  if (opened) {
    http->getBytes(QByteArray());
    // A transfer that failed or was cancelled part-way has no reply to speak of.
    fRec->error = http->error();
    fRec->failure = http->failure();
    fRec->httpCode = fRec->error == 0 ? http->httpResultCode() : 0;
    fRec->framed = http->hasReplyHeader(kVelmHttpContentLength) ||
                   http->replyHeader(QStringLiteral("Transfer-Encoding")).contains(QLatin1String("chunked"), Qt::CaseInsensitive);
    http->setReplySink(nullptr);  // it refers to this frame
  } else {
    fRec->error = VelmHttp::kErrSinkFailed;  // the file cannot even be begun
  }
  // The transfer is over: the progress poll no longer watches it (a long sync of the file
  // below is no stall).
  {
    QMutexLocker lock(&fManager->runningLock());
    owned = std::move(fHttp);
  }
  const QByteArray url = VelmQtStringUtils::logText(fRec->url);
  if (file) {
    // Put in place only whole: a 200 reply with a body, every write and the sync checked.
    if (fRec->error == 0 && fRec->httpCode == 200 && written > 0 && file->commit()) {
      fRec->fileSaved = true;
      fRec->fileBytes = written;
      fRec->fileMd5 = QString::fromLatin1(md5.result().toHex());
    } else {
      if (fRec->error == VelmHttp::kErrSinkFailed || (fRec->error == 0 && fRec->httpCode == 200 && written > 0)) {
        // The write, the sync or the rename failed: no usable reply.
        fRec->error = VelmHttp::kErrSinkFailed;
        fRec->httpCode = 0;
        // The core has logged the path and the system's reason.
        fRec->fileError = file->status() > 0 && file->status() < 1000 ? file->status() : 0;
      }
      file->cancelWriting();  // removes the temporary; the file stays as it was
    }
  }
  if (fRec->error == VelmHttp::kErrReplyTooLarge) {
    VelmLogUTF8("Download of %s passed its limit of %lld bytes; stopped.\n", url.constData(),
                static_cast<long long>(fRec->maxBytes));
  }
  if (fRec->httpCode == 200) {
    if (!file) fRec->bytes = http->readAllBytes();
    if (fLogging >= 1) {
      VelmLogUTF8("Download job for %s done (%lld bytes).\n", url.constData(),
                  static_cast<long long>(file ? fRec->fileBytes : fRec->bytes.size()));
    }
  } else if (fRec->failure.failed() && fRec->failure.cause != VelmHttpFailure::kCancelled) {
    VelmLogUTF8("Download of %s failed: %s.\n", url.constData(), fRec->failure.text().toUtf8().constData());
  } else if (fLogging >= 1) {
    VelmLogUTF8("Download job for %s error %d.\n", url.constData(), fRec->httpCode);
  }

  fManager->jobDone(fRec.get());
  // The client is destroyed outside the lock, with owned.
}
