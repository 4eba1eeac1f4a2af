#include "CBaseBroadcastConn.h"

#include <memory>

#include "CBaseMsg.h"
#include "CBaseMsgBroadcaster.h"
#include "Base/CBaseStream.h"
#include "Base/ServerSocket.h"
#include "HTTPMessage.h"
#include "VelmLog.h"
#include "VelmServer.h"
#include "VelmThreadPool.h"

using ServerSocket::SocketOf;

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
  {
    std::lock_guard<std::mutex> lock(fLock);
    if (fDetached) return;
    overflow = fQueue.size() >= kMaxQueued;
    if (!overflow) {
      fQueue.emplace_back(message);
      if (fDelivering || fHolding) return;
      fDelivering = true;
    }
  }
  if (overflow) {
    Fail("its queue is full", 0);
    return;
  }
  StartDelivery();
}

void CBaseBroadcastConn::HoldPushes() {
  std::lock_guard<std::mutex> lock(fLock);
  fHolding = true;
}

void CBaseBroadcastConn::ReleasePushes() {
  {
    std::lock_guard<std::mutex> lock(fLock);
    fHolding = false;
    if (fDetached || fDelivering || fQueue.empty()) return;
    fDelivering = true;
  }
  StartDelivery();
}

void CBaseBroadcastConn::StartDelivery() {
  CoreRef<CBaseBroadcastConn> held(this);  // the job's, dropped when it ends
  if (VelmThreadPoolPush(&CBaseBroadcastConn::DeliverCallback, held.get()) == 0) {
    held.release();
  } else {
    {
      std::lock_guard<std::mutex> lock(fLock);
      fDelivering = false;
    }
    Fail("no thread could deliver to it", 0);
  }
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
        const bool detached = fDetached;
        fQueue.clear();
        fDelivering = false;
        lock.unlock();
        // A listener detached during a push closes here, once the push has ended.
        if (detached) CloseSocket();
        return;
      }
      message = fQueue.front();
    }
    Push(message.get());  // a failed push detaches, which ends the loop
    std::lock_guard<std::mutex> lock(fLock);
    if (!fQueue.empty()) fQueue.pop_front();
  }
}

void CBaseBroadcastConn::Push(CBaseMsg* message) {
  CBaseSocket* socket = SocketOf(fStream.get());
  if (socket != nullptr) socket->SetWriteTimeLimit(ServerSocket::MillisecondsOf(fTimeLimit));
  CoreRef<CHTTPMessage> push = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMethodGet, kURIServer, kCmdMessage));
  push->SetContent(message);
  if (int err = push->Write(fStream.get())) {
    Fail(err == ETIMEDOUT ? "it did not take a message within the time limit" : "a message could not be written", err);
    return;
  }
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  reply->SetBodyBudget(std::make_shared<CHTTPBodyBudget>(kMaxReplyBytes));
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
  VelmLogWithParams(kVelmLogLevelError, nullptr, status, CFSTR("CBaseServer detached the listener of %@: %s"),
                    fName ? fName.get() : CFSTR("a connection"), reason);
}

void CBaseBroadcastConn::Detach() { DetachOnce(); }

bool CBaseBroadcastConn::DetachOnce() {
  CoreRef<CBaseMsgBroadcaster> broadcaster;
  bool delivering = false;
  {
    std::lock_guard<std::mutex> lock(fLock);
    if (fDetached) return false;
    fDetached = true;
    fQueue.clear();
    broadcaster = std::move(fBroadcaster);
    delivering = fDelivering;
  }
  // A push under way returns at once; its delivery job closes the socket as it ends.
  if (CBaseSocket* socket = SocketOf(fStream.get())) socket->Interrupt();
  if (broadcaster) broadcaster->RemoveListener(this);
  if (!delivering) CloseSocket();
  return true;
}

void CBaseBroadcastConn::CloseSocket() {
  if (CBaseSocket* socket = SocketOf(fStream.get())) socket->Close();
}
