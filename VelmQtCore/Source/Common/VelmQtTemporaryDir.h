#pragma once
// A temporary folder owned by the object: a QTemporaryDir, removed with its contents by
// the destructor; when none can be made, the core's temporary folder (not removed).
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <QTemporaryDir>

#include <memory>

#include "VelmCore/VelmCoreExport.h"
#include "VelmQtPath.h"

class VelmQtTemporaryDir {
 public:
  VelmQtTemporaryDir();
  ~VelmQtTemporaryDir();
  VelmQtTemporaryDir(const VelmQtTemporaryDir&) = delete;
  VelmQtTemporaryDir& operator=(const VelmQtTemporaryDir&) = delete;

  VelmQtPath getTemporaryPath() const;

 private:
  std::unique_ptr<QTemporaryDir> fDir;
  CFRef<CFURLRef> fFallback;
};
