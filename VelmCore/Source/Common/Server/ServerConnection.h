#pragma once
// A command connection of the local message server that hands its requests to the
// callbacks the embedding product installs (VelmServerConnectionSetCallbacks), after the
// process-wide create callback has seen the connection's first request.
#include "VelmCore/CBaseConnection.h"
#include "VelmCore/VelmServer.h"

class CServerConnection : public CBaseConnection {
 public:
  CServerConnection() = default;
  ~CServerConnection() override;

  // See VelmServer.h: a zero result means the callback answered (or chose not to);
  // otherwise a response record with that "result" is sent, and only a failed send ends
  // the connection.
  int HandleRequest(CHTTPMessage& request) override;
  void ConnectionDidEnd() override;
  void ConnectionDidStart() override;
  void ConnectionStreamAdded(VelmConnectionType type, __VelmStream* stream) override;

  // Copies the callbacks (null: none) and stores the context; call them from the create
  // callback or before the connection's thread starts.
  void SetCB(const VelmServerConnectionCallbacks* callbacks, void* context);
  // Process-wide; set before the server starts listening.
  static void SetConnectionCreateCB(VelmServerRequestCB callback, void* context);

 private:
  void* fContext = nullptr;
  VelmServerConnectionCallbacks fCallbacks{};
  bool fCreated = false;
};
