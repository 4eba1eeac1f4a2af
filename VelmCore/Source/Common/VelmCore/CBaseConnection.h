#pragma once
// One command connection of the local message server. Its thread (a pool thread) reads
// requests from the command stream (through its server, which bounds the wait for each and
// its time and body) and hands each to HandleRequest until a read fails or a request's
// handling fails, or an allocation failure ends either (logged); the connection then leaves
// its server, which logs why when it closed the client (CBaseServer::LogClose). A client's
// listener connection, when attached, is a broadcast connection that pushes messages to it.
#include <CoreFoundation/CFRef.h>

#include <mutex>

#include "CBaseBroadcastConn.h"
#include "CBaseCore.h"
#include "CBaseMsgBroadcaster.h"
#include "HTTPMessage.h"
#include "VelmServer.h"
#include "Base/CBaseStream.h"

class CBaseServer;

class CBaseConnection : public CBaseCore {
 public:
  CBaseConnection() = default;
  // Detaches the broadcast connection (out of the broadcaster, its socket shut down).
  ~CBaseConnection() override;

  // The connection's thread body: see above.
  virtual void Run();
  // 0 to go on with the next request; anything else ends the connection.
  virtual int HandleRequest(CHTTPMessage& request) = 0;
  virtual void ConnectionDidEnd() = 0;
  virtual void ConnectionDidStart() = 0;
  virtual void ConnectionStreamAdded(VelmConnectionType type, __VelmStream* stream) = 0;

  // Setters retain the new value (the server is not retained).
  void SetID(CFStringRef identifier);
  CFStringRef GetID() const { return fID.get(); }
  void SetStream(__VelmStream* stream);
  __VelmStream* GetStream() const { return fStream.get(); }
  void SetServer(CBaseServer* server) { fServer = server; }
  CBaseServer* GetServer() const { return fServer; }
  // Replacing a broadcast connection detaches the old one.
  void SetBroadcastConn(CBaseBroadcastConn* connection);
  // Retained for the caller (a listener may be attached from another thread).
  CoreRef<CBaseBroadcastConn> GetBroadcastConn() const;
  void SetInitialRequest(CHTTPMessage* request);
  // The broadcaster that the broadcast connection is registered with.
  void SetBroadcaster(CBaseMsgBroadcaster* broadcaster);

  // Keeps the request (or null) for the thread, then starts the thread on the pool.
  int Start(CHTTPMessage* initialRequest);
  int WriteResponse(CHTTPMessage& message);
  // Closes the command stream: 0.
  int Close();
  // Wakes the connection's thread from a blocked read or write; its read then fails.
  void Interrupt();

 private:
  static void ConnectionThreadCB(void* context);
  // The initial request, then the requests read, until one ends the connection: the status
  // of the last read (0 when none failed).
  int Serve();

  CFRef<CFStringRef> fID;
  CoreRef<CBaseStream> fStream;
  CBaseServer* fServer = nullptr;
  CoreRef<CBaseBroadcastConn> fBroadcastConn;
  CoreRef<CHTTPMessage> fInitialRequest;
  CoreRef<CBaseMsgBroadcaster> fBroadcaster;
  mutable std::mutex fBroadcastLock;
};
