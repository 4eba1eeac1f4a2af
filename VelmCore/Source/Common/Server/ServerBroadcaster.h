#pragma once
// The process-wide broadcaster of the local message server: every listener connection of
// every server in the process is registered here. Made on first use, never destroyed.
#include "VelmCore/CBaseMsgBroadcaster.h"

class CServerBroadcaster : public CBaseMsgBroadcaster {
 public:
  static CServerBroadcaster* GetSharedInstance();

 private:
  CServerBroadcaster() = default;
};
