#pragma once
// The client side of the local message server's handshake. Given socket streams aimed at
// the server's port, Connect opens the command connection, sends "connect" with the
// client's protocol version, checks the "result" (-6969 when the server speaks another
// version), keeps the connection identifier and opens the listener connection on which
// the server pushes messages. Reading and answering the pushed messages is left to the
// embedding code (HTTPMessage.h). One thread uses an object at a time.
#include <CoreFoundation/CFRef.h>

#include "CBaseCore.h"
#include "VelmErrorStatus.h"
#include "Base/CBaseStream.h"

class CBaseServerAPI : public CBaseCore {
 public:
  CBaseServerAPI() = default;
  // Disconnects.
  ~CBaseServerAPI() override;

  // 0 after a successful handshake (and listener connection, when a message stream is
  // set); otherwise the failing status (1005 without a command stream, -1 for a reply
  // that holds no response record or no connection identifier, -6969 for another protocol
  // version, -6970 for a listener the server did not attach), after which the object holds
  // no streams.
  virtual int Connect(int apiVersion);
  // Drops the identifier and closes and drops both streams: 0.
  virtual int Disconnect();

  // Retain the new value.
  void SetCmdStream(__VelmStream* stream);
  void SetMsgStream(__VelmStream* stream);
  void SetConnectionID(CFStringRef identifier);
  __VelmStream* GetCmdStream() const { return fCmdStream.get(); }
  __VelmStream* GetMsgStream() const { return fMsgStream.get(); }
  CFStringRef GetConnectionID() const { return fConnectionID.get(); }

  // Opens the listener connection for the stored identifier: 0 when the server attached it (or
  // without a message stream), the answer's result (-6970: not attached) or the failing
  // status (-1 for an answer without a response record).
  int ConnectListener();

 private:
  int Handshake(int apiVersion);

  CFRef<CFStringRef> fConnectionID;
  CoreRef<CBaseStream> fCmdStream;
  CoreRef<CBaseStream> fMsgStream;
};
