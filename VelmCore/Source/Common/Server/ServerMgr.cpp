#include "Server/ServerMgr.h"

#include <mutex>

#include "Server/ServerBroadcaster.h"
#include "Server/ServerConnectionFactory.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"

namespace {

constexpr int kLogLevelInfo = 3;

CServerMgr* gSharedMgr = nullptr;
std::once_flag gSharedMgrOnce;

}  // namespace

CServerMgr::CServerMgr() = default;

CServerMgr::~CServerMgr() {
  if (fServer) fServer->Shutdown();
}

CServerMgr* CServerMgr::GetMgr() {
  std::call_once(gSharedMgrOnce, [] { gSharedMgr = new CServerMgr(); });
  return gSharedMgr;
}

int CServerMgr::Initialize(VelmServerRequestCB, void*) { return Initialize(); }

int CServerMgr::Initialize() {
  if (fServer) return VELM_TRAIL(kVelmErrCannotOperate);
  CoreRef<CServerConnectionFactory> factory = CoreRef<CServerConnectionFactory>::Adopt(new CServerConnectionFactory());
  VelmLogWithParams(kLogLevelInfo, nullptr, 0, CFSTR("Server starting up"));
  fServer = std::make_unique<CServer>();
  CServerBroadcaster* broadcaster = CServerBroadcaster::GetSharedInstance();
  if (int err = broadcaster->Initialize()) {
    VelmLogWithParams(kVelmLogLevelError, nullptr, err, CFSTR("Broadcaster Initialization Failed"));
    return err;
  }
  if (int err = fServer->Initialize(broadcaster, factory.get())) {
    VelmLogWithParams(kVelmLogLevelError, nullptr, err, CFSTR("Server Initialization Failed"));
    return err;
  }
  return kVelmNoErr;
}

int CServerMgr::StartListening(VelmServerListenAddress address, UInt16 port) {
  if (!fServer) return VELM_TRAIL(kVelmErrCannotOperate);
  return fServer->StartListening2(address, port);
}

int CServerMgr::Shutdown() { return fServer ? fServer->Shutdown() : kVelmNoErr; }

UInt16 CServerMgr::GetListeningPort() const { return fServer ? fServer->GetListeningPort() : 0; }
