#pragma once
// One download request of the download manager: the URL to fetch, and a completion that
// the manager calls once, on the job's pool thread, when the transfer has ended (done,
// failed or cancelled). The creator holds one reference; the manager holds one while the
// request waits or runs, and its job one until the job is destroyed.
//
// The body is kept in bytes, or, when filePath is set, written to that file as it arrives
// (memory bounded whatever its size): to a temporary beside it, with its MD5 computed on
// the way, renamed over the file only when the reply was 200 with a body and every write
// and the sync succeeded. Otherwise the temporary is removed and the file stays as it was;
// a process ended meanwhile leaves only the temporary (".<name>.velm-...", never the file).
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <functional>

#include "VelmCore/CBaseCore.h"
#include "VelmHttpFailure.h"

class AMDownloadJob;

class AMDownloadRec : public CBaseCore {
 public:
  using Completion = std::function<void(AMDownloadRec*)>;

  // The body limit of a request whose creator knows no size: 8 GiB.
  static constexpr qint64 kDefaultMaxBytes = qint64(8) << 30;

  AMDownloadRec(const QString& url, Completion completion);
  ~AMDownloadRec() override;

  // Sequence number given when the request is queued (1, 2, 3, ... per process).
  std::atomic<int> id{0};
  const QString url;
  // Set by cancel and shutdown, cleared by queue.
  std::atomic<bool> cancelled{false};
  const Completion completion;
  // The reply's HTTP status: 0 until the job ends, and when no whole reply came.
  int httpCode = 0;
  // The reply body, filled only when the status is 200 and the transfer ended well, and
  // filePath is empty.
  QByteArray bytes;
  // Set before queuing: the file the body is written to instead of bytes (see above).
  QString filePath;
  // Once the job has ended: whether filePath now holds the body, its size and its MD5 (lower
  // case hexadecimal); and, when writing it failed (error VelmHttp::kErrSinkFailed), the
  // system's error (an errno value; 0 when none is known).
  bool fileSaved = false;
  qint64 fileBytes = 0;
  QString fileMd5;
  int fileError = 0;
  // Set before queuing: the connection bound (the service's other requests have the same)
  // and the bound of the whole transfer (0: none), in ms.
  int connectTimeoutMs = kConnectTimeoutMs;
  int totalTimeoutMs = 0;
  static constexpr int kConnectTimeoutMs = 4000;
  // The largest body taken, set before queuing: a longer one ends the transfer with
  // VelmHttp::kErrReplyTooLarge in error (an announced length over it, before the body).
  qint64 maxBytes = kDefaultMaxBytes;
  // Once the job has ended: whether the reply said where its body ends (a Content-Length, or
  // chunked encoding), so that a body cut short failed the transfer. A body that ends where
  // the connection closed cannot be told whole.
  bool framed = false;
  // The transfer's error (VelmHttp::error()): 0 until the job ends and when it ended well;
  // VelmHttp::kErrSinkFailed when the body could not be written to filePath.
  int error = 0;
  // Why the transfer failed (VelmHttp::failure()), set with error.
  VelmHttpFailure failure;
  // Set by the manager, to its stall time-out in ms, before it cancels a transfer that
  // received nothing for that long.
  std::atomic<qint64> stalledMs{0};
  // Set by the manager before it cancels a transfer slower than its floor: the window in ms
  // and the bytes received over it.
  std::atomic<qint64> slowWindowMs{0};
  std::atomic<qint64> slowBytes{0};
  // Set before queuing: the slot the request runs in. Icons have a slot of their own, so
  // that no icon, however slow, holds the one an installer waits for.
  enum class Slot { kMain, kIcon };
  Slot slot = Slot::kMain;
  // Set before queuing: the request's slot stays taken after its completion has run, until
  // its owner calls AMDownloadMgr::releaseSlot (work the body goes on to, such as an icon's
  // decoding, counts in the slot's bound).
  bool keepsSlot = false;
  // Set by the manager's shutdown, under its running lock, when the job had not ended in time:
  // its completion is not run.
  bool abandoned = false;
  // Set once the manager has started the request's job (it no longer waits for a slot).
  std::atomic<bool> started{false};
  // The running job, or null; read and written under the manager's running lock.
  AMDownloadJob* job = nullptr;
  // The bytes received at the last poll and since when that count has not grown; under
  // the manager's running lock.
  size_t polledBytes = 0;
  QElapsedTimer quietTimer;
  // The bytes received when the current slow window began, and since when; likewise.
  size_t windowBytes = 0;
  QElapsedTimer windowTimer;
  // Likewise for the share window, and whether the last one ended under the share floor
  // (the next request of the slot may start beside it).
  size_t shareBytes = 0;
  QElapsedTimer shareTimer;
  bool slow = false;
};
