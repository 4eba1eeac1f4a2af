#pragma once
// A receiver of the messages that a broadcaster (CBaseMsgBroadcaster) fans out.
#include "CBaseCore.h"
#include "VelmCoreExport.h"

class CBaseMsg;

class VELM_EXPORT CBaseMsgListener : public CBaseCore {
 public:
  CBaseMsgListener() = default;
  ~CBaseMsgListener() override;

  // Takes one message; called on the broadcaster's delivery thread.
  virtual void Listen(CBaseMsg* message) = 0;
};
