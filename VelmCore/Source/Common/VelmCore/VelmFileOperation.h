#pragma once
// Flat interface of batch file operations: collect copy and move commands, then perform
// them with per-file progress. Items never overwrite anything: each lands under a unique
// name in its destination folder ("name copy.ext", "name copy1.ext"...).
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmProgress.h"

class BaseFileOperation;
typedef BaseFileOperation __VelmFileOperation;

VELM_EXTERN_C_BEGIN

// A new operation with count 1 and no commands.
VELM_EXPORT __VelmFileOperation* VelmFileOperationCreate(void);
VELM_EXPORT int VelmFileOperationRetain(__VelmFileOperation* operation);
VELM_EXPORT int VelmFileOperationRelease(__VelmFileOperation* operation);

// Append a command for the file URLs in items; 0.
VELM_EXPORT VelmErrorStatus VelmFileOperationCopyItems(__VelmFileOperation* operation, CFArrayRef items,
                                                       CFURLRef destination);
VELM_EXPORT VelmErrorStatus VelmFileOperationMoveItems(__VelmFileOperation* operation, CFArrayRef items,
                                                       CFURLRef destination);
// Runs every command; the status of the last one. A stopped copy answers ECANCELED and
// leaves nothing of the item behind. Other errors are the system's errno values.
VELM_EXPORT VelmErrorStatus VelmFileOperationPerformOperations(__VelmFileOperation* operation,
                                                               __VelmProgress* progress);

VELM_EXTERN_C_END
