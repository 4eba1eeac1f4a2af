/*
 * Supplies a temporary folder: a QTemporaryDir when a valid one can be made, otherwise the core's
 * temporary folder URL; getTemporaryPath answers whichever is held, or an empty path.
 */
#include "VelmQtTemporaryDir.h"

#include "VelmCore/VelmFileMgr.h"

VelmQtTemporaryDir::VelmQtTemporaryDir() : fDir(std::make_unique<QTemporaryDir>()) {
  if (fDir->isValid()) return;
  fDir.reset();
  CFURLRef made = nullptr;
  const VelmErrorStatus status = VelmFileMgrGetFolderPathCopy(nullptr, kVelmFolderTypeTemporary, nullptr, &made);
  // Adopted before the status check, so a URL handed back on failure is still released.
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(made);
  if (status == kVelmNoErr) fFallback = std::move(url);
}

VelmQtTemporaryDir::~VelmQtTemporaryDir() {
  fDir.reset();
  fFallback = nullptr;
}

VelmQtPath VelmQtTemporaryDir::getTemporaryPath() const {
  if (fDir) return VelmQtPath(fDir->path(), true);
  VelmQtPath path;
  if (fFallback) path.setPath(fFallback, true, 0);
  return path;
}
