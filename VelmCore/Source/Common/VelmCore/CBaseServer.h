#pragma once
// The local message server: listens on a loopback port, reads the first request of every
// client (the connect handshake, a listener connection, or a plain request) and keeps the
// command connections, each of which runs on a pool thread of its own.
//
// Safety: the server binds 127.0.0.1 whatever address is asked for; messages are read with
// the bounds of CHTTPMessage; writes never raise SIGPIPE. A client whose first request
// cannot be read is dropped and the server goes on accepting; first requests are read on
// pool threads, so a client that sends nothing holds up no other client.
#include <CoreFoundation/CFRef.h>

#include "CBaseConnection.h"
#include "CBaseConnectionFactory.h"
#include "CBaseMsgBroadcaster.h"
#include "CBaseMutex.h"
#include "CBaseSocket.h"
#include "VelmServer.h"

class VELM_EXPORT CBaseServer {
 public:
  CBaseServer();
  CBaseServer(const CBaseServer&) = delete;
  CBaseServer& operator=(const CBaseServer&) = delete;
  // Shuts the server down when it is still running.
  virtual ~CBaseServer();

  // Reads and serves the first request of a new client (see CBaseServer.cpp).
  virtual int StartConnection(__VelmStream* stream);
  // Protocol version 0.
  virtual int Initialize(CBaseMsgBroadcaster* broadcaster, CBaseConnectionFactory* factory);
  virtual int Initialize(CBaseMsgBroadcaster* broadcaster, CBaseConnectionFactory* factory, int apiVersion);
  virtual void RemoveConnection(CBaseConnection* connection);

  void SetConnFactory(CBaseConnectionFactory* factory);
  void SetMsgBroacaster(CBaseMsgBroadcaster* broadcaster);
  CBaseMsgBroadcaster* GetBroadcaster() const { return fBroadcaster.get(); }
  int GetAPIVersion() const { return fAPIVersion; }

  int StartListening(UInt16 port);
  // Listens on 127.0.0.1 for either kind of address.
  int StartListening2(VelmServerListenAddress address, UInt16 port);
  UInt16 GetListeningPort() const { return fPort; }
  // Stops accepting, wakes every connection and waits until each has ended: 0.
  int Shutdown();

  // The connection with that identifier (borrowed), or null.
  CBaseConnection* GetConnectionByID(CFStringRef identifier);
  CFIndex GetConnectionCount();
  // A new connection over the stream, in the list; one reference for the caller.
  CoreRef<CBaseConnection> CreateConnection(__VelmStream* stream);

 protected:
  void Listen();
  static void ListenCallback(void* context);

 private:
  struct FirstRequest;
  static void FirstRequestCallback(void* context);
  CoreRef<CBaseConnection> CopyConnectionByID(CFStringRef identifier);
  int SendResult(CHTTPMessage& request, int result, CFStringRef connectionID);
  bool IsIdle();

  CoreRef<CBaseSocket> fSocket;
  UInt16 fPort = 0;
  CFRef<CFMutableArrayRef> fConnections;
  CoreRef<CBaseMutex> fConnectionsLock;
  SInt32 fNextConnection = 0;
  CoreRef<CBaseMsgBroadcaster> fBroadcaster;
  CoreRef<CBaseConnectionFactory> fFactory;
  SInt32 fAPIVersion = 0;
  // Streams of clients whose first request is being served; guarded by the connections lock.
  CFRef<CFMutableArrayRef> fPendingStreams;
  bool fAccepting = false;
  bool fShuttingDown = false;
};
