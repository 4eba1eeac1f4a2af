#include "CBaseServer.h"

#include "CBaseResponse.h"
#include "CBaseStreamSocket.h"
#include "StMutexLocker.h"
#include "VelmLog.h"
#include "VelmSocket.h"
#include "VelmThread.h"
#include "VelmThreadPool.h"

namespace {

constexpr int kListenBacklog = 30;
constexpr unsigned kShutdownPollMs = 250;  // a quarter of a second

CFMutableArrayRef NewCoreArray() { return CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks); }

CBaseCore* CoreAt(CFArrayRef array, CFIndex index) {
  return static_cast<CBaseCore*>(const_cast<void*>(CFArrayGetValueAtIndex(array, index)));
}

void InterruptStream(CBaseStream* stream) {
  if (auto* socketStream = dynamic_cast<CBaseStreamSocket*>(stream))
    if (CBaseSocket* socket = socketStream->GetSocket()) socket->Interrupt();
}

}  // namespace

// The first request of one client, served on a pool thread.
struct CBaseServer::FirstRequest {
  CBaseServer* server;
  CoreRef<CBaseStream> stream;
};

CBaseServer::CBaseServer()
    : fConnections(CFRef<CFMutableArrayRef>::Adopt(NewCoreArray())),
      fPendingStreams(CFRef<CFMutableArrayRef>::Adopt(NewCoreArray())) {}

CBaseServer::~CBaseServer() { Shutdown(); }

int CBaseServer::Initialize(CBaseMsgBroadcaster* broadcaster, CBaseConnectionFactory* factory) {
  return Initialize(broadcaster, factory, 0);
}

int CBaseServer::Initialize(CBaseMsgBroadcaster* broadcaster, CBaseConnectionFactory* factory, int apiVersion) {
  if (!fConnectionsLock) fConnectionsLock = CoreRef<CBaseMutex>::Adopt(new CBaseMutex());
  VELM_TRY(VelmSocketInitialize());
  SetConnFactory(factory);
  SetMsgBroacaster(broadcaster);
  fAPIVersion = apiVersion;
  return kVelmNoErr;
}

void CBaseServer::SetConnFactory(CBaseConnectionFactory* factory) {
  fFactory = CoreRef<CBaseConnectionFactory>(factory);
}

void CBaseServer::SetMsgBroacaster(CBaseMsgBroadcaster* broadcaster) {
  fBroadcaster = CoreRef<CBaseMsgBroadcaster>(broadcaster);
}

int CBaseServer::StartListening(UInt16 port) { return StartListening2(kVelmServerListenAny, port); }

int CBaseServer::StartListening2(VelmServerListenAddress, UInt16 port) {
  if (!fConnectionsLock || !fFactory) return VELM_TRAIL(kVelmErrCannotOperate);
  {
    StMutexLocker locker(fConnectionsLock.get());
    if (fAccepting) return VELM_TRAIL(kVelmErrCannotOperate);
  }
  // Clients are processes of this machine: loopback only, whatever was asked for.
  CoreRef<CBaseSocket> socket = CoreRef<CBaseSocket>::Adopt(new CBaseSocket());
  socket->SetAddressLoopback(port);
  if (int err = VelmSocketListen(socket.get(), port, kListenBacklog)) {
    VelmLogWithParams(kVelmLogLevelError, nullptr, err, CFSTR("CBaseServer::StartListening2 VelmSocketListen"));
    return err;
  }
  fPort = VelmSocketGetPort(socket.get());
  {
    StMutexLocker locker(fConnectionsLock.get());
    fSocket = socket;
    fAccepting = true;
    fShuttingDown = false;
  }
  return VelmThreadPoolPush(&CBaseServer::ListenCallback, this);
}

void CBaseServer::ListenCallback(void* context) { static_cast<CBaseServer*>(context)->Listen(); }

void CBaseServer::Listen() {
  for (;;) {
    CBaseSocket* client = nullptr;
    if (fSocket->Accept(client) != 0) break;
    auto* job = new FirstRequest{this, CoreRef<CBaseStream>::Adopt(new CBaseStreamSocket(client))};
    client->Release();
    {
      StMutexLocker locker(fConnectionsLock.get());
      if (fShuttingDown) {
        delete job;  // closes the client
        break;
      }
      CFArrayAppendValue(fPendingStreams, static_cast<CBaseCore*>(job->stream.get()));
    }
    VelmThreadPoolPush(&CBaseServer::FirstRequestCallback, job);
  }
  // Shutdown may destroy the server once the flag is clear; the lock outlives this frame.
  CoreRef<CBaseMutex> lock = fConnectionsLock;
  StMutexLocker locker(lock.get());
  fAccepting = false;
}

void CBaseServer::FirstRequestCallback(void* context) {
  auto* job = static_cast<FirstRequest*>(context);
  CBaseServer* server = job->server;
  // A client whose first request fails is dropped; the server keeps accepting.
  server->StartConnection(job->stream.get());
  CoreRef<CBaseMutex> lock = server->fConnectionsLock;
  StMutexLocker locker(lock.get());
  const CFIndex index = CFArrayGetFirstIndexOfValue(
      server->fPendingStreams, CFRangeMake(0, CFArrayGetCount(server->fPendingStreams)),
      static_cast<CBaseCore*>(job->stream.get()));
  if (index >= 0) CFArrayRemoveValueAtIndex(server->fPendingStreams, index);
  delete job;
}

int CBaseServer::SendResult(CHTTPMessage& request, int result, CFStringRef connectionID) {
  CoreRef<CBaseResponse> response = CoreRef<CBaseResponse>::Adopt(new CBaseResponse());
  response->SetResult(result);
  if (connectionID != nullptr) response->SetConnectionID(connectionID);
  return request.SendResponse(*response.get());
}

int CBaseServer::StartConnection(__VelmStream* stream) {
  CoreRef<CHTTPMessage> request = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
  if (int err = request->Read(stream)) return err;

  CFStringRef path = request->GetUri();
  CFStringRef command = request->GetParamCmd();
  if (path != nullptr && command != nullptr && CFStringCompare(path, kURIServer, 0) == kCFCompareEqualTo) {
    if (CFStringCompare(command, kCmdConnect, 0) == kCFCompareEqualTo) {
      CoreRef<CBaseConnection> connection = CreateConnection(stream);
      if (!connection) return kVelmErrOutOfMemory;
      // A version mismatch still starts the connection: the client decides to close it.
      const int result = request->GetParamInt(kParamAPIVersion) == fAPIVersion ? 0 : kVelmServerErrAPIVersionMismatch;
      if (int err = SendResult(*request.get(), result, connection->GetID())) {
        RemoveConnection(connection.get());
        return err;
      }
      connection->ConnectionStreamAdded(kVelmConnectionCommand, stream);
      if (int err = connection->Start(nullptr)) {
        RemoveConnection(connection.get());
        return err;
      }
      return kVelmNoErr;
    }
    if (CFStringCompare(command, kCmdConnectListener, 0) == kCFCompareEqualTo) {
      CFTypeRef identifier = request->GetParam(kParamConnectionID);
      const int direct = request->GetParamInt(kParamDirect);
      CoreRef<CBaseConnection> connection;
      if (identifier != nullptr && CFGetTypeID(identifier) == CFStringGetTypeID())
        connection = CopyConnectionByID(static_cast<CFStringRef>(identifier));
      if (connection) {
        CoreRef<CBaseBroadcastConn> listener = CoreRef<CBaseBroadcastConn>::Adopt(new CBaseBroadcastConn());
        listener->SetStream(stream);
        connection->SetBroadcastConn(listener.get());
        if (direct == 0 && fBroadcaster) fBroadcaster->AddListener(listener.get());
        connection->ConnectionStreamAdded(kVelmConnectionListener, stream);
      }
      return SendResult(*request.get(), 0, nullptr);
    }
    // Any other command: no answer; the client's socket closes with its last reference.
    return kVelmNoErr;
  }

  CoreRef<CBaseConnection> connection = CreateConnection(stream);
  if (!connection) return kVelmErrOutOfMemory;
  if (int err = connection->Start(request.get())) {
    RemoveConnection(connection.get());
    return err;
  }
  return kVelmNoErr;
}

CoreRef<CBaseConnection> CBaseServer::CreateConnection(__VelmStream* stream) {
  if (!fFactory || !fConnectionsLock) return nullptr;
  StMutexLocker locker(fConnectionsLock.get());
  CoreRef<CBaseConnection> connection = CoreRef<CBaseConnection>::Adopt(fFactory->CreateInstance());
  if (!connection) return nullptr;
  CFRef<CFStringRef> identifier = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@-%d"), kParamConnectionID, fNextConnection++));
  connection->SetID(identifier);
  connection->SetStream(stream);
  connection->SetServer(this);
  connection->SetBroadcaster(fBroadcaster.get());
  CFArrayAppendValue(fConnections, static_cast<CBaseCore*>(connection.get()));
  return connection;
}

void CBaseServer::RemoveConnection(CBaseConnection* connection) {
  if (connection == nullptr || !fConnectionsLock) return;
  CoreRef<CBaseConnection> keep(connection);  // the list may hold the last reference
  CoreRef<CBaseMutex> lock = fConnectionsLock;  // Shutdown may end the server once it is empty
  StMutexLocker locker(lock.get());
  const CFIndex index = CFArrayGetFirstIndexOfValue(fConnections, CFRangeMake(0, CFArrayGetCount(fConnections)),
                                                    static_cast<CBaseCore*>(connection));
  if (index >= 0) CFArrayRemoveValueAtIndex(fConnections, index);
}

CoreRef<CBaseConnection> CBaseServer::CopyConnectionByID(CFStringRef identifier) {
  return CoreRef<CBaseConnection>(GetConnectionByID(identifier));
}

CBaseConnection* CBaseServer::GetConnectionByID(CFStringRef identifier) {
  if (identifier == nullptr || !fConnectionsLock) return nullptr;
  StMutexLocker locker(fConnectionsLock.get());
  for (CFIndex i = 0; i < CFArrayGetCount(fConnections); ++i) {
    auto* connection = static_cast<CBaseConnection*>(CoreAt(fConnections, i));
    if (connection->GetID() && CFEqual(connection->GetID(), identifier)) return connection;
  }
  return nullptr;
}

CFIndex CBaseServer::GetConnectionCount() {
  if (!fConnectionsLock) return 0;
  StMutexLocker locker(fConnectionsLock.get());
  return CFArrayGetCount(fConnections);
}

bool CBaseServer::IsIdle() {
  StMutexLocker locker(fConnectionsLock.get());
  return !fAccepting && CFArrayGetCount(fConnections) == 0 && CFArrayGetCount(fPendingStreams) == 0;
}

int CBaseServer::Shutdown() {
  if (!fConnectionsLock) return kVelmNoErr;
  {
    StMutexLocker locker(fConnectionsLock.get());
    fShuttingDown = true;
    // The blocked accept fails and the accept loop ends.
    if (fSocket) fSocket->Close();
    // Every reader wakes; its read fails and its thread ends.
    for (CFIndex i = 0; i < CFArrayGetCount(fConnections); ++i)
      static_cast<CBaseConnection*>(CoreAt(fConnections, i))->Interrupt();
    for (CFIndex i = 0; i < CFArrayGetCount(fPendingStreams); ++i)
      InterruptStream(static_cast<CBaseStream*>(CoreAt(fPendingStreams, i)));
  }
  while (!IsIdle()) VelmThreadSleep(kShutdownPollMs);
  return kVelmNoErr;
}
