#pragma once
// A batch of copy and move commands, performed in one go with per-file progress. Items
// never overwrite anything: each lands under a unique name in its destination folder.
// Commands are kept after they were performed, so performing again repeats them.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "BaseFileOperationCmd.h"
#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmProgress.h"

class BaseFileOperation : public CBaseCore {
 public:
  BaseFileOperation();
  ~BaseFileOperation() override;

  // Runs the commands in the order they were added and answers the status of the last
  // one (0 when there is none); a failing command does not stop the ones after it.
  virtual VelmErrorStatus performOperations(__VelmProgress* progress) = 0;

  // Append a command; always 0.
  VelmErrorStatus copyItems(CFArrayRef items, CFURLRef destination);
  VelmErrorStatus moveItems(CFArrayRef items, CFURLRef destination);

  // Retains the new progress object (may be null) and releases the old one.
  void setProgress(__VelmProgress* progress);
  __VelmProgress* progress() const { return fProgress.get(); }

 protected:
  CFArrayRef commands() const { return fCommands; }

 private:
  VelmErrorStatus addCommand(SInt32 kind, CFArrayRef items, CFURLRef destination);

  CoreRef<__VelmProgress> fProgress;
  CFRef<CFMutableArrayRef> fCommands;  // retains its BaseFileOperationCmd objects
};
