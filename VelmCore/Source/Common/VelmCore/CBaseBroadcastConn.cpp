#include "CBaseBroadcastConn.h"

#include "CBaseMsg.h"
#include "Base/CBaseStream.h"
#include "HTTPMessage.h"
#include "VelmServer.h"

CBaseBroadcastConn::~CBaseBroadcastConn() = default;

void CBaseBroadcastConn::SetStream(__VelmStream* stream) { fStream = CoreRef<CBaseStream>(stream); }

void CBaseBroadcastConn::Listen(CBaseMsg* message) {
  if (!fStream || message == nullptr) return;
  CoreRef<CHTTPMessage> push = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMethodGet, kURIServer, kCmdMessage));
  push->SetContent(message);
  if (push->Write(fStream.get()) != kVelmNoErr) return;
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  reply->Read(fStream.get());
}
