#pragma once
// The batch file operation of this platform: moves rename (or copy and remove across
// file systems); copies go through the file manager's copy loop, which reports each file
// to the progress object and stops when it asks to.
#include "Base/BaseFileOperation.h"

class BaseFileOperationLinux : public BaseFileOperation {
 public:
  VelmErrorStatus performOperations(__VelmProgress* progress) override;

 private:
  // Copies or moves each item under a unique name in destination; the status of the
  // last item (0 for none).
  VelmErrorStatus performCopyCmd(CFArrayRef items, CFURLRef destination, bool move);
};
