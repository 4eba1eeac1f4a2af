#include "CBaseMsgTask.h"

#include "CBaseMsg.h"
#include "CBaseMsgListener.h"

CBaseMsgTask::CBaseMsgTask(CBaseMsg* message)
    : fMessage(message), fListeners(CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks))) {}

CBaseMsgTask::~CBaseMsgTask() = default;

void CBaseMsgTask::AddListener(CBaseMsgListener* listener) {
  if (listener != nullptr) CFArrayAppendValue(fListeners, static_cast<CBaseCore*>(listener));
}

int CBaseMsgTask::Run() {
  const CFIndex count = CFArrayGetCount(fListeners);
  for (CFIndex i = 0; i < count; ++i) {
    auto* core = static_cast<CBaseCore*>(const_cast<void*>(CFArrayGetValueAtIndex(fListeners, i)));
    static_cast<CBaseMsgListener*>(core)->Listen(fMessage.get());
  }
  return 0;
}

void CBaseMsgTask::TaskComplete() {}
