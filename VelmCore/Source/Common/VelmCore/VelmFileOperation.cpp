/*
 * C entry points over BaseFileOperation. Creation builds the Linux implementation; every other
 * call checks the handle for null and then forwards to the object. A null handle gives 0 from
 * Retain and Release, and kVelmErrBadParameter (through VELM_TRAIL) from the command and perform
 * calls.
 */
#include "VelmFileOperation.h"

#include <new>

#include "BaseFileOperationLinux.h"

// The nothrow form of new means a failed allocation gives the caller null rather than an
// exception.
__VelmFileOperation* VelmFileOperationCreate(void) { return new (std::nothrow) BaseFileOperationLinux(); }

int VelmFileOperationRetain(__VelmFileOperation* operation) { return operation ? operation->AddRef() : 0; }

int VelmFileOperationRelease(__VelmFileOperation* operation) { return operation ? operation->Release() : 0; }

VelmErrorStatus VelmFileOperationCopyItems(__VelmFileOperation* operation, CFArrayRef items, CFURLRef destination) {
  if (operation == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return operation->copyItems(items, destination);
}

VelmErrorStatus VelmFileOperationMoveItems(__VelmFileOperation* operation, CFArrayRef items, CFURLRef destination) {
  if (operation == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return operation->moveItems(items, destination);
}

VelmErrorStatus VelmFileOperationPerformOperations(__VelmFileOperation* operation, __VelmProgress* progress) {
  if (operation == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return operation->performOperations(progress);
}
