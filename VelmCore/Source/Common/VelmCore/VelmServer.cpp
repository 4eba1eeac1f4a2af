/*
 * Defines the wire-name constants and forwards the C server interface to CServerMgr and
 * CServerConnection. Every entry point that uses its handle first checks it for null. For a null
 * handle, counts come back 0, Initialize and StartListening report kVelmErrBadParameter, and
 * Shutdown reports no error.
 */
#include "VelmServer.h"

#include "Server/ServerConnection.h"
#include "Server/ServerMgr.h"

// CFSTR makes compile-time constant strings, so none of these needs a release.
const CFStringRef kURIServer = CFSTR("server");
const CFStringRef kCmdConnect = CFSTR("connect");
const CFStringRef kCmdConnectListener = CFSTR("connect_listener");
const CFStringRef kCmdMessage = CFSTR("message");
const CFStringRef kParamConnectionID = CFSTR("connection-id");
const CFStringRef kParamDirect = CFSTR("direct");
const CFStringRef kParamAPIVersion = CFSTR("api-version");
const CFStringRef kParamID = CFSTR("id");
const CFStringRef kParamName = CFSTR("name");
const CFStringRef kParamTaskID = CFSTR("task-id");

// The new manager has no server until VelmServerInitialize runs.
__VelmServer* VelmServerCreate(void) { return new CServerMgr(); }

int VelmServerRetain(__VelmServer* server) { return server ? server->AddRef() : 0; }

int VelmServerRelease(__VelmServer* server) { return server ? server->Release() : 0; }

VelmErrorStatus VelmServerInitialize(__VelmServer* server) {
  return server ? server->Initialize() : VELM_TRAIL(kVelmErrBadParameter);
}

VelmErrorStatus VelmServerStartListening(__VelmServer* server, VelmServerListenAddress address, UInt16 port) {
  return server ? server->StartListening(address, port) : VELM_TRAIL(kVelmErrBadParameter);
}

UInt16 VelmServerGetListeningPort(__VelmServer* server) { return server ? server->GetListeningPort() : 0; }

VelmErrorStatus VelmServerShutdown(__VelmServer* server) { return server ? server->Shutdown() : kVelmNoErr; }

// The callback is stored through a static call on CServerConnection, not in the manager passed in.
void VelmServerSetConnectionCreateCB(__VelmServer*, VelmServerRequestCB callback, void* context) {
  CServerConnection::SetConnectionCreateCB(callback, context);
}

void VelmServerConnectionSetCallbacks(__VelmServerConnection* connection,
                                      const VelmServerConnectionCallbacks* callbacks, void* context) {
  if (connection) connection->SetCB(callbacks, context);
}

__VelmStream* VelmServerConnectionGetListeningStream(__VelmServerConnection* connection) {
  if (connection == nullptr) return nullptr;
  // The CoreRef holds the listener only while its stream is fetched; the stream itself is returned
  // without a retain here.
  CoreRef<CBaseBroadcastConn> listener = connection->GetBroadcastConn();
  return listener ? listener->GetStream() : nullptr;
}

int VelmServerConnectionRetain(__VelmServerConnection* connection) { return connection ? connection->AddRef() : 0; }

int VelmServerConnectionRelease(__VelmServerConnection* connection) {
  return connection ? connection->Release() : 0;
}
