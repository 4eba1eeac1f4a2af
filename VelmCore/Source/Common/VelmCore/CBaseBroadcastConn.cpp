#include "CBaseBroadcastConn.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "CBaseMsg.h"
#include "CBaseMsgBroadcaster.h"
#include "Base/CBaseStream.h"
#include "Base/CBaseStreamSocket.h"
#include "HTTPMessage.h"
#include "VelmLog.h"
#include "VelmServer.h"
#include "VelmThreadPool.h"

namespace {

CBaseSocket* SocketOf(CBaseStream* stream) {
  auto* socketStream = dynamic_cast<CBaseStreamSocket*>(stream);
  return socketStream != nullptr ? socketStream->GetSocket() : nullptr;
}

}  // namespace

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
      if (fDelivering) return;
      fDelivering = true;
    }
  }
  if (overflow) {
    Fail("its queue is full", 0);
    return;
  }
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
      std::lock_guard<std::mutex> lock(fLock);
      if (fDetached || fQueue.empty()) {
        fQueue.clear();
        fDelivering = false;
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
  const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(fTimeLimit));
  if (socket != nullptr)
    socket->SetWriteTimeLimit(static_cast<int>(std::min(std::ceil(fTimeLimit * 1000), double{INT32_MAX})));
  CoreRef<CHTTPMessage> push = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMethodGet, kURIServer, kCmdMessage));
  push->SetContent(message);
  if (int err = push->Write(fStream.get())) {
    Fail(err == ETIMEDOUT ? "it did not take a message within the time limit" : "a message could not be written", err);
    return;
  }
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  reply->SetBodyBudget(std::make_shared<CHTTPBodyBudget>(kMaxReplyBytes));
  if (socket != nullptr) socket->SetReadDeadline(std::chrono::steady_clock::now() + limit);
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
  {
    std::lock_guard<std::mutex> lock(fLock);
    if (fDetached) return false;
    fDetached = true;
    fQueue.clear();
    broadcaster = std::move(fBroadcaster);
  }
  if (CBaseSocket* socket = SocketOf(fStream.get())) socket->Interrupt();
  if (broadcaster) broadcaster->RemoveListener(this);
  return true;
}
