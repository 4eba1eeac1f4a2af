/*
 * Tracks a staged operation's title, stage values and cancel state. Stage calls store their
 * values, then DoProgress reports the step to the client callback and turns a cancel answer into a
 * lasting cancel. The recursive mutex guards the strings, cancel changes and cancel callbacks.
 */
#include "CBaseProgress.h"

#include <algorithm>

#include "CBaseMutex.h"
#include "StMutexLocker.h"
#include "VelmCore/VelmErrorStatus.h"

CBaseProgress::CBaseProgress() : fLock(CoreRef<__VelmMutex>::Adopt(new CBaseMutex())) {}

CBaseProgress::~CBaseProgress() = default;

void CBaseProgress::SetCB(VelmProgressCB callback, void* context) {
  fContext.store(context);
  fCallback.store(callback);
}

int CBaseProgress::DoProgress(VelmProgressCmdType command) {
  int result = 0;
  if (VelmProgressCB callback = fCallback.load()) {
    result = callback(this, command);
    if (result == kVelmErrCancelled) {
      SetCancel(true);
      return kVelmErrCancelled;
    }
  }
  // A cancel set elsewhere overrides the callback's answer; otherwise that answer is returned, or
  // 0 when there is no callback.
  return fCancel.load() ? kVelmErrCancelled : result;
}

int CBaseProgress::BeginStage(int stage, CFStringRef name, int count) {
  SetStage(stage);
  SetStageName(name);
  SetStageCount(count);
  SetStageValue(0);
  return DoProgress(kVelmProgressCmdBeginStage);
}

int CBaseProgress::UpdateStage(int value) {
  SetStageValue(value);
  return DoProgress(kVelmProgressCmdUpdateStage);
}

int CBaseProgress::EndStage() { return DoProgress(kVelmProgressCmdEndStage); }

void CBaseProgress::SetCancel(bool cancel) {
  StMutexLocker locker(fLock.get());
  // Setting the value it already has returns here, so cancel callbacks run only on a change.
  if (fCancel.load() == cancel) return;
  fCancel.store(cancel);
  // Runs with the mutex held; since it is recursive, a callback may add or remove callbacks on
  // this thread.
  CallCancelCallbacks(cancel);
}

void CBaseProgress::AddCancelCallback(VelmProgressCancelCB callback, void* context) {
  StMutexLocker locker(fLock.get());
  fCancelCallbacks.emplace_back(callback, context);
}

void CBaseProgress::RemoveCancelCallback(VelmProgressCancelCB callback, void* context) {
  StMutexLocker locker(fLock.get());
  const auto found = std::find(fCancelCallbacks.begin(), fCancelCallbacks.end(), std::make_pair(callback, context));
  // Only the first matching pair is erased, so a pair added twice must be removed twice.
  if (found != fCancelCallbacks.end()) fCancelCallbacks.erase(found);
}

void CBaseProgress::CallCancelCallbacks(bool value) {
  // A callback may add or remove callbacks; the ones registered now are called.
  const auto callbacks = fCancelCallbacks;
  for (const auto& [callback, context] : callbacks) {
    if (callback) callback(this, context, value);
  }
}

CFStringRef CBaseProgress::StageName() {
  StMutexLocker locker(fLock.get());
  return fStageName;
}

void CBaseProgress::SetStageName(CFStringRef name) { ReplaceString(fStageName, name); }

CFStringRef CBaseProgress::Title() {
  StMutexLocker locker(fLock.get());
  return fTitle;
}

void CBaseProgress::SetTitle(CFStringRef title) { ReplaceString(fTitle, title); }

void CBaseProgress::ReplaceString(CFRef<CFStringRef>& slot, CFStringRef value) {
  // The new string is retained before locking; after the swap, held owns the old one and releases
  // it outside the lock.
  CFRef<CFStringRef> held(value);
  {
    StMutexLocker locker(fLock.get());
    slot.swap(held);
  }
}
