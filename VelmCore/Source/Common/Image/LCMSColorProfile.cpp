/*
 * Wraps a Little CMS profile handle together with its ICC and display names, an optional raw cube
 * and a standard-profile code. It also supplies the process-wide services around profiles: the
 * folders set by Initialize, a singleton for each standard-table row, the display profile, a
 * registry of named profiles, descriptor lists of installed and printer profiles, and ICC header
 * parsing. A profile can be loaded by standard code, by name (built-in sRGB, then the folders,
 * then printer profiles), from a descriptor or from ICC bytes. Each load that opens a profile goes
 * through ReplaceProfile, which closes the handle held before. Instance state is guarded by the
 * instance's recursive fMutex, while the singletons and the registry are guarded by ProfileMutex.
 */
#include "LCMSColorProfile.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "LinuxColorProfiles.h"
#include "Base/CBaseFile.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmUtilsStrings.h"
#include "VelmCore/VelmUtilsValues.h"

// Set by Initialize. GetVelmProfilePaths fails until both the factory and user folders are set,
// and the platform folder is used only when set.
CFRef<CFURLRef> LCMSColorProfile::sFactoryColorProfileFolder;
CFRef<CFURLRef> LCMSColorProfile::sUserColorProfileFolder;
CFRef<CFURLRef> LCMSColorProfile::sPlatformColorProfileFolder;
// Set by SetMonitorICCProfile and handed out by GetMonitorProfile and by CreateStandard for the
// display code.
CoreRef<LCMSColorProfile> LCMSColorProfile::sDisplayProfile;

namespace {

// Statuses specific to this module: folders not initialised or a standard code with no row, data
// that is too short or lacks a valid header, and an import whose file name matches a standard
// profile.
constexpr VelmErrorStatus kErrNotInitialized = 1001;
constexpr VelmErrorStatus kErrNoICCHeader = 1015;
constexpr VelmErrorStatus kErrStandardImport = 1056;

// Dictionary keys used by Load and GetInfoCopy: ICC bytes go under icc, or cube bytes go under raw
// together with their grid size.
const CFStringRef kICCKey = CFSTR("icc");
const CFStringRef kRawKey = CFSTR("raw");
const CFStringRef kGridSizeKey = CFSTR("grid_size");

// One row of the standard table; a row's index also picks its slot in gStandardSingletons.
struct StandardProfile {
  VelmColorProfileStandardProfile code;
  const CFStringRef* fileName;
  const CFStringRef* displayName;
};

// The standard profiles kept as process-wide singletons.
const StandardProfile kStandardProfiles[] = {
    {kVelmColorProfileStandardSRGB, &kVelmColorProfileNameSRGB, &kVelmColorProfileDisplayNameSRGB},
    {kVelmColorProfileStandardAdobeRGB1998, &kVelmColorProfileNameAdobeRGB1998,
     &kVelmColorProfileDisplayNameAdobeRGB1998},
    {kVelmColorProfileStandardProPhoto, &kVelmColorProfileNameProPhoto, &kVelmColorProfileDisplayNameProPhoto},
    {kVelmColorProfileStandardProPhoto22, &kVelmColorProfileNameProPhoto22,
     &kVelmColorProfileDisplayNameProPhoto22},
};
constexpr size_t kStandardCount = sizeof(kStandardProfiles) / sizeof(kStandardProfiles[0]);

// One slot per table row, null until CreateStandard publishes a profile into it with release
// ordering.
std::atomic<LCMSColorProfile*> gStandardSingletons[kStandardCount];

// Guards the creation of the singletons and the registered names.
std::recursive_mutex& ProfileMutex() {
  // Function-local statics are built on first use, so the mutex and the cache exist whenever any
  // caller reaches them.
  static std::recursive_mutex mutex;
  return mutex;
}

// Registered names and their profiles (one reference each).
std::vector<std::pair<CFRef<CFStringRef>, CoreRef<IImageColorProfile>>>& RegisteredProfiles() {
  static std::vector<std::pair<CFRef<CFStringRef>, CoreRef<IImageColorProfile>>> cache;
  return cache;
}

// Returns the index of code in kStandardProfiles, or -1 when the code has no row.
int StandardRow(VelmColorProfileStandardProfile code) {
  for (size_t i = 0; i < kStandardCount; ++i) {
    if (kStandardProfiles[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

// Gives false when either side is null, so a null name never matches anything.
bool EqualNoCase(CFStringRef a, CFStringRef b) {
  return a != nullptr && b != nullptr && CFStringCompare(a, b, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// The UTF-8 text of s; false when there is none.
bool UTF8(CFStringRef s, std::string& out) {
  // The UTF-8 buffer is copied into out and then released with std::free.
  char* bytes = s != nullptr ? VelmUtilsGetUTF8StringCopy(s) : nullptr;
  if (bytes == nullptr) return false;
  out.assign(bytes);
  std::free(bytes);
  return true;
}

// The file-system path of url; empty when it has none.
std::string PathOf(CFURLRef url) {
  char* bytes = url != nullptr ? VelmFileMgrGetFileSystemRepresentationUTF8Copy(url) : nullptr;
  if (bytes == nullptr) return {};
  std::string path(bytes);
  std::free(bytes);
  return path;
}

CFRef<CFStringRef> MakeString(const std::string& text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
}

// A file name that stays inside the folder it is joined to.
bool IsPlainFileName(const std::string& name) {
  // Rejects an empty name, ".", ".." and any name containing a slash, so joining folder and name
  // cannot leave the folder.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

uint32_t BigEndian32(const UInt8* bytes) {
  // Reads four header bytes as one big-endian word; for example, bytes 01 02 03 04 give
  // 0x01020304.
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}

cmsHPROFILE OpenFile(const std::string& path) {
  // An empty path gives null without calling Little CMS at all.
  return path.empty() ? nullptr : cmsOpenProfileFromFile(path.c_str(), "r");
}

// Little CMS's sRGB profile, described as "sRGB IEC61966-2.1", as a version 2.1 profile
// of device model "sRGB".
cmsHPROFILE CreateBuiltInSRGB() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (profile == nullptr) return nullptr;
  cmsSetProfileVersion(profile, 2.1);
  cmsSetHeaderModel(profile, 0x73524742);  // "sRGB"
  // The description is written only if the text object can be allocated; the profile is returned
  // either way.
  if (cmsMLU* description = cmsMLUalloc(nullptr, 1)) {
    cmsMLUsetASCII(description, "en", "US", "sRGB IEC61966-2.1");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
  }
  return profile;
}

// A new array that holds one reference to each core object in it.
CFRef<CFMutableArrayRef> NewCoreArray() {
  return CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(kCFAllocatorDefault, 0, VelmUtilsGetArrayCallbacks()));
}

bool HasProfileExtension(const std::string& name) {
  // Compares the text after the last dot without regard to case, so "a.ICM" passes while "icc"
  // with no dot fails.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "icc" || ext == "icm";
}

}  // namespace

LCMSColorProfile::LCMSColorProfile() = default;

// Closes the Little CMS handle and drops the name and cube references.
LCMSColorProfile::~LCMSColorProfile() {
  ReplaceProfile(nullptr);
  SetICCName(nullptr);
  SetData(nullptr);
}

// Takes ownership of opened, which may be null, and closes any handle held, so reloading a profile
// closes the previous handle.
void LCMSColorProfile::ReplaceProfile(cmsHPROFILE opened) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fProfile != nullptr) cmsCloseProfile(fProfile);
  fProfile = opened;
}

void LCMSColorProfile::SetDisplayName(CFStringRef name) { fDisplayName = CFRef<CFStringRef>(name); }

// Validity means only that a handle is held, so a profile loaded with raw cube bytes alone reads
// as invalid.
bool LCMSColorProfile::IsValid() { return fProfile != nullptr; }

cmsHPROFILE LCMSColorProfile::GetNativeProfileRef() { return fProfile; }

void LCMSColorProfile::SetICCName(CFStringRef name) { fICCName = CFRef<CFStringRef>(name); }

// Falls back to the display name when no ICC name has been set.
CFStringRef LCMSColorProfile::GetICCName() { return fICCName ? fICCName.get() : fDisplayName.get(); }

// The caller owns the returned copy; the result is null when there is no display name.
CFStringRef LCMSColorProfile::GetDisplayNameCopy() {
  return fDisplayName ? CFStringCreateCopy(kCFAllocatorDefault, fDisplayName) : nullptr;
}

CFDataRef LCMSColorProfile::GetData() { return fCubeData; }

void LCMSColorProfile::SetData(CFDataRef data) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fCubeData = CFRef<CFDataRef>(data);
}

int LCMSColorProfile::GetGridSize() { return fGridSize; }

void LCMSColorProfile::SetGridSize(int gridSize) { fGridSize = gridSize; }

// Saves in two passes: the first call, with a null buffer, asks Little CMS for the size, and the
// second writes into a CFData grown to that size. The caller owns the result, which is null on any
// failure.
CFDataRef LCMSColorProfile::CreateICCData() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (fProfile == nullptr) return nullptr;
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(fProfile, nullptr, &size) || size == 0) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return nullptr;
  }
  auto data = CFRef<CFMutableDataRef>::Adopt(CFDataCreateMutable(kCFAllocatorDefault, 0));
  if (!data) {
    VELM_TRAIL(kVelmErrOutOfMemory);
    return nullptr;
  }
  CFDataSetLength(data, static_cast<CFIndex>(size));
  // CFDataSetLength returns no status, so the length is read back to detect a failed allocation.
  if (CFDataGetLength(data) != static_cast<CFIndex>(size)) {
    VELM_TRAIL(kVelmErrOutOfMemory);
    return nullptr;
  }
  if (!cmsSaveProfileToMem(fProfile, CFDataGetMutableBytePtr(data), &size)) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return nullptr;
  }
  return data.release();
}

// The old handle and cube are dropped before the new bytes are parsed, so a failure leaves this
// profile invalid rather than still holding the previous profile.
VelmErrorStatus LCMSColorProfile::SetICCData(CFDataRef data) {
  if (data == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  ReplaceProfile(nullptr);
  fCubeData = nullptr;
  const CFIndex length = CFDataGetLength(data);
  if (length <= 0) return VELM_TRAIL(kVelmErrCannotOperate);
  cmsHPROFILE opened = cmsOpenProfileFromMem(CFDataGetBytePtr(data), static_cast<cmsUInt32Number>(length));
  if (opened == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  ReplaceProfile(opened);
  CFStringRef description = nullptr;
  VELM_TRY(GetDescriptionTagCopy(fProfile, description));
  // The display name changes only when the profile has a non-empty English description; fICCName
  // keeps its old value.
  if (description != nullptr) fDisplayName = CFRef<CFStringRef>::Adopt(description);
  return kVelmNoErr;
}

// A null dictionary counts as nothing to load. ICC bytes take precedence over raw bytes: the ICC
// path clears any cube, while the raw path leaves the handle alone and takes the grid size from
// the dictionary. Either way the status returned is success.
VelmErrorStatus LCMSColorProfile::Load(CFDictionaryRef info) {
  if (info == nullptr) return kVelmNoErr;
  if (auto icc = static_cast<CFDataRef>(CFDictionaryGetValue(info, kICCKey))) {
    if (CFGetTypeID(icc) == CFDataGetTypeID()) {
      auto copy = CFRef<CFDataRef>::Adopt(CFDataCreateCopy(kCFAllocatorDefault, icc));
      // A failure to copy or parse the bytes is traced but not returned.
      if (copy) VELM_TRAIL(SetICCData(copy));
      SetData(nullptr);
    }
  } else if (auto raw = static_cast<CFDataRef>(CFDictionaryGetValue(info, kRawKey))) {
    if (CFGetTypeID(raw) == CFDataGetTypeID()) {
      auto copy = CFRef<CFDataRef>::Adopt(CFDataCreateCopy(kCFAllocatorDefault, raw));
      SetData(copy);
      fGridSize = VelmUtilsCFDictionaryGetValueInt(info, kGridSizeKey);
    }
  }
  return kVelmNoErr;
}

// Writes the cube and its grid size when a cube is held, and the ICC bytes otherwise; a profile
// with neither gives an empty dictionary. The caller owns the result.
CFDictionaryRef LCMSColorProfile::GetInfoCopy() {
  CFMutableDictionaryRef info = VelmUtilsCFDictionaryCreateMutable2();
  if (info == nullptr) return nullptr;
  if (fCubeData) {
    CFDictionarySetValue(info, kRawKey, fCubeData.get());
    VelmUtilsCFDictionarySetValueInt(info, kGridSizeKey, fGridSize);
  } else if (auto icc = CFRef<CFDataRef>::Adopt(CreateICCData())) {
    CFDictionarySetValue(info, kICCKey, icc.get());
  }
  return info;
}

// sRGB is built in memory and needs no file. Other table rows are loaded by file name through
// LoadNamed and then named with the table's constants. A code with no row returns
// kErrNotInitialized without a trace.
VelmErrorStatus LCMSColorProfile::LoadStandard(VelmColorProfileStandardProfile code) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (code == kVelmColorProfileStandardSRGB) {
    ReplaceProfile(CreateBuiltInSRGB());
    SetDisplayName(kVelmColorProfileDisplayNameSRGB);
    SetICCName(kVelmColorProfileNameSRGB);
    fStandardCode = code;
    // The named path relies on LoadNamed to clear the cube instead.
    fCubeData = nullptr;
    return kVelmNoErr;
  }
  const int row = StandardRow(code);
  if (row < 0) return kErrNotInitialized;
  VELM_TRY(LoadNamed(*kStandardProfiles[row].fileName));
  SetDisplayName(*kStandardProfiles[row].displayName);
  SetICCName(*kStandardProfiles[row].fileName);
  fStandardCode = code;
  return kVelmNoErr;
}

// Lookup order: sRGB spellings go to the built-in profile. A plain file name is then tried in each
// folder in turn (factory, user, then platform if set), and the first file that opens wins. After
// that, printer profiles are matched by display name without regard to case.
VelmErrorStatus LCMSColorProfile::LoadNamed(CFStringRef name) {
  if (name == nullptr || CFStringGetLength(name) == 0) return VELM_TRAIL(kVelmErrBadParameter);
  if (IsSRGB(name) || EqualNoCase(name, kVelmColorProfileNameSRGB)) {
    VELM_TRY(LoadStandard(kVelmColorProfileStandardSRGB));
    return kVelmNoErr;
  }
  std::string utf8;
  if (!UTF8(name, utf8)) return VELM_TRAIL(kVelmErrCannotOperate);

  // A profile of the folders, by file name; names that would leave the folder are not
  // looked up there.
  cmsHPROFILE opened = nullptr;
  if (IsPlainFileName(utf8)) {
    std::vector<std::string> folders;
    // If the folders cannot be had (for example before Initialize), the lookup ends with that
    // status before printers are tried.
    VELM_TRY(GetProfilePathsCopy(folders));
    for (const std::string& folder : folders) {
      // Each folder path already ends in '/', so plain concatenation gives the file path.
      if ((opened = OpenFile(folder + utf8)) != nullptr) break;
    }
  }
  // Then a printer profile of the system, by display name.
  if (opened == nullptr) {
    CFArrayRef printers = nullptr;
    // The status is ignored; a null array simply skips the loop.
    GetPrinterProfilesCopy(printers);
    auto holder = CFRef<CFArrayRef>::Adopt(printers);
    for (CFIndex i = 0; printers != nullptr && i < CFArrayGetCount(printers) && opened == nullptr; ++i) {
      auto desc = static_cast<CImageColorProfileDesc*>(const_cast<void*>(CFArrayGetValueAtIndex(printers, i)));
      std::string path;
      if (EqualNoCase(desc->GetDisplayName(), name) && UTF8(desc->GetPath(), path)) opened = OpenFile(path);
    }
  }
  if (opened == nullptr) {
    VelmLog(CFSTR("Can't find color profile: %@."), name);
    return VELM_TRAIL(kVelmErrCannotOperate);
  }

  // The lock is taken only now, because the search above touches no instance state.
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  ReplaceProfile(opened);
  fCubeData = nullptr;
  // When an installed descriptor matches by file name, its own spelling of the names is used, not
  // the spelling passed in.
  if (CoreRef<CImageColorProfileDesc> desc = CoreRef<CImageColorProfileDesc>::Adopt(GetColorProfileDescWithNameCopy(name))) {
    SetICCName(desc->GetName());
    SetDisplayName(desc->GetDisplayName());
  } else {
    // Profiles no descriptor lists (other colour spaces, printers) keep the name they
    // were found under and their own description.
    SetICCName(name);
    CFStringRef description = nullptr;
    VELM_TRY(GetDescriptionTagCopy(fProfile, description));
    if (description != nullptr) fDisplayName = CFRef<CFStringRef>::Adopt(description);
  }
  return kVelmNoErr;
}

// Opens the descriptor's path and takes both names from the descriptor, not from the profile's own
// description.
VelmErrorStatus LCMSColorProfile::Load(CImageColorProfileDesc* desc) {
  if (desc == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (desc->GetPath() == nullptr) return VELM_TRAIL(kVelmErrCannotMakeValue);
  std::string path;
  if (!UTF8(desc->GetPath(), path)) return VELM_TRAIL(kVelmErrOutOfMemory);
  cmsHPROFILE opened = OpenFile(path);
  if (opened == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  ReplaceProfile(opened);
  SetICCName(desc->GetName());
  SetDisplayName(desc->GetDisplayName());
  fCubeData = nullptr;
  return kVelmNoErr;
}

// A standard profile is copied by reloading its code, and any other by round-tripping its ICC
// bytes. A profile with no bytes gives out null together with kVelmNoErr, and cube data is never
// copied.
VelmErrorStatus LCMSColorProfile::CreateCopy(IImageColorProfile*& out) {
  out = nullptr;
  auto copy = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  if (fStandardCode != kVelmColorProfileStandardNone) {
    VELM_TRY(copy->LoadStandard(fStandardCode));
  } else {
    auto icc = CFRef<CFDataRef>::Adopt(CreateICCData());
    if (!icc) return kVelmNoErr;
    VELM_TRY(copy->SetICCData(icc));
  }
  out = copy.release();
  return kVelmNoErr;
}

// ---------------------------------------------------------------------------------------
// Set-up, the display profile and the standard profiles.

VelmErrorStatus LCMSColorProfile::Initialize(__VelmProduct* product) {
  // Both support folders must be resolved first. They are assigned only after both calls succeed,
  // so on failure neither static changes.
  if (product == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  CFURLRef url = nullptr;
  VelmErrorStatus err = VelmProductGetSupportFileUrlCopy(product, false, kVelmProductSupportCommon, nullptr,
                                                         kVelmColorProfileSubFolder, true, &url);
  auto factory = CFRef<CFURLRef>::Adopt(url);
  if (err != kVelmNoErr) return VELM_TRAIL(err);
  url = nullptr;
  err = VelmProductGetSupportFileUrlCopy(product, true, kVelmProductSupportCommon, nullptr,
                                         kVelmColorProfileSubFolder, true, &url);
  auto user = CFRef<CFURLRef>::Adopt(url);
  if (err != kVelmNoErr) return VELM_TRAIL(err);
  sFactoryColorProfileFolder = std::move(factory);
  sUserColorProfileFolder = std::move(user);
  // The fast-float plug-in of Little CMS is not available here; the engine's own
  // optimised transforms serve.
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::SetMonitorICCProfile(CFDataRef icc) {
  if (icc == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  // The display profile is replaced before the bytes are parsed. Bad ICC data therefore leaves an
  // invalid profile installed, which CreateStandard then turns away through its IsValid check.
  sDisplayProfile = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  VELM_TRY(sDisplayProfile->SetICCData(icc));
  return kVelmNoErr;
}

// No reference is added; the pointer stays usable only while sDisplayProfile holds it.
LCMSColorProfile* LCMSColorProfile::GetMonitorProfile() { return sDisplayProfile.get(); }

// Returns a new reference for the caller, or null. Table codes share a singleton built under
// double-checked locking: the acquire load skips the mutex once a profile is published, and the
// second load under the lock stops two threads from both building it. Other codes build a fresh
// profile on every call.
IImageColorProfile* LCMSColorProfile::CreateStandard(VelmColorProfileStandardProfile code) {
  CoreRef<IImageColorProfile> result;
  const int row = StandardRow(code);
  if (row >= 0) {
    std::atomic<LCMSColorProfile*>& singleton = gStandardSingletons[row];
    LCMSColorProfile* profile = singleton.load(std::memory_order_acquire);
    if (profile == nullptr) {
      std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
      profile = singleton.load(std::memory_order_acquire);
      if (profile == nullptr) {
        auto made = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
        const VelmErrorStatus err = made->LoadStandard(code);
        // sRGB is published even when its load failed, and the IsValid check below then turns it
        // away. Other codes that fail are simply retried on the next call.
        if (err == kVelmNoErr || code == kVelmColorProfileStandardSRGB) {
          profile = made.release();
          singleton.store(profile, std::memory_order_release);
        }
      }
    }
    if (profile == nullptr) return nullptr;
    // Adds a reference for the caller; the singleton keeps its own.
    result = CoreRef<IImageColorProfile>(profile);
  } else if (code == kVelmColorProfileStandardDisplay) {
    if (!sDisplayProfile) return nullptr;
    result = CoreRef<IImageColorProfile>(sDisplayProfile.get());
  } else {
    auto made = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
    if (made->LoadStandard(code) != kVelmNoErr) return nullptr;
    result = CoreRef<IImageColorProfile>::Adopt(made.release());
  }
  if (!result->IsValid()) return nullptr;
  return result.release();
}

// Each pointer exchanged out of its slot is adopted by a temporary, which releases it at once. The
// next CreateStandard call builds a new profile.
void LCMSColorProfile::ResetStandardSingletons() {
  std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
  for (std::atomic<LCMSColorProfile*>& singleton : gStandardSingletons) {
    CoreRef<LCMSColorProfile>::Adopt(singleton.exchange(nullptr, std::memory_order_acq_rel));
  }
}

// Compares by pointer, so only the shared instances match; a copy from CreateCopy gives None.
VelmColorProfileStandardProfile LCMSColorProfile::SingletonCode(const IImageColorProfile* profile) {
  for (size_t i = 0; i < kStandardCount; ++i) {
    if (profile != nullptr && gStandardSingletons[i].load(std::memory_order_acquire) == profile) {
      return kStandardProfiles[i].code;
    }
  }
  return kVelmColorProfileStandardNone;
}

// ---------------------------------------------------------------------------------------
// Profile folders and descriptors.

VelmErrorStatus LCMSColorProfile::GetVelmProfilePaths(std::vector<CFRef<CFURLRef>>& out) {
  // Fails until Initialize has set both folders. Otherwise the factory folder and then the user
  // folder are appended to out without clearing it.
  if (!sFactoryColorProfileFolder || !sUserColorProfileFolder) {
    return VELM_TRAIL(kErrNotInitialized);
  }
  out.push_back(sFactoryColorProfileFolder);
  out.push_back(sUserColorProfileFolder);
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::GetProfilePaths(std::vector<CFRef<CFURLRef>>& out) {
  VELM_TRY(GetVelmProfilePaths(out));
  // The platform folder comes last and is added only when it has been set.
  if (sPlatformColorProfileFolder) out.push_back(sPlatformColorProfileFolder);
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::GetProfilePathsCopy(std::vector<std::string>& out) {
  std::vector<CFRef<CFURLRef>> folders;
  VELM_TRY(GetProfilePaths(folders));
  if (folders.empty()) return VELM_TRAIL(kVelmErrCannotOperate);
  for (const CFRef<CFURLRef>& folder : folders) {
    std::string path = PathOf(folder);
    if (path.empty()) return VELM_TRAIL(kVelmErrCannotMakeValue);
    // A trailing slash is added so LoadNamed can join folder and name directly; for example,
    // "/x/profiles" becomes "/x/profiles/".
    if (path.back() != '/') path += '/';
    out.push_back(std::move(path));
  }
  return kVelmNoErr;
}

// A descriptor is made only for an RGB profile whose path carries an ICC extension. Other files
// give out null with kVelmNoErr, so callers skip them.
VelmErrorStatus LCMSColorProfile::MakeDescFromPath(CFURLRef url, CImageColorProfileDesc*& out) {
  out = nullptr;
  if (url == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  auto fileName = CFRef<CFStringRef>::Adopt(CFURLCopyLastPathComponent(url));
  if (!fileName || CFStringGetLength(fileName) == 0) return VELM_TRAIL(kVelmErrCannotOperate);
  const std::string path = PathOf(url);
  // Looks for these four exact spellings anywhere in the path, not only at its end.
  if (path.find(".icc") == std::string::npos && path.find(".icm") == std::string::npos &&
      path.find(".ICC") == std::string::npos && path.find(".ICM") == std::string::npos) {
    return kVelmNoErr;
  }
  cmsHPROFILE profile = OpenFile(path);
  if (profile == nullptr) return kVelmNoErr;
  if (cmsGetColorSpace(profile) != cmsSigRgbData) {
    cmsCloseProfile(profile);
    return kVelmNoErr;
  }
  CFStringRef description = nullptr;
  const VelmErrorStatus err = GetDescriptionTagCopy(profile, description);
  const int32_t type = CImageColorProfileDesc::TypeFromDeviceClass(cmsGetDeviceClass(profile));
  // The description and the class are both read before the handle is closed, and the close comes
  // before the error check so it happens on every path.
  cmsCloseProfile(profile);
  if (err != kVelmNoErr) return VELM_TRAIL(err);
  auto displayName = CFRef<CFStringRef>::Adopt(description);

  auto* desc = new CImageColorProfileDesc();
  // When the profile has no description, the file name serves as the display name.
  desc->SetDisplayName(displayName ? displayName.get() : fileName.get());
  desc->SetName(fileName);
  desc->SetType(type);
  desc->SetPath(MakeString(path));
  out = desc;
  return kVelmNoErr;
}

CImageColorProfileDesc* LCMSColorProfile::MakeSRGBDesc() {
  auto* desc = new CImageColorProfileDesc();
  desc->SetName(kVelmColorProfileNameSRGB);
  desc->SetDisplayName(kVelmColorProfileDisplayNameSRGB);
  return desc;
}

// Lists the factory and user folders (not the platform one) in name order. out is set before any
// check, so the caller owns it even on failure.
VelmErrorStatus LCMSColorProfile::GetICCProfilesCopy(CFArrayRef& out) {
  CFRef<CFMutableArrayRef> descs = NewCoreArray();
  out = CFRef<CFMutableArrayRef>(descs).release();
  if (!descs) return VELM_TRAIL(kVelmErrOutOfMemory);
  std::vector<CFRef<CFURLRef>> folders;
  VELM_TRY(GetVelmProfilePaths(folders));
  for (const CFRef<CFURLRef>& folder : folders) {
    CFArrayRef entries = nullptr;
    const VelmErrorStatus listed = VelmFileMgrGetFolderContentsCopy(folder, nullptr, kVelmFileSortByName, &entries);
    auto holder = CFRef<CFArrayRef>::Adopt(entries);
    if (listed != kVelmNoErr || entries == nullptr) continue;  // a folder not made yet holds nothing
    for (CFIndex i = 0; i < CFArrayGetCount(entries); ++i) {
      auto* file = static_cast<CBaseFile*>(const_cast<void*>(CFArrayGetValueAtIndex(entries, i)));
      CImageColorProfileDesc* made = nullptr;
      const VelmErrorStatus err = VELM_TRAIL(MakeDescFromPath(file->GetLocation(), made));
      const auto desc = CoreRef<CImageColorProfileDesc>::Adopt(made);
      if (err != kVelmNoErr || !desc) continue;
      CFArrayAppendValue(descs, desc.get());
    }
  }
  // When the folders could be read but held no profile, a lone sRGB descriptor is listed.
  if (CFArrayGetCount(descs) == 0) {
    auto srgb = CoreRef<CImageColorProfileDesc>::Adopt(MakeSRGBDesc());
    CFArrayAppendValue(descs, srgb.get());
  }
  return kVelmNoErr;
}

// The system's printer profiles are the printer-class profiles of the XDG colour folders.
VelmErrorStatus LCMSColorProfile::GetPrinterProfilesCopy(CFArrayRef& out) {
  // out is set before any check and owned by the caller; a sandboxed process lists nothing.
  CFRef<CFMutableArrayRef> descs = NewCoreArray();
  out = CFRef<CFMutableArrayRef>(descs).release();
  if (!descs || VelmProcessGetSandboxed()) return kVelmNoErr;
  for (const std::string& folderPath : LinuxColorProfiles::DeviceProfileFolders()) {
    auto folder = CFRef<CFURLRef>::Adopt(VelmFileMgrCreateFileSystemRepresentation(MakeString(folderPath), true));
    CFArrayRef entries = nullptr;
    const VelmErrorStatus listed = VelmFileMgrGetFolderContentsCopy(folder, nullptr, kVelmFileSortByName, &entries);
    auto holder = CFRef<CFArrayRef>::Adopt(entries);
    if (listed != kVelmNoErr || entries == nullptr) continue;
    for (CFIndex i = 0; i < CFArrayGetCount(entries); ++i) {
      auto* file = static_cast<CBaseFile*>(const_cast<void*>(CFArrayGetValueAtIndex(entries, i)));
      const std::string path = PathOf(file->GetLocation());
      std::string name;
      if (!UTF8(file->GetName(), name) || !HasProfileExtension(name)) continue;
      cmsHPROFILE profile = OpenFile(path);
      if (profile == nullptr) continue;
      // Only output-class profiles count as printer profiles; the extension test before this
      // avoids opening unrelated files.
      const bool printer = cmsGetDeviceClass(profile) == cmsSigOutputClass;
      cmsCloseProfile(profile);
      if (!printer) continue;
      auto desc = CoreRef<CImageColorProfileDesc>::Adopt(new CImageColorProfileDesc());
      const CFRef<CFStringRef> pathString = MakeString(path);
      desc->SetDisplayName(file->GetName());
      // The full path serves as both name and path. The display name starts as the file name and
      // is replaced by the profile's description when it has one.
      desc->SetName(pathString);
      desc->SetPath(pathString);
      desc->SetType(CImageColorProfileDesc::kTypePrinter);
      // A failure here is traced, and the descriptor is still listed.
      VELM_TRAIL(UpdateDisplayNameFromDesc(desc.get()));
      CFArrayAppendValue(descs, desc.get());
    }
  }
  return kVelmNoErr;
}

// Reopens the file through a temporary profile just to read its description. An empty description
// leaves the display name as it was.
VelmErrorStatus LCMSColorProfile::UpdateDisplayNameFromDesc(CImageColorProfileDesc* desc) {
  auto profile = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  VELM_TRY(profile->Load(desc));
  CFStringRef description = nullptr;
  VELM_TRY(GetDescriptionTagCopy(profile->fProfile, description));
  auto holder = CFRef<CFStringRef>::Adopt(description);
  if (holder && CFStringGetLength(holder) > 0) desc->SetDisplayName(holder);
  return kVelmNoErr;
}

// Matches by file name against installed descriptors only, not printers, and returns a new
// reference or null.
CImageColorProfileDesc* LCMSColorProfile::GetColorProfileDescWithNameCopy(CFStringRef name) {
  CFArrayRef descs = nullptr;
  GetICCProfilesCopy(descs);
  auto holder = CFRef<CFArrayRef>::Adopt(descs);
  for (CFIndex i = 0; descs != nullptr && i < CFArrayGetCount(descs); ++i) {
    auto desc = static_cast<CImageColorProfileDesc*>(const_cast<void*>(CFArrayGetValueAtIndex(descs, i)));
    if (EqualNoCase(desc->GetName(), name)) return CoreRef<CImageColorProfileDesc>(desc).release();
  }
  return nullptr;
}

// An sRGB spelling returns a fresh sRGB descriptor without listing folders. If installed profiles
// cannot be listed, the result is null and printers are not searched.
CImageColorProfileDesc* LCMSColorProfile::GetColorProfileDescWithDisplayNameCopy(CFStringRef displayName) {
  if (IsSRGB(displayName)) return MakeSRGBDesc();
  CFArrayRef copied = nullptr;
  const VelmErrorStatus err = VELM_TRAIL(GetICCProfilesCopy(copied));
  auto installed = CFRef<CFArrayRef>::Adopt(copied);
  if (err != kVelmNoErr) return nullptr;
  CFArrayRef printers = nullptr;
  GetPrinterProfilesCopy(printers);
  // Installed profiles are searched before printers, so an installed profile wins a display-name
  // clash.
  const CFRef<CFArrayRef> lists[] = {std::move(installed), CFRef<CFArrayRef>::Adopt(printers)};
  for (const CFRef<CFArrayRef>& list : lists) {
    for (CFIndex i = 0; list && i < CFArrayGetCount(list); ++i) {
      auto desc = static_cast<CImageColorProfileDesc*>(const_cast<void*>(CFArrayGetValueAtIndex(list, i)));
      if (EqualNoCase(desc->GetDisplayName(), displayName)) return CoreRef<CImageColorProfileDesc>(desc).release();
    }
  }
  return nullptr;
}

// valid becomes true only for a file that opens as an RGB profile; a file that cannot be read is
// not an error, just invalid.
VelmErrorStatus LCMSColorProfile::IsUserColorProfileValid(CFURLRef url, bool& valid) {
  valid = false;
  if (url == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (cmsHPROFILE profile = OpenFile(PathOf(url))) {
    valid = cmsGetColorSpace(profile) == cmsSigRgbData;
    cmsCloseProfile(profile);
  }
  return kVelmNoErr;
}

// Copies url into the user or factory folder under its own file name, making the folder if needed.
// The names of the standard profiles listed below are refused without regard to case.
VelmErrorStatus LCMSColorProfile::ImportColorProfile(CFURLRef url, bool toUserFolder, CFURLRef& out) {
  out = nullptr;
  if (url == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (!VelmFileMgrPathExists(url)) return VELM_TRAIL(kVelmErrCannotOperate);
  auto fileName = CFRef<CFStringRef>::Adopt(CFURLCopyLastPathComponent(url));
  std::string name;
  if (!fileName || !UTF8(fileName, name) || !IsPlainFileName(name)) return VELM_TRAIL(kVelmErrCannotOperate);
  for (CFStringRef standard : {kVelmColorProfileNameSRGB, kVelmColorProfileNameAdobeRGB1998, kVelmColorProfileNameProPhoto}) {
    if (EqualNoCase(fileName, standard)) return kErrStandardImport;
  }
  // Before Initialize both folders are null, so the import fails here.
  CFURLRef folder = toUserFolder ? sUserColorProfileFolder : sFactoryColorProfileFolder;
  if (folder == nullptr) return VELM_TRAIL(kVelmErrCannotMakeValue);
  if (!VelmFileMgrPathExists(folder)) VELM_TRY(VelmFileMgrCreateDirectory(folder));
  auto destination =
      CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder, fileName, false));
  if (!destination) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(VelmFileMgrCopyFile(url, destination));
  out = destination.release();
  return kVelmNoErr;
}

// ---------------------------------------------------------------------------------------
// Registered names.

VelmErrorStatus LCMSColorProfile::RegisterProfile(CFStringRef name, IImageColorProfile* profile) {
  if (name == nullptr || profile == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  // The key is a copy with NUL characters trimmed from both ends, so a name passed with a trailing
  // NUL registers under the same key as one without.
  CFMutableStringRef mutableKey = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, name);
  if (mutableKey == nullptr) return VELM_TRAIL(kVelmErrOutOfMemory);
  auto key = CFRef<CFStringRef>::Adopt(mutableKey);
  const UniChar nul = 0;
  auto nulString = CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(kCFAllocatorDefault, &nul, 1));
  if (nulString) CFStringTrim(mutableKey, nulString);

  std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
  auto& cache = RegisteredProfiles();
  // Any entry with the same name, ignoring case, is removed first, so each name maps to one
  // profile and the latest registration wins.
  cache.erase(std::remove_if(cache.begin(), cache.end(), [&](const auto& entry) { return EqualNoCase(entry.first, key); }),
              cache.end());
  cache.emplace_back(key, CoreRef<IImageColorProfile>(profile));
  return kVelmNoErr;
}

// Registered names are checked first and returned with an added reference. The lock is released
// before falling back to LoadNamed.
IImageColorProfile* LCMSColorProfile::CreateDeviceNamed(CFStringRef name) {
  {
    std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
    for (const auto& entry : RegisteredProfiles()) {
      if (EqualNoCase(entry.first, name)) return CoreRef<IImageColorProfile>(entry.second).release();
    }
  }
  // If loading by name fails, the new profile is released here and null is returned.
  auto profile = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  if (profile->LoadNamed(name) != kVelmNoErr) return nullptr;
  return profile.release();
}

// ---------------------------------------------------------------------------------------
// Names, descriptions and ICC headers.

VelmErrorStatus LCMSColorProfile::GetDescriptionTagCopy(cmsHPROFILE profile, CFStringRef& out) {
  // Reads the English (US) description as ASCII into a 1024-byte buffer, so longer text is cut.
  // The length is bounded by the bytes written, the buffer size and the first NUL. A missing or
  // empty tag gives out null with success, and the caller owns out.
  out = nullptr;
  if (profile == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  auto* text = static_cast<const cmsMLU*>(cmsReadTag(profile, cmsSigProfileDescriptionTag));
  if (text == nullptr) return kVelmNoErr;
  char buffer[1024] = {};
  const cmsUInt32Number written = cmsMLUgetASCII(text, "en", "US", buffer, sizeof(buffer));
  const size_t length = strnlen(buffer, std::min<size_t>(written, sizeof(buffer)));
  if (length == 0) return kVelmNoErr;
  out = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(buffer),
                                static_cast<CFIndex>(length), kCFStringEncodingASCII, false);
  if (out == nullptr) return VELM_TRAIL(kVelmErrOutOfMemory);
  return kVelmNoErr;
}

// Three spellings are accepted without regard to case; a null name gives false.
bool LCMSColorProfile::IsSRGB(CFStringRef name) {
  return EqualNoCase(name, kVelmColorProfileDisplayNameSRGB) || EqualNoCase(name, CFSTR("sRGB built-in")) ||
         EqualNoCase(name, CFSTR("sRGB"));
}

// sRGB spellings are tried first, then each table row by file name or display name. Any other
// non-null name gives Other.
VelmColorProfileStandardProfile LCMSColorProfile::GetStandardFromName(CFStringRef name) {
  if (name == nullptr) return kVelmColorProfileStandardNone;
  if (IsSRGB(name)) return kVelmColorProfileStandardSRGB;
  for (const StandardProfile& row : kStandardProfiles) {
    if (EqualNoCase(name, *row.fileName) || EqualNoCase(name, *row.displayName)) return row.code;
  }
  return kVelmColorProfileStandardOther;
}

// Needs at least 128 bytes. Class, colour space and model are read as big-endian words at offsets
// 12, 16 and 52, and all three outputs stay zero on any failure.
VelmErrorStatus LCMSColorProfile::ParseICCHeader(CFDataRef data, uint32_t& deviceClass, uint32_t& colorSpace,
                                                 uint32_t& deviceModel) {
  deviceClass = colorSpace = deviceModel = 0;
  if (data == nullptr) return kVelmErrBadParameter;
  if (CFDataGetLength(data) < 128) return kErrNoICCHeader;
  const UInt8* header = CFDataGetBytePtr(data);
  // The bytes at offsets 8 and 9 and the "acsp" signature at offset 36 must all match, or the data
  // counts as having no header.
  if (header[8] != 2 || header[9] != 0x10 || std::memcmp(header + 36, "acsp", 4) != 0) return kErrNoICCHeader;
  deviceClass = BigEndian32(header + 12);
  colorSpace = BigEndian32(header + 16);
  deviceModel = BigEndian32(header + 52);
  return kVelmNoErr;
}

// Only RGB and CMYK map to a value; anything else sets Unknown and returns false.
bool LCMSColorProfile::ConvertICCColorSpaceToEnum(uint32_t colorSpace, VelmColorSpaceType& out) {
  switch (colorSpace) {
    case cmsSigRgbData: out = kVelmColorSpaceRGB; return true;
    case cmsSigCmykData: out = kVelmColorSpaceCMYK; return true;
    default: out = kVelmColorSpaceUnknown; return false;
  }
}

// Only these two models are recognised; anything else sets None and returns false.
bool LCMSColorProfile::ConvertICCDeviceModelToEnum(uint32_t deviceModel, VelmColorProfileStandardProfile& out) {
  switch (deviceModel) {
    case 0x524F4D4D: out = kVelmColorProfileStandardProPhoto; return true;  // "ROMM"
    case 0x73524742: out = kVelmColorProfileStandardSRGB; return true;      // "sRGB"
    default: out = kVelmColorProfileStandardNone; return false;
  }
}

// Every intent other than perceptual maps to relative colorimetric.
cmsUInt32Number LCMSColorProfile::intentToLCMSIntent(VelmColorProfileRenderIntent intent) {
  return intent == kVelmColorProfileRenderIntentPerceptual ? INTENT_PERCEPTUAL : INTENT_RELATIVE_COLORIMETRIC;
}
