#pragma once
// Flat interface of progress objects: a worker announces stages and step values to the
// owner's callback, on the worker's own thread, and learns of a cancel as 1007.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

#include "VelmCoreExport.h"

class CBaseProgress;
typedef CBaseProgress __VelmProgress;

// The command of one announcement. Other values pass through VelmProgressDoProgress as given.
enum VelmProgressCmdType : int32_t {
  kVelmProgressCmdBeginStage = 1,
  kVelmProgressCmdUpdateStage = 2,
  kVelmProgressCmdEndStage = 3
};

// Called once per announcement on the announcing thread; 1007 cancels the object, any
// other non-zero result is handed back to the announcer.
typedef int (*VelmProgressCB)(__VelmProgress* progress, VelmProgressCmdType command);
// Called with the new value whenever the cancel flag changes, on the changing thread.
typedef void (*VelmProgressCancelCB)(__VelmProgress* progress, void* context, bool cancel);

VELM_EXTERN_C_BEGIN

// A new progress object with count 1, no callback, stage 0, no names, not cancelled.
VELM_EXPORT __VelmProgress* VelmProgressCreate(void);
VELM_EXPORT int VelmProgressRetain(__VelmProgress* progress);
VELM_EXPORT int VelmProgressRelease(__VelmProgress* progress);

VELM_EXPORT void VelmProgressSetCB(__VelmProgress* progress, VelmProgressCB callback, void* context);
VELM_EXPORT void* VelmProgressGetContext(__VelmProgress* progress);

VELM_EXPORT int VelmProgressGetStage(__VelmProgress* progress);
VELM_EXPORT void VelmProgressSetStage(__VelmProgress* progress, int stage);
// Setting the value calls no callback.
VELM_EXPORT int VelmProgressGetStageValue(__VelmProgress* progress);
VELM_EXPORT void VelmProgressSetStageValue(__VelmProgress* progress, int value);
VELM_EXPORT int VelmProgressGetStageCount(__VelmProgress* progress);
VELM_EXPORT void VelmProgressSetStageCount(__VelmProgress* progress, int count);
// Strings are retained by the object; getters return them borrowed.
VELM_EXPORT CFStringRef VelmProgressGetStageName(__VelmProgress* progress);
VELM_EXPORT void VelmProgressSetStageName(__VelmProgress* progress, CFStringRef name);
VELM_EXPORT CFStringRef VelmProgressGetTitle(__VelmProgress* progress);
VELM_EXPORT void VelmProgressSetTitle(__VelmProgress* progress, CFStringRef title);
// A value kept for the owner, never interpreted.
VELM_EXPORT intptr_t VelmProgressGetRefcon(__VelmProgress* progress);
VELM_EXPORT void VelmProgressSetRefcon(__VelmProgress* progress, intptr_t refcon);

// One announcement: the callback's result, or 1007 once the object is cancelled.
VELM_EXPORT int VelmProgressDoProgress(__VelmProgress* progress, VelmProgressCmdType command);
// The three below accept a null handle and then answer 0.
// Sets stage, name and count, resets the value to 0, announces "begin stage".
VELM_EXPORT int VelmProgressDoProgressBeginStage(__VelmProgress* progress, int stage, CFStringRef name, int count);
// Sets the value, announces "update stage".
VELM_EXPORT int VelmProgressDoProgressUpdateStage(__VelmProgress* progress, int value);
// Announces "end stage"; changes no field.
VELM_EXPORT int VelmProgressDoProgressEndStage(__VelmProgress* progress);

// The cancel flag and its callbacks; all accept a null handle and do nothing with it.
VELM_EXPORT void VelmProgressSetCancel(__VelmProgress* progress, bool cancel);
VELM_EXPORT bool VelmProgressGetCancel(__VelmProgress* progress);
VELM_EXPORT void VelmProgressAddCancelCB(__VelmProgress* progress, VelmProgressCancelCB callback, void* context);
// Removes the first registration of (callback, context).
VELM_EXPORT void VelmProgressRemoveCancelCB(__VelmProgress* progress, VelmProgressCancelCB callback, void* context);

VELM_EXTERN_C_END
