#pragma once
// Flat interface of the local message server that a product embeds to take requests from
// other processes on this machine and to push messages to them. Every message is an
// HTTP/1.1 request or response with a property-list body (VelmHttpMessage.h).
//
// A client opens a command connection with the handshake
//     GET /server?cmd=connect&api-version=<n>
// answered with "result" (0, or -6969 when the protocol version differs) and its
// "connection-id"; it may then open a listener connection
//     GET /server?cmd=connect_listener&connection-id=<id>[&direct=1]
// answered with "result" 0 when it attached, else -6970 and the end of the socket; the server
// then pushes GET /server?cmd=message requests on it, one at a time, each answered by the
// client. Any other first request starts a plain command connection.
//
// The server listens on 127.0.0.1 only, whatever address is asked for: it serves processes
// of this machine.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmStream.h"

class CServerMgr;
class CServerConnection;
class CHTTPMessage;
typedef CServerMgr __VelmServer;
typedef CServerConnection __VelmServerConnection;
typedef CHTTPMessage __VelmHttpMessage;

// Names on the wire.
VELM_EXPORT extern const CFStringRef kURIServer;           // "server": the handshake path
VELM_EXPORT extern const CFStringRef kCmdConnect;          // "connect"
VELM_EXPORT extern const CFStringRef kCmdConnectListener;  // "connect_listener"
VELM_EXPORT extern const CFStringRef kCmdMessage;          // "message"
VELM_EXPORT extern const CFStringRef kParamConnectionID;   // "connection-id"
VELM_EXPORT extern const CFStringRef kParamDirect;         // "direct"
VELM_EXPORT extern const CFStringRef kParamAPIVersion;     // "api-version"
VELM_EXPORT extern const CFStringRef kParamID;             // "id"
VELM_EXPORT extern const CFStringRef kParamName;           // "name"
VELM_EXPORT extern const CFStringRef kParamTaskID;         // "task-id"

// The handshake's "result" when the client's protocol version is not the server's, and a
// listener claim's when it attached nothing (the identifier names no connection, or the
// claim does not come from the connection's process; the server's log says which).
enum : int { kVelmServerErrAPIVersionMismatch = -6969, kVelmServerErrListenerRefused = -6970 };

typedef enum : SInt32 {
  kVelmServerListenLoopback = 0,  // 127.0.0.1
  kVelmServerListenAny = 1        // served on 127.0.0.1 as well
} VelmServerListenAddress;

typedef enum : SInt32 { kVelmConnectionCommand = 0, kVelmConnectionListener = 1 } VelmConnectionType;

// Answers a request itself (VelmHttpMessageSendResponse) and returns 0, or returns a
// status that the server sends back as the "result" of a response record.
typedef int (*VelmServerRequestCB)(__VelmServerConnection* connection, __VelmHttpMessage* request, void* context);
typedef void (*VelmServerConnectionEndCB)(__VelmServerConnection* connection, void* context);
typedef void (*VelmServerReservedCB)(void);

typedef struct {
  VelmServerReservedCB reserved;  // stored, never called
  VelmServerRequestCB request;
  VelmServerConnectionEndCB end;
} VelmServerConnectionCallbacks;

VELM_EXTERN_C_BEGIN

// A new server manager (count 1) without a server.
VELM_EXPORT __VelmServer* VelmServerCreate(void);
VELM_EXPORT int VelmServerRetain(__VelmServer* server);
// Releasing the last reference shuts a started server down first.
VELM_EXPORT int VelmServerRelease(__VelmServer* server);
// Makes the server (protocol version 0) and initialises the shared broadcaster.
VELM_EXPORT VelmErrorStatus VelmServerInitialize(__VelmServer* server);
// Listens on the port (0: any free port) and starts accepting clients.
VELM_EXPORT VelmErrorStatus VelmServerStartListening(__VelmServer* server, VelmServerListenAddress address,
                                                     UInt16 port);
VELM_EXPORT UInt16 VelmServerGetListeningPort(__VelmServer* server);
// Stops accepting, closes every command connection and returns once every connection
// thread has ended: 0.
VELM_EXPORT VelmErrorStatus VelmServerShutdown(__VelmServer* server);
// Process-wide: called once for every connection before its first request reaches its own
// request callback; a non-zero result is sent back as the "result". Set it before the
// server starts listening. The server argument is not used.
VELM_EXPORT void VelmServerSetConnectionCreateCB(__VelmServer* server, VelmServerRequestCB callback, void* context);

// Copies the three callbacks and stores the context.
VELM_EXPORT void VelmServerConnectionSetCallbacks(__VelmServerConnection* connection,
                                                  const VelmServerConnectionCallbacks* callbacks, void* context);
// The stream of the connection's listener connection (borrowed), or null.
VELM_EXPORT __VelmStream* VelmServerConnectionGetListeningStream(__VelmServerConnection* connection);
VELM_EXPORT int VelmServerConnectionRetain(__VelmServerConnection* connection);
VELM_EXPORT int VelmServerConnectionRelease(__VelmServerConnection* connection);

VELM_EXTERN_C_END
