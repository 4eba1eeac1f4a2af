/*
 * Locates the two hand-over property lists in a product's support folder and writes, reads and
 * deletes them. SupportFolderCopy resolves the product through BaseProductMgr. ServerDataURLCopy
 * appends the server file name, while CmdLineArgsURLCopy first switches to the folder seen outside
 * the sandbox when this process is sandboxed. Writers serialize with VelmUtilsCreateXMLData and
 * CBaseCoreFile::WriteFileContents; the command-line reader deletes its file only after the file
 * parses.
 */
#include "VelmUtilsIPC.h"

#include <CoreFoundation/CFRef.h>

#include "Base/BaseProduct.h"
#include "Base/BaseProductMgr.h"
#include "Base/CBaseCoreFile.h"
#include "LinuxSandboxFolders.h"
#include "VelmLog.h"
#include "VelmProcess.h"
#include "VelmUtilsPropertyList.h"
#include "VelmUtilsValues.h"

namespace {

const CFStringRef kServerDataFile = CFSTR("ServerData.plist");
const CFStringRef kCmdLineArgsFile = CFSTR("CmdLineArgs.plist");
const CFStringRef kMakerFolder = CFSTR("Velm");
constexpr VelmErrorStatus kNotAPropertyList = static_cast<VelmErrorStatus>(0xFFFFFFFF);

BaseProduct* ProductNamed(CFStringRef product) {
  // A null name answers null without asking the manager, which SupportFolderCopy reports as a bad
  // parameter.
  return product ? BaseProductMgr::GetSharedInstance()->GetProduct(product, nullptr) : nullptr;
}

// The product's user support folder, created when missing.
VelmErrorStatus SupportFolderCopy(CFStringRef name, CFURLRef* out) {
  BaseProduct* product = ProductNamed(name);
  if (product == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(product->GetSupportUrlCopy(true, kVelmProductSupportProduct, nullptr, true, out));
  return kVelmNoErr;
}

VelmErrorStatus ServerDataURLCopy(CFStringRef name, CFURLRef* out) {
  CFURLRef folder = nullptr;
  VELM_TRY(SupportFolderCopy(name, &folder));
  // Adopting the +1 folder reference releases it when held leaves scope, also when the append
  // below fails and the null result is reported as out of memory.
  auto held = CFRef<CFURLRef>::Adopt(folder);
  *out = CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, held, kServerDataFile, false);
  return *out ? kVelmNoErr : VELM_TRAIL(kVelmErrOutOfMemory);
}

// The product support folder as a process outside the sandbox sees it; created when missing.
// In a sandboxed process the support folder lies in the application-group container; the
// hand-over file stays where unsandboxed processes look for it.
VelmErrorStatus CmdLineArgsURLCopy(CFStringRef name, CFURLRef* out) {
  CFURLRef found = nullptr;
  VELM_TRY(SupportFolderCopy(name, &found));
  auto folder = CFRef<CFURLRef>::Adopt(found);
  // Unsandboxed processes keep the support folder as found; sandboxed ones rebuild it as <outside
  // support>/Velm/<product data folder>/.
  if (VelmProcessGetSandboxed()) {
    auto base = CFRef<CFURLRef>::Adopt(LinuxSandboxFolders::CreateUserAppSupportOutsideSandbox());
    if (!base) return VELM_TRAIL(kVelmErrOutOfMemory);
    auto maker = CFRef<CFURLRef>::Adopt(
        CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, base, kMakerFolder, true));
    // SupportFolderCopy has already found a product for name, so the lookup is repeated here only
    // to get its data folder name.
    folder = CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(
        kCFAllocatorDefault, maker, ProductNamed(name)->GetDataFolder(), true));
    if (!folder) return VELM_TRAIL(kVelmErrOutOfMemory);
    if (!CBaseCoreFile::PathExists(folder)) VELM_TRY(CBaseCoreFile::CreateDirectory(folder));
  }
  *out = CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder, kCmdLineArgsFile, false);
  return *out ? kVelmNoErr : VELM_TRAIL(kVelmErrOutOfMemory);
}

VelmErrorStatus WritePropertyList(CFPropertyListRef plist, CFURLRef url) {
  // A list that cannot be serialized is reported as a write failure.
  auto data = CFRef<CFDataRef>::Adopt(VelmUtilsCreateXMLData(kCFAllocatorDefault, plist));
  if (!data) return VELM_TRAIL(kVelmErrWriteFailed);
  VELM_TRY(CBaseCoreFile::WriteFileContents(data, url, true));
  return kVelmNoErr;
}

}  // namespace

VelmErrorStatus VelmUtilsWriteServerData(CFStringRef product, UInt32 port) {
  CFURLRef found = nullptr;
  VelmErrorStatus status = ServerDataURLCopy(product, &found);
  auto url = CFRef<CFURLRef>::Adopt(found);
  if (status == kVelmNoErr) {
    auto dict = CFRef<CFMutableDictionaryRef>::Adopt(VelmUtilsCFDictionaryCreateMutable2());
    // Only the low 16 bits are kept: port 70000 is recorded as 4464.
    VelmUtilsCFDictionarySetValueInt(dict, CFSTR("listen_port"), static_cast<int>(port & 0xFFFF));
    VelmUtilsCFDictionarySetValueInt(dict, CFSTR("pid"), static_cast<int>(VelmProcessGetPID()));
    status = WritePropertyList(dict.get(), url);
  }
  // Both a path failure and a write failure are logged here before being returned.
  if (status != kVelmNoErr) {
    VelmLogWithParams(1, nullptr, status, CFSTR("VelmUtilsWriteServerData failed"));
    return VELM_TRAIL(status);
  }
  return kVelmNoErr;
}

VelmErrorStatus VelmUtilsReadServerData(CFStringRef product, UInt16* port, UInt32* pid) {
  if (port == nullptr || pid == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *port = 0;
  *pid = 0;
  CFURLRef found = nullptr;
  VELM_TRY(ServerDataURLCopy(product, &found));
  auto url = CFRef<CFURLRef>::Adopt(found);
  CFStringRef versionCopy = nullptr;
  VELM_TRY(BaseProduct::ReadServerDataCopy(url, port, pid, &versionCopy));
  const auto version = CFRef<CFStringRef>::Adopt(versionCopy);  // not wanted here
  return kVelmNoErr;
}

VelmErrorStatus VelmUtilsDeleteServerData(CFStringRef product) {
  CFURLRef found = nullptr;
  VELM_TRY(ServerDataURLCopy(product, &found));
  auto url = CFRef<CFURLRef>::Adopt(found);
  // The delete's result is not checked, so an already missing file still answers 0.
  CBaseCoreFile::DeleteFile(url);
  return kVelmNoErr;
}

VelmErrorStatus VelmUtilsWriteCmdLineArgs(CFStringRef product, CFPropertyListRef plist) {
  // A null list is rejected before the product or its folders are looked up.
  if (plist == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  CFURLRef found = nullptr;
  VELM_TRY(CmdLineArgsURLCopy(product, &found));
  auto url = CFRef<CFURLRef>::Adopt(found);
  VELM_TRY(WritePropertyList(plist, url));
  return kVelmNoErr;
}

VelmErrorStatus VelmUtilsReadCmdLineArgs(CFStringRef product, CFPropertyListRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  CFURLRef found = nullptr;
  VELM_TRY(CmdLineArgsURLCopy(product, &found));
  auto url = CFRef<CFURLRef>::Adopt(found);
  CFDataRef bytes = nullptr;
  VELM_TRY(CBaseCoreFile::GetFileContentsCopy(url, &bytes));
  auto data = CFRef<CFDataRef>::Adopt(bytes);
  CFPropertyListRef plist = nullptr;
  // A success status with a null list is treated as unparsable too; in both cases the file is left
  // in place.
  if (VelmUtilsCreatePropertyListFromData(data, kCFPropertyListImmutable, &plist) != kVelmNoErr || plist == nullptr) {
    return VELM_TRAIL(kNotAPropertyList);
  }
  *out = plist;
  // The list is handed out before the delete, whose result is ignored: a file that cannot be
  // deleted is read again next time.
  CBaseCoreFile::DeleteFile(url);
  return kVelmNoErr;
}
