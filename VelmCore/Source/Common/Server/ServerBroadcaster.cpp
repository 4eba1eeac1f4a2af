#include "Server/ServerBroadcaster.h"

#include <mutex>

namespace {

CServerBroadcaster* gSharedBroadcaster = nullptr;
std::once_flag gSharedBroadcasterOnce;

}  // namespace

CServerBroadcaster* CServerBroadcaster::GetSharedInstance() {
  std::call_once(gSharedBroadcasterOnce, [] { gSharedBroadcaster = new CServerBroadcaster(); });
  return gSharedBroadcaster;
}
