/*
 * Keeps the command list of a batch file operation. copyItems and moveItems each wrap their
 * arguments in a new command and append it to fCommands, and subclasses read that list through
 * commands() when they perform.
 */
#include "BaseFileOperation.h"

#include <new>

#include "CBaseProgress.h"

BaseFileOperation::BaseFileOperation()
    : fCommands(CFRef<CFMutableArrayRef>::Adopt(
          CFArrayCreateMutable(kCFAllocatorDefault, 0, &CBaseCore::sArrayCallbacks))) {}

BaseFileOperation::~BaseFileOperation() = default;

void BaseFileOperation::setProgress(__VelmProgress* progress) { fProgress = CoreRef<__VelmProgress>(progress); }

VelmErrorStatus BaseFileOperation::copyItems(CFArrayRef items, CFURLRef destination) {
  return addCommand(BaseFileOperationCmd::kCopy, items, destination);
}

VelmErrorStatus BaseFileOperation::moveItems(CFArrayRef items, CFURLRef destination) {
  return addCommand(BaseFileOperationCmd::kMove, items, destination);
}

VelmErrorStatus BaseFileOperation::addCommand(SInt32 kind, CFArrayRef items, CFURLRef destination) {
  // With nothrow new, a failed allocation gives null instead of throwing. That case, and an array
  // that the constructor could not create, both end as kVelmErrOutOfMemory. Adopt takes the
  // command's first reference; the array keeps its own, and this one is dropped at scope end.
  auto command = CoreRef<BaseFileOperationCmd>::Adopt(new (std::nothrow) BaseFileOperationCmd(kind));
  if (!command || !fCommands) return VELM_TRAIL(kVelmErrOutOfMemory);
  command->setItems(items);
  command->setDestination(destination);
  CFArrayAppendValue(fCommands, command.get());
  return kVelmNoErr;
}
