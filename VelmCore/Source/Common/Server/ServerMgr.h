#pragma once
// The handle of the flat server interface (__VelmServer): owns one CServer, made by
// Initialize with the process-wide broadcaster and protocol version 0.
#include <memory>

#include "VelmCore/CBaseCore.h"
#include "Server/Server.h"
#include "VelmCore/VelmServer.h"

class CServerMgr : public CBaseCore {
 public:
  CServerMgr();
  // Shuts the server down first.
  ~CServerMgr() override;

  // A process-wide manager made on first use.
  static CServerMgr* GetMgr();

  // Makes the server and initialises the shared broadcaster; 1003 when it was made before.
  int Initialize();
  // The arguments are not used.
  int Initialize(VelmServerRequestCB callback, void* context);
  // 1003 before Initialize.
  int StartListening(VelmServerListenAddress address, UInt16 port);
  int Shutdown();
  UInt16 GetListeningPort() const;
  CServer* GetServer() const { return fServer.get(); }

 private:
  std::unique_ptr<CServer> fServer;
};
