#include "VelmDir.h"

#include <CoreFoundation/CFRef.h>

#include "Base/CBaseCoreFile.h"
#include "Base/CBaseFile.h"
#include "VelmPathURL.h"

namespace {

using LastError = VelmPathLastError<VelmDir>;

}  // namespace

VelmDir::VelmDir(const VelmString& path) {
  SetFromPath(path);
  LastError::status = kVelmNoErr;
}

VelmDir::VelmDir(const VelmString& base, const VelmString& sub, const VelmString& leaf) {
  VelmString path(base);
  if (!path.endsWith("/", true) && !sub.isEmpty()) path += "/";
  path += sub;
  if (!path.endsWith("/", true) && !leaf.isEmpty()) path += "/";
  if (!leaf.isEmpty()) path += leaf;
  SetFromPath(path);
  LastError::status = kVelmNoErr;
}

VelmDir::VelmDir(const VelmDir& other) : fPath(other.fPath) {
  fURL.reset(other.fURL ? CFURLCopyAbsoluteURL(other.fURL) : nullptr);
  LastError::status = kVelmNoErr;
}

VelmDir& VelmDir::operator=(const VelmDir& other) {
  if (this != &other) {
    fURL.reset(other.fURL ? CFURLCopyAbsoluteURL(other.fURL) : nullptr);
    fPath = other.fPath;
  }
  LastError::status = kVelmNoErr;
  return *this;
}

VelmDir::~VelmDir() = default;

void VelmDir::SetFromPath(const VelmString& path) {
  fURL.reset(VelmCreatePathURL(path, true));
  fPath = path;
  if (!fPath.endsWith("/", true)) fPath += "/";
}

CFURLRef VelmDir::ChildURL(const VelmString& name, bool isDirectory) const {
  VelmString path(fPath);
  path += name;
  return VelmCreatePathURL(path, isDirectory);
}

VelmErrorStatus VelmDir::getLastError() { return LastError::status; }

CFMutableStringRef VelmDir::createSoftwareDirectoryName() {
  return CFStringCreateMutableCopy(kCFAllocatorDefault, 0, CFSTR("Velm"));
}

void VelmDir::createDirectory(CFURLRef url) {
  if (url == nullptr || CBaseCoreFile::PathExists(url)) {
    LastError::status = kVelmNoErr;
    return;
  }
  const VelmErrorStatus status = CBaseCoreFile::CreateDirectory(url);
  if (status != kVelmNoErr)
    VelmLogWithParams(kVelmLogLevelError, CFSTR("VelmDir::createDirectoryIfNecessary()"), status,
                      CFSTR("Could not create directory: %@"), url);
  LastError::status = status;
}

bool VelmDir::mkdir(const VelmString& name) {
  auto url = CFRef<CFURLRef>::Adopt(ChildURL(name, true));
  return LastError::Record(url ? CBaseCoreFile::CreateDirectory(url) : kVelmErrBadParameter);
}

bool VelmDir::rmdir(const VelmString& name) {
  auto url = CFRef<CFURLRef>::Adopt(ChildURL(name, true));
  return LastError::Record(url ? CBaseCoreFile::DeleteFolder(url) : kVelmErrBadParameter);
}

bool VelmDir::exists() const {
  LastError::status = kVelmNoErr;
  return CBaseCoreFile::PathExists(fURL);
}

void VelmDir::setExtensionFilters(const std::deque<VelmString>& filters) {
  fFilters = filters;
  LastError::status = kVelmNoErr;
}

std::deque<VelmString> VelmDir::entryList(int filters, int sortOrder) const {
  std::deque<VelmString> names;
  CFArrayRef found = nullptr;
  CBaseCoreFile::GetFolderContentsCopy(fURL, nullptr, sortOrder, &found);
  auto entries = CFRef<CFArrayRef>::Adopt(found);
  for (CFIndex i = 0, n = entries ? CFArrayGetCount(entries) : 0; i < n; ++i) {
    auto file = static_cast<const CBaseFile*>(CFArrayGetValueAtIndex(entries, i));
    VelmString name(file->GetName());
    auto dirURL = CFRef<CFURLRef>::Adopt(ChildURL(name, true));
    const bool isDir = CBaseCoreFile::IsDir(dirURL);
    bool keep = false;
    if (isDir) {
      keep = (filters & kVelmDirFilterDirs) != 0;
    } else if (filters & kVelmDirFilterFiles) {
      keep = fFilters.empty();
      for (const VelmString& ext : fFilters) keep = keep || name.endsWith(ext, false);
    }
    if (keep) names.push_back(name);
  }
  LastError::status = kVelmNoErr;
  return names;
}

bool VelmDir::rename(const VelmString& oldName, const VelmString& newName) {
  auto from = CFRef<CFURLRef>::Adopt(ChildURL(oldName, true));
  auto to = CFRef<CFURLRef>::Adopt(ChildURL(newName, true));
  return LastError::Record(CBaseCoreFile::MoveFile(from, to));
}

bool VelmDir::removePreset(const VelmString& name) {
  auto url = CFRef<CFURLRef>::Adopt(ChildURL(name, false));
  return LastError::Record(url ? CBaseCoreFile::DeleteFile(url) : kVelmErrBadParameter);
}

VelmString VelmDir::getPathString() const {
  LastError::status = kVelmNoErr;
  return fPath;
}
