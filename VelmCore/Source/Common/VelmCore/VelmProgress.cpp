/*
 * Forwards each C entry point of the progress interface to the matching method of CBaseProgress,
 * the class the handle type stands for. VelmProgressCreate hands out a new object, and retain and
 * release pass its reference count straight through. The getters and setters map one to one onto
 * the object's fields. The stage helpers and the cancel calls add a guard that turns a null handle
 * into 0, false or nothing.
 */
#include "VelmProgress.h"

#include "Base/CBaseProgress.h"

// The caller owns the first reference of the returned object and balances it with
// VelmProgressRelease.
__VelmProgress* VelmProgressCreate(void) { return new CBaseProgress(); }

// Retain, release and every accessor down to VelmProgressDoProgress dereference the handle without
// a null check, so the handle must be valid there.
int VelmProgressRetain(__VelmProgress* progress) { return progress->AddRef(); }

int VelmProgressRelease(__VelmProgress* progress) { return progress->Release(); }

void VelmProgressSetCB(__VelmProgress* progress, VelmProgressCB callback, void* context) {
  progress->SetCB(callback, context);
}

void* VelmProgressGetContext(__VelmProgress* progress) { return progress->Context(); }

int VelmProgressGetStage(__VelmProgress* progress) { return progress->Stage(); }

void VelmProgressSetStage(__VelmProgress* progress, int stage) { progress->SetStage(stage); }

int VelmProgressGetStageValue(__VelmProgress* progress) { return progress->StageValue(); }

void VelmProgressSetStageValue(__VelmProgress* progress, int value) { progress->SetStageValue(value); }

int VelmProgressGetStageCount(__VelmProgress* progress) { return progress->StageCount(); }

void VelmProgressSetStageCount(__VelmProgress* progress, int count) { progress->SetStageCount(count); }

CFStringRef VelmProgressGetStageName(__VelmProgress* progress) { return progress->StageName(); }

void VelmProgressSetStageName(__VelmProgress* progress, CFStringRef name) { progress->SetStageName(name); }

CFStringRef VelmProgressGetTitle(__VelmProgress* progress) { return progress->Title(); }

void VelmProgressSetTitle(__VelmProgress* progress, CFStringRef title) { progress->SetTitle(title); }

intptr_t VelmProgressGetRefcon(__VelmProgress* progress) { return progress->Refcon(); }

void VelmProgressSetRefcon(__VelmProgress* progress, intptr_t refcon) { progress->SetRefcon(refcon); }

int VelmProgressDoProgress(__VelmProgress* progress, VelmProgressCmdType command) {
  return progress->DoProgress(command);
}

int VelmProgressDoProgressBeginStage(__VelmProgress* progress, int stage, CFStringRef name, int count) {
  // A null handle answers 0, so a worker that was given no progress object can still call the
  // three stage helpers unchanged.
  return progress ? progress->BeginStage(stage, name, count) : 0;
}

int VelmProgressDoProgressUpdateStage(__VelmProgress* progress, int value) {
  return progress ? progress->UpdateStage(value) : 0;
}

int VelmProgressDoProgressEndStage(__VelmProgress* progress) {
  return progress ? progress->EndStage() : 0;
}

void VelmProgressSetCancel(__VelmProgress* progress, bool cancel) {
  if (progress) progress->SetCancel(cancel);
}

// The && stops before Cancelled is called, so a null handle reads as not cancelled.
bool VelmProgressGetCancel(__VelmProgress* progress) { return progress && progress->Cancelled(); }

void VelmProgressAddCancelCB(__VelmProgress* progress, VelmProgressCancelCB callback, void* context) {
  if (progress) progress->AddCancelCallback(callback, context);
}

void VelmProgressRemoveCancelCB(__VelmProgress* progress, VelmProgressCancelCB callback, void* context) {
  if (progress) progress->RemoveCancelCallback(callback, context);
}
