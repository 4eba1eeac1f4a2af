/*
 * Connects a client to the message server over two streams. Connect runs Handshake, which opens
 * the command stream, writes a connect request carrying the API version, reads the reply and keeps
 * its connection identifier. ConnectListener then sends that identifier on the message stream. A
 * nonzero status from any step makes Connect call Disconnect, so a failed object holds no streams
 * and no identifier. The command stream must be set before Connect.
 */
#include "CBaseServerAPI.h"

#include "CBaseResponse.h"
#include "HTTPMessage.h"
#include "VelmServer.h"

CBaseServerAPI::~CBaseServerAPI() { CBaseServerAPI::Disconnect(); }

void CBaseServerAPI::SetCmdStream(__VelmStream* stream) { fCmdStream = CoreRef<CBaseStream>(stream); }

void CBaseServerAPI::SetMsgStream(__VelmStream* stream) { fMsgStream = CoreRef<CBaseStream>(stream); }

void CBaseServerAPI::SetConnectionID(CFStringRef identifier) { fConnectionID = CFRef<CFStringRef>(identifier); }

int CBaseServerAPI::Connect(int apiVersion) {
  const int status = Handshake(apiVersion);
  // Without this, a failed step would leave the command stream open and possibly a stored
  // identifier.
  if (status != 0) Disconnect();
  return status;
}

int CBaseServerAPI::Handshake(int apiVersion) {
  if (!fCmdStream) return kVelmErrBadParameter;
  CoreRef<CHTTPMessage> request = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMethodGet, kURIServer, kCmdConnect));
  if (int err = fCmdStream->Open()) return err;
  request->SetParam(kParamAPIVersion, apiVersion);
  if (int err = request->Write(fCmdStream.get())) return err;
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  if (int err = reply->Read(fCmdStream.get())) return err;
  CBaseResponse* response = reply->GetBaseResponse();
  // A reply with no response record gives -1, while a nonzero server result is returned unchanged.
  if (response == nullptr) return -1;
  if (int result = response->GetResult()) return result;
  if (response->GetConnectionID() == nullptr) return -1;
  SetConnectionID(response->GetConnectionID());
  return ConnectListener();
}

int CBaseServerAPI::ConnectListener() {
  CoreRef<CHTTPMessage> request =
      CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMethodGet, kURIServer, kCmdConnectListener));
  if (fConnectionID) request->SetParam(kParamConnectionID, fConnectionID.get());
  // With no message stream set, the connection succeeds using only the command stream.
  if (!fMsgStream) return 0;
  if (int err = fMsgStream->Open()) return err;
  if (int err = request->Write(fMsgStream.get())) return err;
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  if (int err = reply->Read(fMsgStream.get())) return err;
  // A claim that attached nothing is answered -6970.
  CBaseResponse* response = reply->GetBaseResponse();
  return response == nullptr ? -1 : response->GetResult();
}

int CBaseServerAPI::Disconnect() {
  fConnectionID.reset();
  // Each stream is closed before its reference is dropped, so a second call finds nothing to
  // close.
  if (fCmdStream) {
    fCmdStream->Close();
    fCmdStream = nullptr;
  }
  if (fMsgStream) {
    fMsgStream->Close();
    fMsgStream = nullptr;
  }
  return 0;
}
