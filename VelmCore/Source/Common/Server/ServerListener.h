#pragma once
// A message listener that forwards every message to a plain function; for clients of the
// core that want to watch the server's broadcasts in-process.
#include "VelmCore/CBaseMsgListener.h"
#include "VelmCore/VelmCoreExport.h"

typedef void (*ServerListenerCallback)(void* context, CBaseMsg* message);

class VELM_EXPORT CServerListener : public CBaseMsgListener {
 public:
  CServerListener() = default;
  ~CServerListener() override;

  void SetListenerCB(ServerListenerCallback callback, void* context);
  void Listen(CBaseMsg* message) override;

 private:
  ServerListenerCallback fCallback = nullptr;
  void* fContext = nullptr;
};
