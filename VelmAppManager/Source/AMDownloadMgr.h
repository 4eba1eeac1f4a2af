#pragma once
// The download manager: a thread of its own with a first-in, first-out queue of requests
// (a URL never waits twice) and at most one transfer at a time in the main slot (installers
// and other bodies; another starts beside those running while all of them are slow, up to
// kMainSlotLimit) and kIconsAtOnce in the icons' slot (so that an icon never delays an
// installer; an icon still decoding after its transfer counts there too:
// AMDownloadRec::keepsSlot), an icon transfer that received under the share floor over its
// last icon share window (kIconShareWindowMs) leaving its place to the next, up to
// kIconSlotLimit icons at once (so that a slow icon delays the others by its own share only)
// on a thread pool of its own (so that no transfer holds a thread a cloud call waits for), the
// start of each job announced through downloadStarted and the running transfer's byte
// counts reported every 1000 ms through downloadProgress (both emitted on the manager's
// thread).
//
// A running transfer that receives nothing for the stall time-out (30 s) is cancelled by the
// progress poll; its completion runs like that of a failed transfer (httpCode 0, cancelled
// clear, stalledMs set to the stall time-out). So is one that receives less than the floor
// (1 KiB/s) over the slow window (60 s), a trickle that the stall time-out never sees, with
// slowWindowMs and slowBytes set. A slow transfer does not hold the main slot: while every
// transfer running in it received less than the share floor (64 KiB/s) over its last share
// window (10 s), the next request waiting for it starts beside them, up to kMainSlotLimit
// at once; so a request waits behind a slow transfer for two share windows and a poll at
// most. The file's sync after the transfer is watched by neither. Only URLs that the service URL rule allows are taken: https, or http on a loopback
// address. Transfer errors, HTTP errors, a body past the request's maxBytes and cancellation
// all end a request normally: its completion runs with httpCode not 200 (0 when no whole
// reply came), the transfer's error and empty bytes. A request that names a file gets its
// body there as it arrives instead (AMDownloadRec.h); a file that cannot be written ends it
// like a failed transfer, with VelmHttp::kErrSinkFailed. A request withdrawn while it waits
// is never completed.
//
// Locks: the queue lock guards the waiting list; the running lock guards the running
// list and every running request's job. A request moves from one list to the other under
// both (queue lock first), so it is always in one of them until its job is done.
//
// References: each list holds one on each of its requests (a request that starts takes its
// reference from the waiting list to the running list), a job holds one until it is
// destroyed and a progress report one while it is emitted.
#include <QMutex>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <list>
#include <vector>

#include "AMDownloadRec.h"

class AMDownloadMgr : public QThread {
  Q_OBJECT

 public:
  // Creates the manager when there is none and starts its thread: 0.
  static int intialize();
  // The manager, or null before intialize.
  static AMDownloadMgr* sharedInstance();

  ~AMDownloadMgr() override;

  // Starts the thread of the existing manager again: 0.
  int intializeInternal();

  // Verbosity copied by the jobs; 1 or more enables the text log lines.
  void setLogging(int level) { fLogging.store(level); }
  int logging() const { return fLogging.load(); }
  // Milliseconds without a received byte after which a running transfer is cancelled.
  void setStallTimeoutMs(int ms) { fStallTimeoutMs.store(ms); }
  static constexpr int kStallTimeoutMs = 30000;
  // The least rate of a running transfer, in bytes a second over windowMs.
  void setSlowFloor(int bytesPerSecond, int windowMs) {
    fSlowFloor.store(bytesPerSecond);
    fSlowWindowMs.store(windowMs);
  }
  static constexpr int kSlowFloorBytesPerSecond = 1024;
  static constexpr int kSlowWindowMs = 60000;
  // The rate under which a transfer, over windowMs, lets the next request of its slot start
  // beside it.
  void setShareFloor(int bytesPerSecond, int windowMs) {
    fShareFloor.store(bytesPerSecond);
    fShareWindowMs.store(windowMs);
  }
  static constexpr int kShareFloorBytesPerSecond = 64 * 1024;
  static constexpr int kShareWindowMs = 10000;
  // The most transfers running at once in the main slot.
  static constexpr int kMainSlotLimit = 4;
  // Icon transfers that run at once at full rate (decoding included), and in all, slow ones
  // included.
  static constexpr int kIconsAtOnce = 4;
  static constexpr int kIconSlotLimit = 16;
  // The window over which an icon transfer under the share floor is slow.
  void setIconShareWindow(int windowMs) { fIconShareWindowMs.store(windowMs); }
  static constexpr int kIconShareWindowMs = 2000;

  // Appends rec to the queue (adding one reference) unless a waiting request has the same
  // URL, in which case rec is dropped and never completed. 0, or 1005 for a null request,
  // an empty URL or a URL that is neither https nor http on a loopback address (logged).
  int queue(AMDownloadRec* rec);
  // Withdraws a waiting request (its completion never runs) or cancels the running one
  // (its completion runs with cancelled set); false when the manager does not hold it.
  bool cancel(AMDownloadRec* rec);
  // Whether a waiting request has this URL.
  bool contains(const QString& url);
  // Whether the request has not started while a transfer of its slot runs or one queued
  // before it waits: it waits for another download.
  bool waitsBehindAnother(const AMDownloadRec* rec);
  // Frees the slot a completed request that keeps its slot (AMDownloadRec::keepsSlot) held.
  void releaseSlot(AMDownloadRec::Slot slot);
  // Ends the thread, cancels every running request and waits until none runs (each
  // completion hands its body on and returns at once), kShutdownWaitMs at most. Waiting
  // requests stay queued and are not completed: 0, or 1003 (logged) when a job had not
  // ended in time; the completion of such a job never runs (the application is ending: its
  // owner may be gone), and its end is logged.
  int shutdown();
  static constexpr int kShutdownWaitMs = 2000;
  // The longest shutdown waits: kShutdownWaitMs unless set (tests).
  void setShutdownWaitMs(int ms) { fShutdownWaitMs.store(ms); }

 signals:
  void downloadStarted(AMDownloadRec* rec);
  void downloadProgress(AMDownloadRec* rec, unsigned long total, unsigned long received);

 protected:
  void run() override;

 private:
  friend class AMDownloadJob;

  AMDownloadMgr();
  void wake();
  // Starts, for each free slot, the first request waiting for it: the main slot is free when
  // nothing runs in it, or every transfer in it is slow and fewer than kMainSlotLimit run; the
  // icons' when fewer than kIconsAtOnce of its transfers are not slow (those decoding counted)
  // and fewer than kIconSlotLimit run in all.
  void runNextJobs();
  void updateProgress();
  // Called by the job on its pool thread when the transfer has ended.
  void jobDone(AMDownloadRec* rec);
  // Under the running lock, for the job.
  QMutex& runningLock() { return fRunningLock; }

  std::atomic<int> fLogging{0};
  std::atomic<int> fStallTimeoutMs{kStallTimeoutMs};
  std::atomic<int> fSlowFloor{kSlowFloorBytesPerSecond};
  std::atomic<int> fSlowWindowMs{kSlowWindowMs};
  std::atomic<int> fShareFloor{kShareFloorBytesPerSecond};
  std::atomic<int> fShareWindowMs{kShareWindowMs};
  std::atomic<int> fIconShareWindowMs{kIconShareWindowMs};
  std::atomic<int> fShutdownWaitMs{kShutdownWaitMs};
  std::atomic<bool> fStop{false};
  std::atomic<int> fIdCounter{0};
  std::atomic<int> fRunningCount{0};
  static constexpr int kSlotCount = 2;  // AMDownloadRec::Slot
  int fKept[kSlotCount] = {};  // under the running lock: completed requests that keep their slot

  QMutex fQueueLock;
  std::list<CoreRef<AMDownloadRec>> fPending;
  QMutex fRunningLock;
  std::vector<CoreRef<AMDownloadRec>> fRunning;
  QThreadPool fPool;  // a thread for each transfer that may run
  QMutex fWaitLock;
  QWaitCondition fWake;
  bool fWakePending = false;  // under fWaitLock: a wake that came while the thread was busy
};
