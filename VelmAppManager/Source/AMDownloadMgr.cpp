#include "AMDownloadMgr.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QMutexLocker>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

#include "AMDownloadJob.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"

namespace {

std::atomic<AMDownloadMgr*> sInstance{nullptr};

QMutex& InstanceMutex() {
  static QMutex mutex;
  return mutex;
}

bool IsHttpUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

int AMDownloadMgr::intialize() {
  QMutexLocker lock(&InstanceMutex());
  AMDownloadMgr* manager = sInstance.load();
  if (!manager) {
    manager = new AMDownloadMgr();
    sInstance.store(manager);
  }
  return manager->intializeInternal();
}

AMDownloadMgr* AMDownloadMgr::sharedInstance() { return sInstance.load(); }

AMDownloadMgr::AMDownloadMgr() {
  qRegisterMetaType<AMDownloadRec*>("AMDownloadRec*");
}

AMDownloadMgr::~AMDownloadMgr() = default;

int AMDownloadMgr::intializeInternal() {
  if (isRunning()) return kVelmNoErr;
  fStop.store(false);
  start(QThread::InheritPriority);
  return kVelmNoErr;
}

int AMDownloadMgr::queue(AMDownloadRec* rec) {
  if (!rec) return VELM_TRAIL(kVelmErrBadParameter);
  if (rec->url.isEmpty() || !IsHttpUrl(rec->url)) return VELM_TRAIL(kVelmErrBadParameter);
  const QByteArray url = rec->url.toUtf8();
  {
    QMutexLocker lock(&fQueueLock);
    const bool waiting = std::any_of(fPending.begin(), fPending.end(),
                                     [rec](const AMDownloadRec* other) { return other->url == rec->url; });
    if (waiting) {
      if (logging() >= 1) VelmLogUTF8("URL %s already queued.\n", url.constData());
    } else {
      if (logging() >= 1) VelmLogUTF8("Queuing download for URL %s.\n", url.constData());
      rec->id.store(++fIdCounter);
      rec->cancelled.store(false);
      rec->AddRef();
      fPending.push_back(rec);
    }
  }
  wake();
  return kVelmNoErr;
}

bool AMDownloadMgr::cancel(AMDownloadRec* rec) {
  if (!rec) return false;
  rec->cancelled.store(true);
  // The queue first: a request moves to the running list under both locks, so it is
  // found in one of the two unless its job is already done.
  bool withdrawn = false;
  {
    QMutexLocker lock(&fQueueLock);
    const auto it = std::find(fPending.begin(), fPending.end(), rec);
    if (it != fPending.end()) {
      fPending.erase(it);
      withdrawn = true;
    }
  }
  if (withdrawn) {
    rec->Release();  // the queue's reference
    return true;
  }
  QMutexLocker lock(&fRunningLock);
  if (std::find(fRunning.begin(), fRunning.end(), rec) == fRunning.end()) return false;
  if (rec->job) rec->job->cancel();
  return true;
}

bool AMDownloadMgr::contains(const QString& url) {
  QMutexLocker lock(&fQueueLock);
  return std::any_of(fPending.begin(), fPending.end(),
                     [&url](const AMDownloadRec* rec) { return rec->url == url; });
}

int AMDownloadMgr::shutdown() {
  fStop.store(true);
  wake();
  wait();
  {
    QMutexLocker lock(&fRunningLock);
    for (AMDownloadRec* rec : fRunning) {
      rec->cancelled.store(true);
      if (rec->job) rec->job->cancel();
    }
  }
  // Until every started job has called its completion.
  while (fRunningCount.load() > 0) QThread::msleep(10);
  return kVelmNoErr;
}

void AMDownloadMgr::wake() {
  QMutexLocker lock(&fWaitLock);
  fWakePending = true;
  fWake.wakeAll();
}

void AMDownloadMgr::run() {
  QElapsedTimer timer;
  timer.start();
  while (!fStop.load()) {
    runNextJob();
    if (timer.elapsed() > 1000) {
      updateProgress();
      timer.restart();
    }
    QMutexLocker lock(&fWaitLock);
    if (!fWakePending && !fStop.load()) fWake.wait(&fWaitLock, 100);
    fWakePending = false;
  }
}

void AMDownloadMgr::runNextJob() {
  if (fRunningCount.load() >= fMaxRunning) return;
  AMDownloadJob* job = nullptr;
  {
    QMutexLocker queueLock(&fQueueLock);
    if (fPending.empty()) return;
    AMDownloadRec* rec = fPending.front();
    fPending.pop_front();
    QMutexLocker runningLock(&fRunningLock);
    ++fRunningCount;
    fRunning.push_back(rec);
    job = new AMDownloadJob(this, rec, logging());  // takes over the queue's reference
    rec->job = job;
    rec->polledBytes = 0;
    rec->quietTimer.start();
  }
  QThreadPool::globalInstance()->start(job);
}

void AMDownloadMgr::updateProgress() {
  struct Report {
    AMDownloadRec* rec;
    size_t total;
    size_t received;
  };
  std::vector<Report> reports;
  {
    QMutexLocker lock(&fRunningLock);
    for (AMDownloadRec* rec : fRunning) {
      if (!rec->job) continue;
      size_t total = 0;
      size_t received = 0;
      rec->job->transferAmounts(total, received);
      if (received != rec->polledBytes || !rec->quietTimer.isValid()) {
        rec->polledBytes = received;
        rec->quietTimer.start();
      } else if (rec->quietTimer.elapsed() > fStallTimeoutMs.load()) {
        VelmLogUTF8("Download of %s received nothing for %lld ms; cancelled.\n", rec->url.toUtf8().constData(),
                    static_cast<long long>(rec->quietTimer.elapsed()));
        rec->job->cancel();
        rec->quietTimer.start();
      }
      if (total == 0 || received == 0) continue;
      rec->AddRef();
      reports.push_back({rec, total, received});
    }
  }
  // Emitted without the lock, so a directly connected receiver may call cancel.
  for (const Report& report : reports) {
    emit downloadProgress(report.rec, report.total, report.received);
    report.rec->Release();
  }
}

void AMDownloadMgr::jobDone(AMDownloadRec* rec) {
  {
    QMutexLocker lock(&fRunningLock);
    rec->job = nullptr;
    const auto it = std::find(fRunning.begin(), fRunning.end(), rec);
    if (it != fRunning.end()) fRunning.erase(it);
  }
  if (rec->completion) rec->completion(rec);
  --fRunningCount;
  wake();
}
