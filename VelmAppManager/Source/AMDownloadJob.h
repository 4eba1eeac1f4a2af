#pragma once
// One transfer of the download manager, run on Qt's global thread pool (deleted by the
// pool after run). It fetches the body of its request with VelmHttp, at most the request's
// maxBytes, into memory or, when the request names a file, into that file as it arrives
// (AMDownloadRec.h), and hands the request back to the manager, which calls the completion.
// The file is put in place or its temporary removed before the completion runs.
#include <QRunnable>
#include <memory>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmProgress.h"

class AMDownloadMgr;
class AMDownloadRec;
class VelmHttp;

class AMDownloadJob : public QRunnable {
 public:
  // Holds rec until the job is destroyed. The progress object exists from here on, so a
  // cancel before the transfer starts is not lost.
  AMDownloadJob(AMDownloadMgr* manager, CoreRef<AMDownloadRec> rec, int logging);
  ~AMDownloadJob() override;
  AMDownloadJob(const AMDownloadJob&) = delete;
  AMDownloadJob& operator=(const AMDownloadJob&) = delete;

  void run() override;

  // Cancels the transfer at its next progress callback. Called under the running lock.
  void cancel();
  // Expected and received bytes of the running transfer (0, 0 without one); false when no
  // transfer runs (not begun, or over while the file is synced). Called under the running lock.
  bool transferAmounts(size_t& total, size_t& received) const;

 private:
  AMDownloadMgr* const fManager;
  const CoreRef<AMDownloadRec> fRec;
  __VelmProgress* const fProgress;
  std::unique_ptr<VelmHttp> fHttp;  // while the transfer runs; guarded by the running lock
  const int fLogging;
};
