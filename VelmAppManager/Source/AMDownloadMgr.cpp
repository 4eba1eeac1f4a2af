/*
 * Schedules and runs the download requests. Callers on any thread use queue and cancel under the
 * queue lock. The manager's own thread loops in run: runNextJobs moves waiting requests into free
 * slots, and updateProgress polls the running ones about once a second. Each job reports its end
 * through jobDone on its pool thread, which runs the completion without any lock held. wake sets a
 * flag before signalling, so a wake that comes while the thread is busy still skips its next wait.
 */
#include "AMDownloadMgr.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QMutexLocker>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

#include "AMCloudAPI.h"
#include "AMDownloadJob.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtStringUtils.h"

namespace {

// Written once under InstanceMutex; sharedInstance reads it without that lock.
std::atomic<AMDownloadMgr*> sInstance{nullptr};

// A function-local static, built on its first use.
QMutex& InstanceMutex() {
  static QMutex mutex;
  return mutex;
}

// Matches the holder of rec.
auto Is(const AMDownloadRec* rec) {
  // Compares by pointer, not by URL, so two requests with the same URL are told apart.
  return [rec](const CoreRef<AMDownloadRec>& held) { return held.get() == rec; };
}

}  // namespace

// The lock makes two first calls create only one manager; a later call only restarts the thread
// when it has stopped.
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
  // Registered so AMDownloadRec* can be carried by queued connections to the signals emitted on
  // this thread.
  qRegisterMetaType<AMDownloadRec*>("AMDownloadRec*");
  // 4 + 16 = 20 threads, one for each transfer the two slots may run at once, so a started job
  // never waits for a pool thread.
  fPool.setMaxThreadCount(kMainSlotLimit + kIconSlotLimit);
}

AMDownloadMgr::~AMDownloadMgr() = default;

int AMDownloadMgr::intializeInternal() {
  // After shutdown the thread has finished; fStop is cleared before restarting it, or run would
  // return at once.
  if (isRunning()) return kVelmNoErr;
  fStop.store(false);
  start(QThread::InheritPriority);
  return kVelmNoErr;
}

int AMDownloadMgr::queue(AMDownloadRec* rec) {
  if (!rec) return VELM_TRAIL(kVelmErrBadParameter);
  if (rec->url.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);
  const QString refusal = AMCloudAPI::serviceURLRefusal(rec->url);
  if (!refusal.isEmpty()) {
    // Shown without user name, password or query, which may hold secrets.
    const QString shown =
        QUrl(rec->url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    VelmLogUTF8("Refusing to download %s: only https, or http on this machine. %s\n",
                VelmQtStringUtils::logText(shown).constData(),
                qUtf8Printable(refusal));
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  const QByteArray url = VelmQtStringUtils::logText(rec->url);
  {
    QMutexLocker lock(&fQueueLock);
    // Only waiting requests are compared, so a URL that is already running may be queued again.
    const bool waiting = std::any_of(fPending.begin(), fPending.end(),
                                     [rec](const CoreRef<AMDownloadRec>& other) { return other->url == rec->url; });
    if (waiting) {
      if (logging() >= 1) VelmLogUTF8("URL %s already queued.\n", url.constData());
    } else {
      if (logging() >= 1) VelmLogUTF8("Queuing download for URL %s.\n", url.constData());
      rec->id.store(++fIdCounter);
      // Cleared so a request queued again after a cancel is not cancelled the moment its job
      // starts.
      rec->cancelled.store(false);
      // Builds a CoreRef from the raw pointer, which adds the queue's reference.
      fPending.emplace_back(rec);
    }
  }
  wake();
  return kVelmNoErr;
}

bool AMDownloadMgr::cancel(AMDownloadRec* rec) {
  if (!rec) return false;
  // Set before either lookup, so a job that starts in between sees the flag and cancels itself
  // right after publishing its client.
  rec->cancelled.store(true);
  // The queue first: a request moves to the running list under both locks, so it is
  // found in one of the two unless its job is already done.
  CoreRef<AMDownloadRec> withdrawn;  // the queue's reference, dropped without the lock
  {
    QMutexLocker lock(&fQueueLock);
    const auto it = std::find_if(fPending.begin(), fPending.end(), Is(rec));
    if (it != fPending.end()) {
      withdrawn = std::move(*it);
      fPending.erase(it);
    }
  }
  if (withdrawn) return true;
  QMutexLocker lock(&fRunningLock);
  // Found in neither list: its job has already ended, or it was never queued.
  if (std::none_of(fRunning.begin(), fRunning.end(), Is(rec))) return false;
  if (rec->job) rec->job->cancel();
  return true;
}

bool AMDownloadMgr::contains(const QString& url) {
  QMutexLocker lock(&fQueueLock);
  return std::any_of(fPending.begin(), fPending.end(),
                     [&url](const CoreRef<AMDownloadRec>& rec) { return rec->url == url; });
}

bool AMDownloadMgr::waitsBehindAnother(const AMDownloadRec* rec) {
  // Both locks are taken in the queue-then-running order used elsewhere, so the request cannot
  // move between the two checks.
  QMutexLocker queueLock(&fQueueLock);
  QMutexLocker runningLock(&fRunningLock);
  if (!rec || rec->started.load()) return false;
  const auto sameSlot = [rec](const CoreRef<AMDownloadRec>& other) { return other->slot == rec->slot; };
  // Any running transfer of its slot counts, even a slow one it could start beside. Kept slots
  // (fKept) are not counted.
  if (std::any_of(fRunning.begin(), fRunning.end(), sameSlot)) return true;
  // One queued before it that has not started yet goes first.
  const auto it = std::find_if(fPending.begin(), fPending.end(), Is(rec));
  // Example: waiting [A main, B icon, C main] with nothing running gives true for C, because A
  // comes first, and false for B.
  return it != fPending.end() && std::any_of(fPending.begin(), it, sameSlot);
}

int AMDownloadMgr::shutdown() {
  // The thread is stopped first, so runNextJobs starts no new job after the running ones are
  // cancelled below.
  fStop.store(true);
  wake();
  wait();
  {
    QMutexLocker lock(&fRunningLock);
    for (const CoreRef<AMDownloadRec>& rec : fRunning) {
      rec->cancelled.store(true);
      if (rec->job) rec->job->cancel();
    }
  }
  // Until every started job has called its completion (each hands its body on and returns),
  // for kShutdownWaitMs at most.
  QElapsedTimer waited;
  waited.start();
  const int waitMs = fShutdownWaitMs.load();
  while (fRunningCount.load() > 0 && waited.elapsed() < waitMs) QThread::msleep(10);
  if (const int left = fRunningCount.load(); left > 0) {
    {
      // Their completions are not run when they end: what they would hand on to is ending.
      QMutexLocker lock(&fRunningLock);
      // jobDone reads this flag under the same lock and then skips the completion.
      for (const CoreRef<AMDownloadRec>& rec : fRunning) rec->abandoned = true;
    }
    VelmLogUTF8("%d downloads had not ended %d ms after they were cancelled.\n", left, waitMs);
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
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
    runNextJobs();
    if (timer.elapsed() > 1000) {
      updateProgress();
      timer.restart();
    }
    QMutexLocker lock(&fWaitLock);
    // Waits at most 100 ms, so the once-a-second progress poll still runs when no wake comes.
    if (!fWakePending && !fStop.load()) fWake.wait(&fWaitLock, 100);
    fWakePending = false;
  }
}

void AMDownloadMgr::runNextJobs() {
  // Jobs are started and announced only after both locks are released.
  std::vector<std::pair<AMDownloadJob*, CoreRef<AMDownloadRec>>> started;  // up to a slot's room
  {
    QMutexLocker queueLock(&fQueueLock);
    if (fPending.empty()) return;
    QMutexLocker runningLock(&fRunningLock);
    int running[kSlotCount] = {};
    int notSlow[kSlotCount] = {};
    for (const CoreRef<AMDownloadRec>& rec : fRunning) {
      ++running[static_cast<int>(rec->slot)];
      if (!rec->slow) ++notSlow[static_cast<int>(rec->slot)];
    }
    constexpr int kMain = static_cast<int>(AMDownloadRec::Slot::kMain);
    // Icons whose work goes on after their transfer count as running at full rate.
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (slot == kMain) continue;
      // Decoding icons count as running at full rate, so they hold back new icons until
      // releaseSlot.
      running[slot] += fKept[slot];
      notSlow[slot] += fKept[slot];
    }
    // The main slot takes one start a pass (a new transfer is never slow yet), and another
    // beside those running only while all of them are slow; icons run kIconsAtOnce at once
    // beside the slow ones, kIconSlotLimit in all.
    const auto busyAt = [&](int slot) {
      // Example for main: two running, both slow, gives 2 > 0 and !(0 == 0 && 2 < 4), so it is not
      // busy and a third starts. Example for icons: 3 fast and 10 slow gives notSlow 3 and running
      // 13, so one more starts; notSlow then reaches 4 and the slot turns busy.
      return slot == kMain ? running[slot] > 0 && !(notSlow[slot] == 0 && running[slot] < kMainSlotLimit)
                           : notSlow[slot] >= kIconsAtOnce || running[slot] >= kIconSlotLimit;
    };
    bool busy[kSlotCount] = {};
    for (int slot = 0; slot < kSlotCount; ++slot) busy[slot] = busyAt(slot);
    for (auto it = fPending.begin(); it != fPending.end();) {
      const int slot = static_cast<int>((*it)->slot);
      if (busy[slot]) {
        ++it;
        continue;
      }
      if (slot == kMain) {
        // The new main transfer counts as not slow at the next pass, so the slot stays busy until
        // a poll marks it slow.
        busy[slot] = true;
        if (running[slot] > 0)
          VelmLogUTF8("Download of %s starts beside %d running under %d bytes/s.\n",
                      VelmQtStringUtils::logText((*it)->url).constData(), running[slot], fShareFloor.load());
      } else {
        ++running[slot];
        ++notSlow[slot];
        busy[slot] = busyAt(slot);
      }
      // Raised under the lock before the job exists; jobDone lowers it.
      ++fRunningCount;
      fRunning.push_back(std::move(*it));
      it = fPending.erase(it);
      AMDownloadRec* rec = fRunning.back().get();
      auto* job = new AMDownloadJob(this, fRunning.back(), logging());
      rec->job = job;
      // Poll state is reset for a request queued again: the stall clock runs from the start, and
      // the first poll seeds the slow and share windows.
      rec->polledBytes = 0;
      rec->quietTimer.start();
      rec->windowTimer.invalidate();
      rec->shareTimer.invalidate();
      rec->slow = false;
      rec->started.store(true);
      started.emplace_back(job, fRunning.back());
    }
  }
  for (const auto& [job, rec] : started) {
    // The pool deletes the job after run, because the job sets autoDelete.
    fPool.start(job);
    emit downloadStarted(rec.get());
  }
}

void AMDownloadMgr::updateProgress() {
  struct Report {
    CoreRef<AMDownloadRec> rec;
    size_t total;
    size_t received;
  };
  std::vector<Report> reports;
  {
    QMutexLocker lock(&fRunningLock);
    for (const CoreRef<AMDownloadRec>& rec : fRunning) {
      if (!rec->job) continue;
      size_t total = 0;
      size_t received = 0;
      // The quiet and slow clocks are dropped, so the time spent syncing the file is neither a
      // stall nor a trickle.
      if (!rec->job->transferAmounts(total, received)) {
        // Not begun, or over and its file being synced: nothing to watch.
        rec->quietTimer.invalidate();
        rec->windowTimer.invalidate();
        continue;
      }
      const int shareWindow = rec->slot == AMDownloadRec::Slot::kIcon ? fIconShareWindowMs.load() : fShareWindowMs.load();
      if (!rec->shareTimer.isValid()) {
        rec->shareBytes = received;
        rec->shareTimer.start();
      } else if (const qint64 elapsed = rec->shareTimer.elapsed(); elapsed >= shareWindow) {
        const qint64 got = static_cast<qint64>(received - std::min(received, rec->shareBytes));
        // Integer form of got/elapsed < floor. Example: 500,000 bytes in 10,000 ms gives
        // 500,000,000 < 65,536 × 10,000 = 655,360,000, so it is slow. The std::min above keeps the
        // difference at zero if the count went down.
        rec->slow = got * 1000 < static_cast<qint64>(fShareFloor.load()) * elapsed;
        rec->shareBytes = received;
        rec->shareTimer.start();
      }
      const qint64 window = fSlowWindowMs.load();
      if (!rec->windowTimer.isValid()) {
        rec->windowBytes = received;
        rec->windowTimer.start();
      } else if (rec->windowTimer.elapsed() >= window) {
        const qint64 got = static_cast<qint64>(received - std::min(received, rec->windowBytes));
        const qint64 elapsed = rec->windowTimer.elapsed();
        // With the defaults, fewer than 61,440 bytes over 60,000 ms cancel the transfer.
        if (got * 1000 < static_cast<qint64>(fSlowFloor.load()) * elapsed) {
          VelmLogUTF8("Download of %s received %lld bytes in %lld ms, under %d bytes/s; cancelled.\n",
                      VelmQtStringUtils::logText(rec->url).constData(), static_cast<long long>(got), static_cast<long long>(elapsed),
                      fSlowFloor.load());
          // Stored before the cancel, so the completion can read them.
          rec->slowBytes.store(got);
          rec->slowWindowMs.store(elapsed);
          rec->job->cancel();
        }
        rec->windowBytes = received;
        rec->windowTimer.start();
      }
      if (received != rec->polledBytes || !rec->quietTimer.isValid()) {
        rec->polledBytes = received;
        rec->quietTimer.start();
      } else if (rec->quietTimer.elapsed() > fStallTimeoutMs.load()) {
        VelmLogUTF8("Download of %s received nothing for %lld ms; cancelled.\n",
                    VelmQtStringUtils::logText(rec->url).constData(),
                    static_cast<long long>(rec->quietTimer.elapsed()));
        rec->stalledMs.store(fStallTimeoutMs.load());  // the bound that passed
        rec->job->cancel();
        // Restarted so the cancel is not logged again at every poll while the job winds down.
        rec->quietTimer.start();
      }
      // A transfer of unknown length, or with nothing received yet, is not reported.
      if (total == 0 || received == 0) continue;
      reports.push_back({rec, total, received});
    }
  }
  // Emitted without the lock, so a directly connected receiver may call cancel.
  for (const Report& report : reports) emit downloadProgress(report.rec.get(), report.total, report.received);
}

void AMDownloadMgr::jobDone(AMDownloadRec* rec) {
  CoreRef<AMDownloadRec> running;  // the running list's reference, dropped after the completion
  bool abandoned = false;
  {
    QMutexLocker lock(&fRunningLock);
    // Cleared under the lock, so cancel and the poll never touch the job, which the pool deletes
    // after run.
    rec->job = nullptr;
    abandoned = rec->abandoned;
    const auto it = std::find_if(fRunning.begin(), fRunning.end(), Is(rec));
    if (it != fRunning.end()) {
      running = std::move(*it);
      fRunning.erase(it);
      // The slot stays counted until the owner calls releaseSlot.
      if (rec->keepsSlot && !abandoned) ++fKept[static_cast<int>(rec->slot)];
    }
  }
  if (abandoned)
    VelmLogUTF8("Download of %s ended after the shutdown; its completion is not run.\n",
                VelmQtStringUtils::logText(rec->url).constData());
  else if (rec->completion)
    rec->completion(rec);
  // Lowered only after the completion returns, which is what shutdown waits for.
  --fRunningCount;
  // Wakes the thread so the freed slot is filled without waiting out the 100 ms.
  wake();
}

void AMDownloadMgr::releaseSlot(AMDownloadRec::Slot slot) {
  {
    QMutexLocker lock(&fRunningLock);
    int& kept = fKept[static_cast<int>(slot)];
    // An extra release at zero is ignored, so the count never goes negative.
    if (kept > 0) --kept;
  }
  wake();
}
