#pragma once
// One delivery of the broadcaster: a message and the listeners registered when it was
// sent, served in registration order.
#include <CoreFoundation/CFRef.h>

#include "CBaseTask.h"

class CBaseMsg;
class CBaseMsgListener;

class CBaseMsgTask : public CBaseTask {
 public:
  // Retains the message.
  explicit CBaseMsgTask(CBaseMsg* message);
  ~CBaseMsgTask() override;

  // Retains the listener.
  void AddListener(CBaseMsgListener* listener);
  CFIndex ListenerCount() const { return CFArrayGetCount(fListeners); }

  int Run() override;
  void TaskComplete() override;

 private:
  CoreRef<CBaseMsg> fMessage;
  CFRef<CFMutableArrayRef> fListeners;
};
