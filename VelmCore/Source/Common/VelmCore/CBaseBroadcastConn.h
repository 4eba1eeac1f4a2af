#pragma once
// The listener that stands for one client of the local message server: each message is
// written to the client's listener connection as a "message" request, and the client's
// reply is awaited and discarded. A failed push is dropped.
#include "CBaseMsgListener.h"
#include "Base/CBaseStream.h"

class CBaseBroadcastConn : public CBaseMsgListener {
 public:
  CBaseBroadcastConn() = default;
  ~CBaseBroadcastConn() override;

  // Retains the stream.
  void SetStream(__VelmStream* stream);
  __VelmStream* GetStream() const { return fStream.get(); }

  void Listen(CBaseMsg* message) override;

 private:
  CoreRef<CBaseStream> fStream;
};
