#include "VelmQtTemporaryDir.h"

#include "VelmCore/VelmFileMgr.h"

VelmQtTemporaryDir::VelmQtTemporaryDir() : fDir(std::make_unique<QTemporaryDir>()) {
  if (fDir->isValid()) return;
  fDir.reset();
  if (VelmFileMgrGetFolderPathCopy(nullptr, kVelmFolderTypeTemporary, nullptr, &fFallback) != kVelmNoErr && fFallback) {
    CFRelease(fFallback);
    fFallback = nullptr;
  }
}

VelmQtTemporaryDir::~VelmQtTemporaryDir() {
  fDir.reset();
  if (fFallback) CFRelease(fFallback);
}

VelmQtPath VelmQtTemporaryDir::getTemporaryPath() const {
  if (fDir) return VelmQtPath(fDir->path(), true);
  VelmQtPath path;
  if (fFallback) path.setPath(fFallback, true, 0);
  return path;
}
