#pragma once
// One command of a batch file operation: copy or move a list of items into a folder.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"

class BaseFileOperationCmd : public CBaseCore {
 public:
  enum Kind : SInt32 { kCopy = 1, kMove = 2 };

  explicit BaseFileOperationCmd(SInt32 kind) : fKind(kind) {}

  SInt32 kind() const { return fKind; }
  // File URLs of the items, retained.
  void setItems(CFArrayRef items) { fItems = CFRef<CFArrayRef>(items); }
  CFArrayRef items() const { return fItems; }
  void setDestination(CFURLRef destination) { fDestination = CFRef<CFURLRef>(destination); }
  CFURLRef destination() const { return fDestination; }

 private:
  SInt32 fKind;
  CFRef<CFArrayRef> fItems;
  CFRef<CFURLRef> fDestination;
};
