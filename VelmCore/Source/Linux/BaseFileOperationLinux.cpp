#include "BaseFileOperationLinux.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "Base/CBaseCoreFile.h"
#include "LinuxFileOps.h"
#include "VelmCore/VelmLocale.h"

namespace {

std::string PathOf(CFURLRef url) {
  std::unique_ptr<char, decltype(&std::free)> path(CBaseCoreFile::GetFileSystemRepresentationUTF8Copy(url),
                                                   &std::free);
  return path ? std::string(path.get()) : std::string();
}

CFRef<CFStringRef> LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(kCFAllocatorDefault, name.c_str(), kCFStringEncodingUTF8));
}

}  // namespace

VelmErrorStatus BaseFileOperationLinux::performOperations(__VelmProgress* progress) {
  setProgress(progress);
  VelmErrorStatus status = kVelmNoErr;
  CFArrayRef list = commands();
  const CFIndex count = list ? CFArrayGetCount(list) : 0;
  for (CFIndex i = 0; i < count; ++i) {
    auto command = static_cast<const BaseFileOperationCmd*>(CFArrayGetValueAtIndex(list, i));
    if (command->kind() != BaseFileOperationCmd::kCopy && command->kind() != BaseFileOperationCmd::kMove) continue;
    status = performCopyCmd(command->items(), command->destination(), command->kind() == BaseFileOperationCmd::kMove);
  }
  return status;
}

VelmErrorStatus BaseFileOperationLinux::performCopyCmd(CFArrayRef items, CFURLRef destination, bool move) {
  const CFIndex count = items ? CFArrayGetCount(items) : 0;
  if (count > 0 && destination == nullptr) return kVelmErrBadParameter;
  __VelmProgress* const progressObject = progress();
  // Each file copied begins a stage named after it; any step stops when the progress
  // object answers non-zero (a cancel answers 1007).
  const LinuxFileOps::CopyObserver observer = [progressObject](const std::string& source,
                                                               LinuxFileOps::CopyStep step) {
    int answer = VelmProgressDoProgressUpdateStage(progressObject, 0);
    if (answer == 0 && step == LinuxFileOps::CopyStep::kStartFile)
      answer = VelmProgressDoProgressBeginStage(progressObject, 0, LastComponent(source), 0);
    return answer == 0;
  };
  VelmErrorStatus status = kVelmNoErr;
  for (CFIndex i = 0; i < count; ++i) {
    auto item = static_cast<CFURLRef>(CFArrayGetValueAtIndex(items, i));
    const std::string source = item && CFGetTypeID(item) == CFURLGetTypeID() ? PathOf(item) : std::string();
    CFRef<CFStringRef> name = LastComponent(source);
    if (source.empty() || !name || CFStringGetLength(name) == 0) {
      status = kVelmErrBadParameter;
      continue;
    }
    // The item's own name when it is free, else "name copy.ext", "name copy1.ext"...
    const bool isFolder = CBaseCoreFile::IsDir(item);
    auto target = CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, destination,
                                                                               name, isFolder));
    if (target && CBaseCoreFile::PathExists(target))
      target.reset(CBaseCoreFile::CreateUniquePathName(destination, name, !isFolder,
                                                       VelmLocaleGetString(CFSTR("copy")), nullptr));
    if (!target) {
      status = kVelmErrCannotOperate;
      continue;
    }
    status = move ? CBaseCoreFile::MoveFile(item, target) : LinuxFileOps::Copy(source, PathOf(target), observer);
  }
  return status;
}
