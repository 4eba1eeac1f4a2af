#include "CBaseBroadcastConn.h"

#include <atomic>
#include <memory>
#include <new>

#include "CBaseMsg.h"
#include "CBaseMsgBroadcaster.h"
#include "CBasePeerLines.h"
#include "CBaseServer.h"
#include "Base/CBaseLogMgr.h"
#include "Base/CBaseStream.h"
#include "Base/ServerSocket.h"
#include "Base/TestProbe.h"
#include "HTTPMessage.h"
#include "VelmLog.h"
#include "VelmServer.h"
#include "VelmThreadPool.h"

using ServerSocket::SocketOf;

using TestProbe::Step;

namespace {

// The detach lines of every listener of the process, once a period per reason: immortal, as
// a listener's delivery job may end after its server.
CBasePeerLines& DetachLines() {
  static CBasePeerLines* const lines = new CBasePeerLines;
  return *lines;
}

void SayDetached(const char* reason, long count) {
  VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseServer detached %ld more listeners: %s"), count,
                    reason);
}

}  // namespace

void CBaseBroadcastConn::SayDueDetachCounts(bool all) {
  const char* reason = nullptr;
  long count = 0;
  while (DetachLines().TakeDue(CBasePeerLines::Clock::now(), all, &reason, &count)) SayDetached(reason, count);
}

std::chrono::steady_clock::time_point CBaseBroadcastConn::NextDetachCountDue() { return DetachLines().NextDue(); }

CBaseBroadcastConn::~CBaseBroadcastConn() = default;

void CBaseBroadcastConn::SetStream(__VelmStream* stream) { fStream = CoreRef<CBaseStream>(stream); }

void CBaseBroadcastConn::SetName(CFStringRef name) { fName = CFRef<CFStringRef>(name); }

void CBaseBroadcastConn::SetBroadcaster(CBaseMsgBroadcaster* broadcaster) {
  std::lock_guard<std::mutex> lock(fLock);
  fBroadcaster = CoreRef<CBaseMsgBroadcaster>(broadcaster);
}

bool CBaseBroadcastConn::IsDetached() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fDetached;
}

void CBaseBroadcastConn::Listen(CBaseMsg* message) {
  if (!fStream || message == nullptr) return;
  bool overflow = false;
  try {
    std::lock_guard<std::mutex> lock(fLock);
    if (fDetached) return;
    overflow = fQueue.size() >= kMaxQueued;
    if (!overflow) {
      TestProbe::At(Step::kQueue, fName.get());
      fQueue.emplace_back(message);
      if (fDelivering || fHolding) return;
      fDelivering = true;
      ++fUsers;
    }
  } catch (const std::bad_alloc&) {
    FailOutOfMemory(__LINE__);
    return;
  }
  if (overflow) {
    Fail("its queue is full", 0);
    return;
  }
  StartDelivery();
}

void CBaseBroadcastConn::HoldPushes() {
  std::lock_guard<std::mutex> lock(fLock);
  if (fHolding) return;
  fHolding = true;
  ++fUsers;
}

void CBaseBroadcastConn::ReleasePushes() {
  bool close = false;
  bool deliver = false;
  {
    std::lock_guard<std::mutex> lock(fLock);
    if (!fHolding) return;
    fHolding = false;
    deliver = !fDetached && !fDelivering && !fQueue.empty();
    // The claim's use of the socket passes to the delivery job, or ends.
    if (deliver)
      fDelivering = true;
    else
      close = LetGoLocked();
  }
  if (close) CloseSocket();
  if (deliver) StartDelivery();
}

void CBaseBroadcastConn::StartDelivery() {
  CoreRef<CBaseBroadcastConn> held(this);  // the job's, dropped when it ends
  const int err = VelmThreadPoolPush(&CBaseBroadcastConn::DeliverCallback, held.get());
  if (err == 0) {
    held.release();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(fLock);
    fDelivering = false;
  }
  // The job's use of the socket passes to the detach.
  if (err == kVelmErrOutOfMemory)
    FailOutOfMemory(__LINE__);
  else
    Fail("no thread could deliver to it", 0);
  LetGo();
}

void CBaseBroadcastConn::DeliverCallback(void* context) {
  const auto listener = CoreRef<CBaseBroadcastConn>::Adopt(static_cast<CBaseBroadcastConn*>(context));
  listener->Deliver();
}

void CBaseBroadcastConn::Deliver() {
  for (;;) {
    CoreRef<CBaseMsg> message;
    {
      std::unique_lock<std::mutex> lock(fLock);
      if (fDetached || fQueue.empty()) {
        fQueue.clear();
        fDelivering = false;
        const bool close = LetGoLocked();
        lock.unlock();
        // A listener detached during a push closes here, once the push has ended.
        if (close) CloseSocket();
        return;
      }
      message = fQueue.front();
    }
    try {
      Push(message.get());  // a failed push detaches, which ends the loop
    } catch (const std::bad_alloc&) {
      FailOutOfMemory(__LINE__);
    }
    std::lock_guard<std::mutex> lock(fLock);
    if (!fQueue.empty()) fQueue.pop_front();
  }
}

void CBaseBroadcastConn::Push(CBaseMsg* message) {
  TestProbe::At(Step::kPush, fName.get());
  CBaseSocket* socket = SocketOf(fStream.get());
  if (socket != nullptr) socket->SetWriteTimeLimit(ServerSocket::MillisecondsOf(fTimeLimit));
  CoreRef<CHTTPMessage> push = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMethodGet, kURIServer, kCmdMessage));
  push->SetContent(message);
  if (int err = push->Write(fStream.get())) {
    Fail(err == ETIMEDOUT ? "it did not take a message within the time limit" : "a message could not be written", err);
    return;
  }
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  // Within the client user's share, and no more than a reply may hold.
  reply->SetBodyBudget(std::make_shared<CHTTPBodyBudget>(kMaxReplyBytes, fReplyBudget));
  if (socket != nullptr) socket->SetReadDeadline(ServerSocket::After(fTimeLimit));
  const int err = reply->Read(fStream.get());
  if (socket != nullptr) socket->SetReadDeadline(std::chrono::steady_clock::time_point{});
  if (err != 0) {
    Fail(err == ETIMEDOUT          ? "it did not answer a message within the time limit"
         : err == kVelmErrOutOfMemory ? "its answer was too large"
                                      : "its answer could not be read",
         err);
  }
}

void CBaseBroadcastConn::Fail(const char* reason, int status) {
  if (!DetachOnce()) return;
  long unsaid = 0;
  if (!DetachLines().Note(reason, CBasePeerLines::Clock::now(), &unsaid)) return;
  if (unsaid > 0) SayDetached(reason, unsaid);
  const auto shown = CFRef<CFStringRef>::Adopt(CBaseLogMgr::CopyEscapedPeerText(fName.get()));
  VelmLogWithParams(kVelmLogLevelError, nullptr, status, CFSTR("CBaseServer detached the listener of %@: %s"),
                    shown ? shown.get() : CFSTR("a connection"), reason);
}

void CBaseBroadcastConn::FailOutOfMemory(int line) noexcept {
  if (DetachOnce()) CBaseServer::LogOutOfMemory(nullptr, fName ? fName.get() : CFSTR("a listener"), __FILE__, line);
}

void CBaseBroadcastConn::Detach() { DetachOnce(); }

bool CBaseBroadcastConn::DetachOnce() {
  CoreRef<CBaseMsgBroadcaster> broadcaster;
  bool answering = false;
  {
    std::lock_guard<std::mutex> lock(fLock);
    if (fDetached) return false;
    fDetached = true;
    fQueue.clear();
    broadcaster = std::move(fBroadcaster);
    answering = fHolding;
    ++fUsers;  // this thread's, while it shuts the socket down
  }
  // A push under way returns at once; the claim's answer is let go out first.
  if (!answering) {
    if (CBaseSocket* socket = SocketOf(fStream.get())) socket->Interrupt();
  }
  if (broadcaster) broadcaster->RemoveListener(this);
  LetGo();
  return true;
}

bool CBaseBroadcastConn::LetGoLocked() {
  --fUsers;
  if (!fDetached || fUsers > 0 || fClosed) return false;
  fClosed = true;
  return true;
}

void CBaseBroadcastConn::LetGo() {
  bool close = false;
  {
    std::lock_guard<std::mutex> lock(fLock);
    close = LetGoLocked();
  }
  if (close) CloseSocket();
}

void CBaseBroadcastConn::CloseSocket() {
  if (CBaseSocket* socket = SocketOf(fStream.get())) socket->Close();
}
