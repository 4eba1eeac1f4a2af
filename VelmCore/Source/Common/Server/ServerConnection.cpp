#include "Server/ServerConnection.h"

#include <atomic>

#include "VelmCore/CBaseResponse.h"

namespace {

std::atomic<VelmServerRequestCB> gCreateCallback{nullptr};
std::atomic<void*> gCreateContext{nullptr};

}  // namespace

CServerConnection::~CServerConnection() = default;

void CServerConnection::SetConnectionCreateCB(VelmServerRequestCB callback, void* context) {
  gCreateContext.store(context);
  gCreateCallback.store(callback);
}

void CServerConnection::SetCB(const VelmServerConnectionCallbacks* callbacks, void* context) {
  fCallbacks = callbacks ? *callbacks : VelmServerConnectionCallbacks{};
  fContext = context;
}

int CServerConnection::HandleRequest(CHTTPMessage& request) {
  int result = -1;
  bool refused = false;
  VelmServerRequestCB create = gCreateCallback.load();
  if (create != nullptr && !fCreated) {
    fCreated = true;
    result = create(this, &request, gCreateContext.load());
    refused = result != 0;
  }
  if (!refused && fCallbacks.request != nullptr) result = fCallbacks.request(this, &request, fContext);
  if (result == 0) return 0;
  CBaseResponse response;
  response.SetResult(result);
  return request.SendResponse(response);
}

void CServerConnection::ConnectionDidEnd() {
  if (fCallbacks.end != nullptr) fCallbacks.end(this, fContext);
}

void CServerConnection::ConnectionDidStart() {}

void CServerConnection::ConnectionStreamAdded(VelmConnectionType, __VelmStream*) {}
