#include "CBaseConnection.h"

#include <new>

#include "CBaseMemoryTrim.h"
#include "CBaseServer.h"
#include "Base/ServerSocket.h"
#include "VelmThreadPool.h"

CBaseConnection::~CBaseConnection() {
  if (!fBroadcastConn) return;
  fBroadcastConn->Detach();
  if (fBroadcaster) fBroadcaster->RemoveListener(fBroadcastConn.get());
}

void CBaseConnection::SetID(CFStringRef identifier) { fID = CFRef<CFStringRef>(identifier); }

void CBaseConnection::SetStream(__VelmStream* stream) { fStream = CoreRef<CBaseStream>(stream); }

void CBaseConnection::SetBroadcastConn(CBaseBroadcastConn* connection) {
  CoreRef<CBaseBroadcastConn> old;
  {
    std::lock_guard<std::mutex> lock(fBroadcastLock);
    old = fBroadcastConn;
    fBroadcastConn = CoreRef<CBaseBroadcastConn>(connection);
  }
  if (!old || old.get() == connection) return;
  old->Detach();
  if (fBroadcaster) fBroadcaster->RemoveListener(old.get());
}

CoreRef<CBaseBroadcastConn> CBaseConnection::GetBroadcastConn() const {
  std::lock_guard<std::mutex> lock(fBroadcastLock);
  return fBroadcastConn;
}

void CBaseConnection::SetInitialRequest(CHTTPMessage* request) { fInitialRequest = CoreRef<CHTTPMessage>(request); }

void CBaseConnection::SetBroadcaster(CBaseMsgBroadcaster* broadcaster) {
  fBroadcaster = CoreRef<CBaseMsgBroadcaster>(broadcaster);
}

int CBaseConnection::Start(CHTTPMessage* initialRequest) {
  SetInitialRequest(initialRequest);
  CoreRef<CBaseConnection> held(this);  // the thread's, dropped when Run returns
  return VelmThreadPoolPush(&CBaseConnection::ConnectionThreadCB, held.release());
}

void CBaseConnection::ConnectionThreadCB(void* context) {
  const auto connection = CoreRef<CBaseConnection>::Adopt(static_cast<CBaseConnection*>(context));
  connection->Run();
}

void CBaseConnection::Run() {
  ConnectionDidStart();
  int readStatus = kVelmNoErr;
  try {
    readStatus = Serve();
  } catch (const std::bad_alloc&) {
    // The messages and their memory are gone with the frames unwound.
    CBaseServer::LogOutOfMemory(fServer, GetID(), __FILE__, __LINE__);
  }
  ConnectionDidEnd();
  if (fServer == nullptr) return;
  fServer->LogClose(fID.get(), fStream.get(), readStatus);
  fServer->RemoveConnection(this);
}

int CBaseConnection::Serve() {
  bool goOn = true;
  int readStatus = kVelmNoErr;
  // An answer that did not fit in the body budget ends the connection (its server answers
  // for it).
  auto handle = [this](CHTTPMessage& request) {
    const bool handled = HandleRequest(request) == 0;
    if (request.GetRefusal() != HTTPRefusal::kAnswer) return handled;
    if (fServer != nullptr) fServer->RefuseAnswer(request);
    return false;
  };
  // A large body's buffer and the fields made from it are freed with its request: what the
  // allocator keeps of them goes back to the system (within the trims' period).
  auto release = [this](CoreRef<CHTTPMessage>& request) {
    const bool large = request && request->HasLargeBody();
    request = nullptr;
    if (large && fServer != nullptr) CBaseMemoryTrim::Ask();
  };
  if (fInitialRequest) {
    CoreRef<CHTTPMessage> initial = fInitialRequest;
    SetInitialRequest(nullptr);
    goOn = handle(*initial.get());
    release(initial);
  }
  while (goOn) {
    CoreRef<CHTTPMessage> request = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
    // The server bounds the wait and the message; a connection without one reads as it comes.
    readStatus = fServer != nullptr ? fServer->ReadRequest(*this, *request.get()) : request->Read(fStream.get());
    if (readStatus != kVelmNoErr) break;
    goOn = handle(*request.get());
    release(request);
  }
  return readStatus;
}

int CBaseConnection::WriteResponse(CHTTPMessage& message) { return message.Write(fStream.get()); }

int CBaseConnection::Close() {
  if (fStream) fStream->Close();
  return 0;
}

void CBaseConnection::Interrupt() {
  if (CBaseSocket* socket = ServerSocket::SocketOf(fStream.get())) socket->Interrupt();
}
