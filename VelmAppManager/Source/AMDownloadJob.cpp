#include "AMDownloadJob.h"

#include <QByteArray>
#include <QMutexLocker>
#include <QUrl>

#include "AMDownloadMgr.h"
#include "AMDownloadRec.h"
#include "VelmHttp.h"
#include "VelmCore/VelmLog.h"

AMDownloadJob::AMDownloadJob(AMDownloadMgr* manager, CoreRef<AMDownloadRec> rec, int logging)
    : fManager(manager), fRec(std::move(rec)), fProgress(VelmProgressCreate()), fLogging(logging) {
  setAutoDelete(true);
}

AMDownloadJob::~AMDownloadJob() {
  VelmProgressRelease(fProgress);
}

void AMDownloadJob::cancel() { VelmProgressSetCancel(fProgress, true); }

void AMDownloadJob::transferAmounts(size_t& total, size_t& received) const {
  total = 0;
  received = 0;
  if (fHttp) fHttp->transferAmounts(total, received);
}

void AMDownloadJob::run() {
  auto owned = std::make_unique<VelmHttp>();
  VelmHttp* const http = owned.get();
  http->setProgress(fProgress);
  http->setUrl(QUrl(fRec->url));
  http->setMaxReplyBytes(fRec->maxBytes);
  {
    QMutexLocker lock(&fManager->runningLock());
    fHttp = std::move(owned);
  }
  if (fRec->cancelled.load()) cancel();

  http->getBytes(QByteArray());

  // A transfer that failed or was cancelled part-way has no reply to speak of.
  fRec->error = http->error();
  fRec->failure = http->failure();
  fRec->httpCode = fRec->error == 0 ? http->httpResultCode() : 0;
  const QByteArray url = fRec->url.toUtf8();
  if (fRec->error == VelmHttp::kErrReplyTooLarge) {
    VelmLogUTF8("Download of %s passed its limit of %lld bytes; stopped.\n", url.constData(),
                static_cast<long long>(fRec->maxBytes));
  }
  if (fRec->httpCode == 200) {
    fRec->bytes = http->readAllBytes();
    if (fLogging >= 1)
      VelmLogUTF8("Download job for %s done (%ld bytes).\n", url.constData(), static_cast<long>(fRec->bytes.size()));
  } else if (fRec->failure.failed() && fRec->failure.cause != VelmHttpFailure::kCancelled) {
    VelmLogUTF8("Download of %s failed: %s.\n", url.constData(), fRec->failure.text().toUtf8().constData());
  } else if (fLogging >= 1) {
    VelmLogUTF8("Download job for %s error %d.\n", url.constData(), fRec->httpCode);
  }

  fManager->jobDone(fRec.get());
  {
    QMutexLocker lock(&fManager->runningLock());
    owned = std::move(fHttp);
  }
  // The client is destroyed outside the lock, with owned.
}
