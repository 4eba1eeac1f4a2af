#pragma once
// The listener that stands for one client of the local message server: each message is
// pushed to the client's listener connection as a "message" request, and the client's reply
// is awaited and discarded. Messages wait in a queue of the listener's own (at most
// kMaxQueued) and are pushed in the order received by a delivery job on a pool thread, so a
// slow client delays no other listener. Over a socket, each push's write and the client's
// reply must each be done within the time limit; the reply is read within the client user's
// share of the body budget (SetReplyBudget), its head and body charged as any message's,
// and its charge may be at most kMaxReplyBytes. A client that misses either, whose push or
// reply fails, whose queue overflows, or for which memory runs out while a message is
// queued or pushed is detached: taken out of its broadcaster, its socket shut down and its
// queue dropped, logged once with the reason (running out of memory through the failure
// trail, CBaseServer::LogOutOfMemory). The detach lines of all listeners of the process are
// said once a period per reason with a count (CBasePeerLines): a peer whose listeners close
// while broadcasts run makes no more lines than one listener would; the counts due are said
// by the next detach for the reason, and by any server's accept loop and Shutdown
// (SayDueDetachCounts). Streams that are not sockets (the embedding code's) have no limits
// and are not closed.
//
// The socket has users: the claim's thread while it writes the claim's answer (HoldPushes to
// ReleasePushes), the delivery job, and a detaching thread while it shuts the socket down. A
// detached listener's socket is closed by the user that lets go last, never while another
// may still use the descriptor, and not held until its connection ends. A detach during a
// push shuts the socket down, so the push returns at once; a detach while the claim's answer
// is written lets the answer go out first (its write has the time limit), then the socket
// is closed.
//
// Threads: Listen runs on the broadcaster's thread, the delivery job on a pool thread, the
// rest on any thread. fLock guards the queue, the broadcaster, the users and the flags; it
// is never held while the stream is written, read or closed, nor while the broadcaster is
// called. The detach lines' lock (CBasePeerLines) is taken alone.
#include <CoreFoundation/CFRef.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "CBaseMsg.h"
#include "CBaseMsgBroadcaster.h"
#include "CBaseMsgListener.h"
#include "Base/CBaseStream.h"

class CHTTPBodyBudget;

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
  // Set before the listener is registered: the budget (the client user's share) that the
  // client's replies are read within; none: only kMaxReplyBytes bounds them.
  void SetReplyBudget(std::shared_ptr<CHTTPBodyBudget> budget) { fReplyBudget = std::move(budget); }

  // Queues the message and starts the delivery job when none runs and pushes are not held.
  void Listen(CBaseMsg* message) override;
  // Holds pushes back: messages are queued, none is written, until ReleasePushes. The server
  // holds a new listener's pushes while its thread writes the claim's answer (it uses the
  // socket until ReleasePushes), so that the answer is the first message on the stream and
  // no broadcast sent after it is missed. ReleasePushes after a detach lets the socket go.
  void HoldPushes();
  void ReleasePushes();
  // Leaves the broadcaster, shuts the socket down (not while the claim's answer is written),
  // drops the queue and closes the socket once nobody uses it (see above); once only.
  void Detach();
  bool IsDetached() const;

  // The counts of detaches whose lines were held back, said once their period has passed (all
  // of them with all); and when the next falls due (time_point::max() when none waits).
  static void SayDueDetachCounts(bool all);
  static std::chrono::steady_clock::time_point NextDetachCountDue();

 private:
  // Hands the delivery job to the pool; fDelivering is already set.
  void StartDelivery();
  static void DeliverCallback(void* context);
  void Deliver();
  // One push and its reply; detaches when the client misses either.
  void Push(CBaseMsg* message);
  // Detaches with a log line naming the reason, unless already detached.
  void Fail(const char* reason, int status);
  // Detaches after an allocation failure, logged through the failure trail.
  void FailOutOfMemory(int line) noexcept;
  // Detaches: false when it was already.
  bool DetachOnce();
  // A user of the socket lets go; under fLock. True when the caller is to close the socket:
  // the listener is detached and nobody else uses it.
  bool LetGoLocked();
  void LetGo();
  void CloseSocket();

  CoreRef<CBaseStream> fStream;
  double fTimeLimit = 10.0;
  CFRef<CFStringRef> fName;
  mutable std::mutex fLock;
  std::deque<CoreRef<CBaseMsg>> fQueue;
  CoreRef<CBaseMsgBroadcaster> fBroadcaster;
  std::shared_ptr<CHTTPBodyBudget> fReplyBudget;
  int fUsers = 0;  // users of the socket now (see above)
  bool fDelivering = false;
  bool fHolding = false;
  bool fDetached = false;
  bool fClosed = false;
};
