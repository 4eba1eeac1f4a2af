#pragma once
// The object behind __VelmProgress. Announcements call the callback synchronously on the
// announcing thread, without a lock; the cancel flag and the fields read across threads
// are atomics. Cancel callbacks run under the object's recursive lock.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <utility>
#include <vector>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmMutex.h"
#include "VelmCore/VelmProgress.h"

class CBaseProgress : public CBaseCore {
 public:
  CBaseProgress();
  ~CBaseProgress() override;

  void SetCB(VelmProgressCB callback, void* context);
  void* Context() const { return fContext.load(); }

  // One announcement (see VelmProgressDoProgress).
  int DoProgress(VelmProgressCmdType command);
  // Stage, name and count set, the value reset to 0, then "begin stage".
  int BeginStage(int stage, CFStringRef name, int count);
  // The value set, then "update stage".
  int UpdateStage(int value);
  // "End stage"; no field changes.
  int EndStage();

  // Stores the flag and, when it changes, calls every cancel callback in order with it.
  void SetCancel(bool cancel);
  bool Cancelled() const { return fCancel.load(); }

  void AddCancelCallback(VelmProgressCancelCB callback, void* context);
  void RemoveCancelCallback(VelmProgressCancelCB callback, void* context);
  // Calls every cancel callback with value; takes no lock and leaves the flag alone.
  void CallCancelCallbacks(bool value);

  int Stage() const { return fStage.load(); }
  void SetStage(int stage) { fStage.store(stage); }
  int StageValue() const { return fStageValue.load(); }
  void SetStageValue(int value) { fStageValue.store(value); }
  int StageCount() const { return fStageCount.load(); }
  void SetStageCount(int count) { fStageCount.store(count); }
  intptr_t Refcon() const { return fRefcon.load(); }
  void SetRefcon(intptr_t refcon) { fRefcon.store(refcon); }

  CFStringRef StageName();
  void SetStageName(CFStringRef name);
  CFStringRef Title();
  void SetTitle(CFStringRef title);

 private:
  // Stores value (retained) in slot under the lock; the previous string is released
  // after the lock is let go.
  void ReplaceString(CFRef<CFStringRef>& slot, CFStringRef value);

  std::atomic<VelmProgressCB> fCallback{nullptr};
  std::atomic<void*> fContext{nullptr};
  std::atomic<int> fStage{0};
  CFRef<CFStringRef> fStageName;
  CFRef<CFStringRef> fTitle;
  std::atomic<int> fStageValue{0};
  std::atomic<int> fStageCount{0};
  std::atomic<intptr_t> fRefcon{0};
  std::atomic<bool> fCancel{false};
  std::vector<std::pair<VelmProgressCancelCB, void*>> fCancelCallbacks;
  CoreRef<__VelmMutex> fLock;
};
