#pragma once
// Fans each message out to every registered listener, one message at a time and in the
// order sent, on a task queue of one slot: a message reaches all listeners before the next
// one reaches any. The listeners of a delivery are those registered when it was sent.
// Registration and sending may happen on any thread. A message that memory runs out for
// while it is sent is dropped (1002, through the failure trail); listeners catch their own.
#include <CoreFoundation/CFRef.h>

#include "CBaseCore.h"
#include "Base/CBaseMutex.h"
#include "CBaseTaskQueue.h"

class CBaseMsg;
class CBaseMsgListener;

class CBaseMsgBroadcaster : public CBaseCore {
 public:
  CBaseMsgBroadcaster();
  ~CBaseMsgBroadcaster() override;

  // Makes the delivery queue ("MsgBroadcaster", no queue limit, one at a time); a second
  // call reopens a queue that Shutdown stopped. 0.
  int Initialize();
  // Retains the listener; one added twice receives every message twice. An allocation
  // failure throws std::bad_alloc, and the listener is not added.
  void AddListener(CBaseMsgListener* listener);
  // Removes the first occurrence.
  void RemoveListener(CBaseMsgListener* listener);
  CFIndex ListenerCount();
  // Queues one delivery: 0, 1003 before Initialize, or 1002 when memory runs out (the
  // message is dropped).
  int SendMessage(CBaseMsg* message);
  // Waits until every queued delivery has run; later messages are dropped until the next
  // Initialize. 0.
  int Shutdown();

 private:
  CoreRef<CBaseMutex> fLock;
  CFRef<CFMutableArrayRef> fListeners;
  CoreRef<CBaseTaskQueue> fQueue;
};
