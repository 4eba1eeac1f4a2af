#pragma once
// The listener that stands for one client of the local message server: each message is
// pushed to the client's listener connection as a "message" request, and the client's reply
// is awaited and discarded. Messages wait in a queue of the listener's own (at most
// kMaxQueued) and are pushed in the order received by a delivery job on a pool thread, so a
// slow client delays no other listener. Over a socket, each push's write and the client's
// reply must each be done within the time limit, and the reply's body may hold at most
// kMaxReplyBytes. A client that misses either, whose push or reply fails, or whose queue
// overflows is detached: taken out of its broadcaster, its socket shut down and its queue
// dropped, logged once with the reason. A detached listener's socket is closed at once, or,
// when a push is under way, by the delivery job as soon as that push has returned (the
// shut-down socket ends it at once): its descriptor is not held until its connection ends.
// Streams that are not sockets (the embedding code's) have no limits and are not closed.
//
// Threads: Listen runs on the broadcaster's thread, the delivery job on a pool thread, the
// rest on any thread. fLock guards the queue, the broadcaster and the flags; it is never
// held while the stream is written, read or closed, nor while the broadcaster is called.
// The socket is closed by whoever detaches it while no delivery job runs, else by the job.
#include <CoreFoundation/CFRef.h>

#include <cstddef>
#include <deque>
#include <mutex>

#include "CBaseMsg.h"
#include "CBaseMsgBroadcaster.h"
#include "CBaseMsgListener.h"
#include "Base/CBaseStream.h"

class CBaseBroadcastConn : public CBaseMsgListener {
 public:
  static constexpr size_t kMaxQueued = 1024;
  static constexpr UInt64 kMaxReplyBytes = UInt64{64} << 10;

  CBaseBroadcastConn() = default;
  ~CBaseBroadcastConn() override;

  // Retains the stream.
  void SetStream(__VelmStream* stream);
  __VelmStream* GetStream() const { return fStream.get(); }
  // Set before the listener is registered: seconds for one push and for its reply (default 10).
  void SetTimeLimit(double seconds) { fTimeLimit = seconds; }
  // The name the log gives the listener (the connection's identifier); retained.
  void SetName(CFStringRef name);
  // The broadcaster that a detached listener leaves; retained until then.
  void SetBroadcaster(CBaseMsgBroadcaster* broadcaster);

  // Queues the message and starts the delivery job when none runs and pushes are not held.
  void Listen(CBaseMsg* message) override;
  // Holds pushes back: messages are queued, none is written, until ReleasePushes. The server
  // holds a new listener's pushes until its claim has been answered, so that the answer is
  // the first message on the stream and no broadcast sent after it is missed.
  void HoldPushes();
  void ReleasePushes();
  // Leaves the broadcaster, shuts the socket down, drops the queue and closes the socket
  // (see above); once only.
  void Detach();
  bool IsDetached() const;

 private:
  // Hands the delivery job to the pool; fDelivering is already set.
  void StartDelivery();
  static void DeliverCallback(void* context);
  void Deliver();
  // One push and its reply; detaches when the client misses either.
  void Push(CBaseMsg* message);
  // Detaches with a log line naming the reason, unless already detached.
  void Fail(const char* reason, int status);
  // Detaches: false when it was already.
  bool DetachOnce();
  // Closes the socket of a detached listener once no delivery job uses it.
  void CloseSocket();

  CoreRef<CBaseStream> fStream;
  double fTimeLimit = 10.0;
  CFRef<CFStringRef> fName;
  mutable std::mutex fLock;
  std::deque<CoreRef<CBaseMsg>> fQueue;
  CoreRef<CBaseMsgBroadcaster> fBroadcaster;
  bool fDelivering = false;
  bool fHolding = false;
  bool fDetached = false;
};
