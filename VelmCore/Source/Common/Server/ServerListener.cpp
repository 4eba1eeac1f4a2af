#include "Server/ServerListener.h"

CServerListener::~CServerListener() = default;

void CServerListener::SetListenerCB(ServerListenerCallback callback, void* context) {
  fCallback = callback;
  fContext = context;
}

void CServerListener::Listen(CBaseMsg* message) {
  if (fCallback != nullptr) fCallback(fContext, message);
}
