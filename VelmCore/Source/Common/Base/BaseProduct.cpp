/*
 * Works out where a product lives on disk and how its processes find each other. A product is
 * loaded from a _ProductDef row, and its derived names (display, executable, preference and
 * helper-service names) are built once, on first need, from name and version. A per-type table
 * picks each support folder: a base (the product folder, the versioned content folder or the maker
 * folder) and a relative path, with German names where the locale asks. The product support folder
 * and the launch URL are cached under fCacheMutex. IPC ports come from a server-data property list
 * or, when sandboxed or asked, from a DNS-SD lookup.
 */
#include "BaseProduct.h"

#include <array>
#include <cstdlib>
#include <string>

#include <CoreFoundation/CFRef.h>

#include "BaseNetService.h"
#include "CBaseCoreFile.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmLocale.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmProductConstants.h"
#include "VelmCore/VelmUtilsPropertyList.h"
#include "VelmCore/VelmUtilsValues.h"

namespace {

const CFStringRef kMakerFolder = CFSTR("Velm");
const CFStringRef kSuiteVersion = CFSTR("18");
const CFStringRef kServerDataFile = CFSTR("ServerData.plist");
const CFStringRef kHelperServerDataFile = CFSTR("HelperServerData.plist");
const CFStringRef kServiceType = CFSTR("_kesto._tcp.");
const CFStringRef kServiceDomain = CFSTR("local");
const CFStringRef kListenPortKey = CFSTR("listen_port");
const CFStringRef kPidKey = CFSTR("pid");
const CFStringRef kVersionKey = CFSTR("version");

// ---- The support types ----

enum class Base { kProduct, kContent, kMaker };
enum class Folder { kNone, kBase, kNamed, kCommon };   // no folder, the base, a named folder, "Common <version>"
enum class German { kNever, kAllUsers, kAlways };      // when the German folder name applies
enum class Sub { kIgnored, kAppend, kSmall, kLarge, kAlone };  // what a sub-path S does

// One support type's recipe: which base, which relative folder, and how a caller's sub-path
// extends it. nameDE replaces name only where german allows.
struct SupportTypeRow {
  Base base;
  Folder folder;
  CFStringRef name;
  CFStringRef nameDE;
  German german;
  Sub sub;
};

// The table has one row for each type from 0 to this one, so this must stay the highest support
// type.
constexpr VelmProductSupportType kLastSupportType = kVelmProductSupportSkiesLarge;

const SupportTypeRow& SupportTypeFor(VelmProductSupportType type) {
  // Built once, on first use, by a function-local static, which C++ initialises once even when
  // threads race; after that it is only read.
  static const std::array<SupportTypeRow, kLastSupportType + 1> table = [] {
    const SupportTypeRow none{Base::kProduct, Folder::kNone, nullptr, nullptr, German::kNever, Sub::kIgnored};
    auto named = [](Base base, CFStringRef name, Sub sub) {
      return SupportTypeRow{base, Folder::kNamed, name, nullptr, German::kNever, sub};
    };
    std::array<SupportTypeRow, kLastSupportType + 1> rows{};
    // Rows 17 and 19 are never set below and keep this empty row, like row 0.
    rows.fill(none);
    // Type 1 is the product support folder itself; type 2 is the versioned content folder itself.
    rows[1] = {Base::kProduct, Folder::kBase, nullptr, nullptr, German::kNever, Sub::kIgnored};
    rows[2] = {Base::kContent, Folder::kBase, nullptr, nullptr, German::kNever, Sub::kIgnored};
    // Presets use the German name only for the global folder, never for the user's.
    rows[3] = {Base::kProduct, Folder::kNamed, kVelmProductPresets, kVelmProductPresetsDE, German::kAllUsers,
               Sub::kAppend};
    rows[4] = named(Base::kProduct, kVelmProductFilmGrains, Sub::kIgnored);
    // Borders, textures, sun flares and skies come in small and large pairs; CreateSizeSubPath
    // lays out the difference.
    rows[5] = named(Base::kContent, kVelmProductBorders, Sub::kSmall);
    rows[6] = named(Base::kContent, kVelmProductBorders, Sub::kLarge);
    rows[7] = named(Base::kContent, kVelmProductTextures, Sub::kSmall);
    rows[8] = named(Base::kContent, kVelmProductTextures, Sub::kLarge);
    rows[9] = named(Base::kContent, kVelmProductBackgrounds, Sub::kAppend);
    rows[10] = {Base::kProduct, Folder::kNamed, kVelmProductFactoryPresets, kVelmProductFactoryPresetsDE,
                German::kAlways, Sub::kAppend};
    rows[11] = named(Base::kProduct, kVelmProductTonerPresets, Sub::kIgnored);
    rows[12] = named(Base::kProduct, kVelmProductTutorial, Sub::kIgnored);
    rows[13] = named(Base::kProduct, kVelmProductDuotonePresets, Sub::kIgnored);
    rows[14] = named(Base::kProduct, kVelmProductPhotoFilterPresets, Sub::kIgnored);
    rows[15] = {Base::kProduct, Folder::kNamed, kVelmProductFavorites, kVelmProductFavoritesDE, German::kAlways,
                Sub::kAlone};
    rows[16] = named(Base::kProduct, kVelmProductLensPresets, Sub::kIgnored);
    // Type 18 is "Common <version>" directly inside the maker folder.
    rows[18] = {Base::kMaker, Folder::kCommon, nullptr, nullptr, German::kNever, Sub::kIgnored};
    rows[20] = named(Base::kContent, kVelmProductColorTables, Sub::kAppend);
    rows[21] = named(Base::kContent, kVelmProductCustomBrushes, Sub::kAppend);
    rows[22] = named(Base::kContent, kVelmProductWatermarks, Sub::kAppend);
    rows[23] = named(Base::kContent, kVelmProductSunFlare, Sub::kSmall);
    rows[24] = named(Base::kContent, kVelmProductSunFlare, Sub::kLarge);
    rows[25] = named(Base::kContent, kVelmProductSky, Sub::kSmall);
    rows[26] = named(Base::kContent, kVelmProductSky, Sub::kLarge);
    return rows;
  }();
  // Type 0 and every type above the table behave as 17: no folder.
  return (type >= 1 && type <= kLastSupportType) ? table[static_cast<size_t>(type)] : table[0];
}

// ---- Small helpers ----

CFRef<CFStringRef> Format(CFStringRef format, CFStringRef a, CFStringRef b) {
  // Adopts the created string. The extra arguments fill the %@ slots in order, and callers pass
  // nullptr where the format uses fewer.
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, format, a, b));
}

CFRef<CFStringRef> Format(CFStringRef format, CFStringRef a, CFStringRef b, CFStringRef c) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, format, a, b, c));
}

CFRef<CFStringRef> Replacing(CFStringRef text, CFStringRef target, CFStringRef replacement) {
  // If the copy fails, null is adopted and the caller sees a null result.
  CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, text);
  if (copy != nullptr) {
    // Replaces every occurrence across the whole string: "Alpha Pro 18" with spaces removed gives
    // "AlphaPro18".
    CFStringFindAndReplace(copy, target, replacement, CFRangeMake(0, CFStringGetLength(copy)), 0);
  }
  return CFRef<CFStringRef>::Adopt(copy);
}

bool IsDotDot(CFStringRef piece) { return CFStringCompare(piece, CFSTR(".."), 0) == kCFCompareEqualTo; }

// A sub-path may hold several components, but none that climbs out of its folder.
bool IsSafeSubPath(CFStringRef subPath) {
  // No sub-path at all is allowed. Of the pieces, only ".." is refused, so "Set/Sub" passes and
  // "Set/../x" does not.
  if (subPath == nullptr) return true;
  auto pieces = CFRef<CFArrayRef>::Adopt(
      CFStringCreateArrayBySeparatingStrings(kCFAllocatorDefault, subPath, CFSTR("/")));
  // If the split fails, the sub-path is refused rather than passed unchecked.
  if (!pieces) return false;
  for (CFIndex i = 0, n = CFArrayGetCount(pieces); i < n; ++i) {
    if (IsDotDot(static_cast<CFStringRef>(CFArrayGetValueAtIndex(pieces, i)))) return false;
  }
  return true;
}

// One plain file name: not empty, no separator, not "." or "..".
bool IsPlainName(CFStringRef name) {
  if (name == nullptr || CFStringGetLength(name) == 0) return false;
  if (CFStringFind(name, CFSTR("/"), 0).location != kCFNotFound) return false;
  return CFStringCompare(name, CFSTR("."), 0) != kCFCompareEqualTo && !IsDotDot(name);
}

// The last argument marks the new URL as a file (false) or a directory (true).
CFRef<CFURLRef> AppendFile(CFURLRef folder, CFStringRef name) {
  return CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder, name, false));
}

CFRef<CFURLRef> AppendFolder(CFURLRef folder, CFStringRef name) {
  return CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder, name, true));
}

// The integer under key of a dictionary; 0 when missing, or when root is no dictionary.
SInt32 IntValue(CFPropertyListRef root, CFStringRef key) {
  if (root == nullptr || CFGetTypeID(root) != CFDictionaryGetTypeID()) return 0;
  return VelmUtilsCFDictionaryGetValueInt(static_cast<CFDictionaryRef>(root), key);
}

}  // namespace

// ---- Record ----

BaseProduct::BaseProduct() { Init(); }

BaseProduct::~BaseProduct() = default;

// fAppendVersion starts true, so names carry the version unless Load turns it off.
void BaseProduct::Init() {
  fVersions = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(kCFAllocatorDefault, 0, &CBaseCore::sArrayCallbacks));
  fAppendVersion = true;
}

// Load must come before the first derived-name call: MakeNamesOnce runs once only, and without a
// name and version it sets nothing. Each call appends another version record, but GetVersion reads
// only the first.
void BaseProduct::Load(const _ProductDef& row) {
  SetName(row.name);
  fProductID = row.productID;
  SetPresetExt(row.presetExtension);
  SetVCBPluginID(row.vcbPluginID);
  fBorders = row.borders;
  fTextures = row.textures;
  fColorTables = row.colorTables;
  fCustomBrushes = row.customBrushes;
  fSunFlares = row.sunFlares;
  fSkies = row.skies;
  fWatermarks = row.watermarks;
  fFilmGrains = row.filmGrains;
  fBackgrounds = row.backgrounds;
  fLargeAndSmallSubFolders = row.largeAndSmallSubFolders;
  fStoredFlag1 = row.storedFlag1;
  fStoredFlag2 = row.storedFlag2;
  fAppendVersion = row.appendVersion;

  auto version = CoreRef<BaseProductVersion>::Adopt(new BaseProductVersion());
  // A row without a version takes the core's own version number.
  version->SetVersion(row.version ? row.version : kVelmProductVersionNumber);
  version->SetSuiteVersion(kSuiteVersion);
  CFArrayAppendValue(fVersions.get(), version.get());
}

void BaseProduct::SetName(CFStringRef name) { fName = CFRef<CFStringRef>(name); }
void BaseProduct::SetPresetExt(CFStringRef ext) { fPresetExt = CFRef<CFStringRef>(ext); }
void BaseProduct::SetVCBPluginID(CFStringRef pluginID) { fVCBPluginID = CFRef<CFStringRef>(pluginID); }
void BaseProduct::SetBundleID(CFStringRef bundleID) { fBundleID = CFRef<CFStringRef>(bundleID); }

void BaseProduct::SetExecName(CFStringRef execName) {
  // call_once runs first so that a later first use of a derived getter cannot overwrite the value
  // set here.
  std::call_once(fNamesOnce, [this] { MakeNamesOnce(); });
  fExecName = CFRef<CFStringRef>(execName);
}

void BaseProduct::SetDataFolder(CFStringRef dataFolder) {
  std::call_once(fNamesOnce, [this] { MakeNamesOnce(); });
  fDataFolder = CFRef<CFStringRef>(dataFolder);
}

void BaseProduct::SetDisplayName(CFStringRef displayName) {
  std::call_once(fNamesOnce, [this] { MakeNamesOnce(); });
  fDisplayName = CFRef<CFStringRef>(displayName);
}

CFStringRef BaseProduct::GetVersion() const {
  if (CFArrayGetCount(fVersions.get()) == 0) return nullptr;
  // Borrowed from the first version record; null when nothing was loaded.
  return static_cast<const BaseProductVersion*>(CFArrayGetValueAtIndex(fVersions.get(), 0))->GetVersion();
}

CFStringRef BaseProduct::GetSuiteVersion() const {
  if (CFArrayGetCount(fVersions.get()) == 0) return nullptr;
  return static_cast<const BaseProductVersion*>(CFArrayGetValueAtIndex(fVersions.get(), 0))->GetSuiteVersion();
}

// The leading number times 100, truncated toward zero: "18.5" gives 1850 and "abc" gives 0.
SInt32 BaseProduct::GetVersionBCD() const {
  CFStringRef version = GetVersion();
  if (version == nullptr) return 0;
  char text[64] = {};
  // A version that does not fit the 64-byte buffer fails the conversion and gives 0.
  if (!CFStringGetCString(version, text, sizeof text, kCFStringEncodingUTF8)) return 0;
  // The leading decimal number of the text; 0 when there is none.
  const double value = std::strtod(text, nullptr);
  const double scaled = value * 100.0;
  // Out-of-range values, and NaN, fail this test and give 0 instead of an undefined conversion.
  if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
  return static_cast<SInt32>(scaled);
}

// With name "Alpha", version "18" and the version appended, this gives exec folder and display
// name "Alpha 18", exec name "Alpha 18.<exec ext>", pref name "Alpha18", pref folder
// "Velm<separator>Alpha 18" and helper display name "Alpha 18 Helper".
void BaseProduct::MakeNamesOnce() {
  CFStringRef name = fName.get();
  CFStringRef version = GetVersion();
  if (name == nullptr || version == nullptr) return;
  const CFStringRef app = GetExecExt();
  fExecFolder = Format(CFSTR("%@ %@"), name, version);
  if (fAppendVersion) {
    fDisplayName = Format(CFSTR("%@ %@"), name, version);
    fExecName = Format(CFSTR("%@ %@.%@"), name, version, app);
  } else {
    fDisplayName = CFRef<CFStringRef>(name);
    fExecName = Format(CFSTR("%@.%@"), name, app);
  }
  // The data folder and preference names follow the display name, so they carry the version only
  // when it is appended; the exec folder always does.
  fDataFolder = fDisplayName;
  fPrefName = Replacing(fDisplayName, CFSTR(" "), CFSTR(""));
  fPrefFolder = Format(CFSTR("Velm%@%@"), VelmFileMgrGetPathSeparator(), fDataFolder.get());
  auto underscored = Replacing(fDisplayName, CFSTR(" "), CFSTR("_"));
  // The display name, with underscores for spaces, goes into the helper-service identifier.
  fHelperServiceName = Format(CFSTR("com.zaduzorozorez.%@.helper"), underscored.get(), nullptr);
  fHelperServiceDisplayName = Format(CFSTR("%@ Helper"), fDisplayName.get(), nullptr);
}

// Each getter builds the names on its first call. call_once makes concurrent first calls wait for
// a single run of MakeNamesOnce. The results are borrowed.
#define VELM_DERIVED_NAME(getter, field)                  \
  CFStringRef BaseProduct::getter() {                     \
    std::call_once(fNamesOnce, [this] { MakeNamesOnce(); }); \
    return field.get();                                   \
  }

VELM_DERIVED_NAME(GetExecFolder, fExecFolder)
VELM_DERIVED_NAME(GetExecName, fExecName)
VELM_DERIVED_NAME(GetDataFolder, fDataFolder)
VELM_DERIVED_NAME(GetDisplayName, fDisplayName)
VELM_DERIVED_NAME(GetPrefName, fPrefName)
VELM_DERIVED_NAME(GetPrefFolder, fPrefFolder)
VELM_DERIVED_NAME(GetHelperServiceName, fHelperServiceName)
VELM_DERIVED_NAME(GetHelperServiceDisplayName, fHelperServiceDisplayName)

#undef VELM_DERIVED_NAME

// ---- Folders ----

bool BaseProduct::LanguageIsGerman() const {
  CFStringRef code = VelmLocaleGetDefaultLanguageCode();
  // A null default language counts as not German.
  return code != nullptr && CFStringCompare(code, kVelmLocaleLanguageCodeDE, 0) == kCFCompareEqualTo;
}

// The maker folder. In a sandbox, both the user and the global folder sit in the user's
// application-support folder under Velm/<user or global name>. Otherwise the user folder is
// application support and the global one factory content, each with Velm. The second argument is
// not read.
VelmErrorStatus BaseProduct::GetKestoUrlCopy(bool user, bool, CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  CFRef<CFURLRef> folder;
  CFURLRef found = nullptr;
  if (VelmProcessGetSandboxed()) {
    auto partial = Format(CFSTR("%@%@%@"), kMakerFolder, VelmFileMgrGetPathSeparator(),
                          user ? kVelmProductUser : kVelmProductGlobal);
    VELM_TRY(CBaseCoreFile::GetFolderPathCopy(nullptr, kVelmFolderTypeUserAppSupport, partial, &found));
  } else {
    VELM_TRY(CBaseCoreFile::GetFolderPathCopy(
        nullptr, user ? kVelmFolderTypeUserAppSupport : kVelmFolderTypeFactoryContent, kMakerFolder, &found));
  }
  folder = CFRef<CFURLRef>::Adopt(found);
  if (!folder) return VELM_TRAIL(kVelmErrCannotOperate);
  // The maker folder is always created when missing, whatever the caller asked for.
  if (!CBaseCoreFile::PathExists(folder)) VELM_TRY(CBaseCoreFile::CreateDirectory(folder));
  *out = folder.release();
  return kVelmNoErr;
}

// The URL handed back is borrowed from the cache; callers must not release it.
VelmErrorStatus BaseProduct::GetSupportURLInternal(bool user, bool create, CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  {
    std::unique_lock<std::mutex> lock(fCacheMutex);
    CFRef<CFURLRef>& cached = user ? fUserSupportFolder : fGlobalSupportFolder;
    if (cached) {
      // Cached by a call that did not create it, or removed since: create it now.
      CFURLRef folder = cached.get();
      // The lock is released before touching the file system, so directory creation does not hold
      // up other callers.
      lock.unlock();
      if (create && !CBaseCoreFile::PathExists(folder)) VELM_TRY(CBaseCoreFile::CreateDirectory(folder));
      *out = folder;
      return kVelmNoErr;
    }
  }
  // Built outside the lock, so two threads may both build it; only the first to store wins, and
  // both hand out the same cached URL.
  CFURLRef found = nullptr;
  VELM_TRY(GetKestoUrlCopy(user, false, &found));
  auto maker = CFRef<CFURLRef>::Adopt(found);
  CFStringRef dataFolder = GetDataFolder();
  // Null when no name or version was loaded.
  if (dataFolder == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  CFRef<CFURLRef> folder = AppendFolder(maker, dataFolder);
  if (!folder) return VELM_TRAIL(kVelmErrOutOfMemory);
  if (create && !CBaseCoreFile::PathExists(folder)) VELM_TRY(CBaseCoreFile::CreateDirectory(folder));

  std::lock_guard<std::mutex> lock(fCacheMutex);
  CFRef<CFURLRef>& cached = user ? fUserSupportFolder : fGlobalSupportFolder;
  if (!cached) cached = folder;  // the first to finish fills the cache; it never changes
  *out = cached.get();
  return kVelmNoErr;
}

// The versioned content folder, "<content name> <version>" inside the maker folder. It is never
// created here.
VelmErrorStatus BaseProduct::GetCommonContentFolderCopy(bool user, bool, CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  CFURLRef found = nullptr;
  VELM_TRY(GetKestoUrlCopy(user, false, &found));
  auto maker = CFRef<CFURLRef>::Adopt(found);
  auto name = Format(CFSTR("%@ %@"), kVelmProductContent, GetVersion());
  CFRef<CFURLRef> folder = AppendFolder(maker, name);
  if (!folder) return VELM_TRAIL(kVelmErrOutOfMemory);
  *out = folder.release();
  return kVelmNoErr;
}

// With the large-and-small layout, large gives folder/subPath and small gives
// folder/subPath/<small>. Without it the sub-path is dropped: large gives "folder/" and small
// gives folder/<small>. The caller adopts the string.
VelmErrorStatus BaseProduct::CreateSizeSubPath(CFStringRef folder, bool small, CFStringRef subPath,
                                               CFStringRef* out) const {
  CFRef<CFStringRef> path;
  if (fLargeAndSmallSubFolders) {
    path = small ? Format(CFSTR("%@/%@/%@"), folder, subPath, kVelmProductSmall) : Format(CFSTR("%@/%@"), folder, subPath);
  } else {
    path = small ? Format(CFSTR("%@/%@"), folder, kVelmProductSmall) : Format(CFSTR("%@/"), folder, nullptr);
  }
  if (!path) return VELM_TRAIL(kVelmErrOutOfMemory);
  *out = path.release();
  return kVelmNoErr;
}

// *out is written only on success, and may then be null for a type that has no folder.
VelmErrorStatus BaseProduct::GetSupportUrlCopy(bool user, VelmProductSupportType type, CFStringRef subPath,
                                               bool create, CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  // The sub-path is checked before anything touches the disk.
  if (!IsSafeSubPath(subPath)) return VELM_TRAIL(kVelmErrBadParameter);
  const SupportTypeRow& row = SupportTypeFor(type);

  // The base folder.
  CFRef<CFURLRef> base;
  CFURLRef found = nullptr;
  // Only the product base honours create. The content base is never created here, and
  // GetKestoUrlCopy always creates the maker folder.
  switch (row.base) {
    case Base::kContent:
      VELM_TRY(GetCommonContentFolderCopy(user, false, &found));
      base = CFRef<CFURLRef>::Adopt(found);
      break;
    case Base::kMaker:
      VELM_TRY(GetKestoUrlCopy(user, false, &found));
      base = CFRef<CFURLRef>::Adopt(found);
      break;
    case Base::kProduct:
      VELM_TRY(GetSupportURLInternal(user, create, &found));
      // GetSupportURLInternal lends its cached URL, so it is retained here, not adopted.
      base = CFRef<CFURLRef>(found);
      break;
  }

  // The path relative to it.
  CFRef<CFURLRef> folder;
  if (row.folder == Folder::kBase) {
    // Sharing the base adds a reference, so the caller owns what release hands out.
    folder = base;
  } else if (row.folder != Folder::kNone) {
    CFRef<CFStringRef> relative;
    CFStringRef name = row.name;
    // kAlways uses the German name whenever the locale is German; kAllUsers does so only for the
    // global folder.
    if (row.german == German::kAlways || (row.german == German::kAllUsers && !user)) {
      if (LanguageIsGerman()) name = row.nameDE;
    }
    if (row.folder == Folder::kCommon) {
      relative = Format(CFSTR("%@ %@"), kVelmProductCommon, GetVersion());
    } else if (subPath == nullptr || row.sub == Sub::kIgnored) {
      relative = CFRef<CFStringRef>(name);
    } else if (row.sub == Sub::kAppend) {
      relative = Format(CFSTR("%@/%@"), name, subPath);
    } else if (row.sub == Sub::kAlone) {
      relative = CFRef<CFStringRef>(subPath);
    } else {
      CFStringRef sized = nullptr;
      VELM_TRY(CreateSizeSubPath(name, row.sub == Sub::kSmall, subPath, &sized));
      relative = CFRef<CFStringRef>::Adopt(sized);
    }
    if (!relative) return VELM_TRAIL(kVelmErrOutOfMemory);
    folder = CFRef<CFURLRef>::Adopt(CBaseCoreFile::CreatePathAppendingPartialPath(base, relative));
    if (!folder) return VELM_TRAIL(kVelmErrOutOfMemory);
  }

  // A type with no folder leaves folder null, so nothing is created and *out becomes null.
  if (create && folder && !CBaseCoreFile::PathExists(folder)) VELM_TRY(CBaseCoreFile::CreateDirectory(folder));
  *out = folder.release();
  return kVelmNoErr;
}

VelmErrorStatus BaseProduct::GetSupportFileUrlCopy(bool user, VelmProductSupportType type, CFStringRef subPath,
                                                   CFStringRef fileName, bool create, CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  // The file name is checked before any folder is looked up or created.
  if (!IsPlainName(fileName)) return VELM_TRAIL(kVelmErrBadParameter);
  CFURLRef found = nullptr;
  VELM_TRY(GetSupportUrlCopy(user, type, subPath, create, &found));
  auto folder = CFRef<CFURLRef>::Adopt(found);
  if (!folder) return kVelmNoErr;  // a type without a folder has no file either
  *out = AppendFile(folder, fileName).release();
  return kVelmNoErr;
}

// Factory presets come from the global factory-presets folder, user presets from the user presets
// folder, with the category as the sub-path. The preset folder itself is not created.
VelmErrorStatus BaseProduct::CreatePresetPath(CFStringRef category, CFStringRef presetName, bool factory,
                                              CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  if (fPresetExt.get() == nullptr) return VELM_TRAIL(kVelmErrNotSupported);
  auto fileName = Format(CFSTR("%@.%@"), presetName, fPresetExt.get());
  // The preset name must be a single component, so "A/B" is refused. With extension "x", "Warm"
  // becomes "Warm.x".
  if (presetName == nullptr || !IsPlainName(presetName) || !fileName) return VELM_TRAIL(kVelmErrBadParameter);
  CFURLRef found = nullptr;
  VELM_TRY(GetSupportUrlCopy(!factory, factory ? kVelmProductSupportFactoryPresets : kVelmProductSupportPresets,
                             category, false, &found));
  auto folder = CFRef<CFURLRef>::Adopt(found);
  *out = AppendFile(folder, fileName).release();
  return kVelmNoErr;
}

// Follows the presets row: the German name only for the global folder.
CFStringRef BaseProduct::GetPresetPath(bool user) const {
  if (user) return kVelmProductPresets;
  return LanguageIsGerman() ? kVelmProductPresetsDE : kVelmProductPresets;
}

CFStringRef BaseProduct::GetFavoritePath() const {
  return LanguageIsGerman() ? kVelmProductFavoritesDE : kVelmProductFavorites;
}

CFStringRef BaseProduct::GetFactoryPresetPath() const {
  return LanguageIsGerman() ? kVelmProductFactoryPresetsDE : kVelmProductFactoryPresets;
}

// The file sits in the user product folder, which is created if needed. The folder is borrowed
// from the cache, while the file URL belongs to the caller, e.g. "Alpha Log.txt".
VelmErrorStatus BaseProduct::GetLogFilePathCopy(CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  CFURLRef folder = nullptr;
  VELM_TRY(GetSupportURLInternal(true, true, &folder));
  auto name = Format(CFSTR("%@ Log.txt"), GetName(), nullptr);
  *out = AppendFile(folder, name).release();
  return kVelmNoErr;
}

// ---- Launching ----

VelmErrorStatus BaseProduct::GetLaunchURL(CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  {
    std::lock_guard<std::mutex> lock(fCacheMutex);
    // The cached URL is borrowed; callers must not release it.
    if (fLaunchURL) {
      *out = fLaunchURL.get();
      return kVelmNoErr;
    }
  }
  CFURLRef found = nullptr;
  VELM_TRY(CBaseCoreFile::GetFolderPathCopy(nullptr, kVelmFolderTypeApplications, GetExecFolder(), &found));
  auto folder = CFRef<CFURLRef>::Adopt(found);
  if (!folder) return VELM_TRAIL(kVelmErrCannotOperate);

  CFRef<CFURLRef> result;
  auto path = CFRef<CFStringRef>::Adopt(CBaseCoreFile::GetFileSystemRepresentationCopy(folder));
  if (path) {
    auto shortened = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutableCopy(kCFAllocatorDefault, 0, path));
    // When the applications path holds " (x86)" in any case, the path without it is tried first
    // and used only if the executable exists there: "C:\Program Files (x86)\Alpha 18" becomes
    // "C:\Program Files\Alpha 18".
    const CFIndex removed = CFStringFindAndReplace(shortened, CFSTR(" (x86)"), CFSTR(""),
                                                   CFRangeMake(0, CFStringGetLength(shortened)),
                                                   kCFCompareCaseInsensitive);
    if (removed > 0) {
      auto shortFolder = CFRef<CFURLRef>::Adopt(CBaseCoreFile::CreateFileSystemRepresentation(shortened, true));
      CFRef<CFURLRef> bundle = shortFolder ? AppendFile(shortFolder, GetExecName()) : CFRef<CFURLRef>();
      if (bundle && CBaseCoreFile::PathExists(bundle)) result = bundle;
    }
  }
  // Otherwise the executable in the applications folder is used, whether or not it exists.
  if (!result) result = AppendFile(folder, GetExecName());
  if (!result) return VELM_TRAIL(kVelmErrOutOfMemory);

  std::lock_guard<std::mutex> lock(fCacheMutex);
  // The first result stored wins, so every caller gets the same URL.
  if (!fLaunchURL) fLaunchURL = result;
  *out = fLaunchURL.get();
  return kVelmNoErr;
}

VelmErrorStatus BaseProduct::Launch(CFArrayRef arguments, int flags, UInt32* pid) {
  CFURLRef url = nullptr;
  VELM_TRY(GetLaunchURL(&url));
  pid_t launched = 0;
  const VelmErrorStatus status =
      VelmProcessLaunchApplication2(url, arguments, static_cast<UInt32>(flags), pid ? &launched : nullptr);
  if (status == kVelmNoErr && pid != nullptr) *pid = static_cast<UInt32>(launched);
  return VELM_TRAIL(status);
}

// ---- IPC ports ----

VelmErrorStatus BaseProduct::LookUpPortWithDNSSD(CFStringRef serviceName, UInt16* port) {
  *port = 0;
  // Browses local-only services of the product type for 100 ms, takes the first record named
  // exactly serviceName, resolves it and reads its port. With no such record, port stays 0 and the
  // status is 0. port must not be null.
  auto service = CoreRef<BaseNetService>::Adopt(new BaseNetService());
  VELM_TRY(service->Init(kServiceDomain, serviceName, kServiceType, 0, true));
  VELM_TRY(service->Browse());
  BaseNetServiceRec* record = service->FindServiceWithName(serviceName);
  if (record == nullptr) return kVelmNoErr;
  service->SetCurrentServiceRec(record);
  // A failed resolve returns its status and leaves port at 0.
  VELM_TRY(service->Resolve());
  *port = record->GetPort();
  return kVelmNoErr;
}

VelmErrorStatus BaseProduct::GetIPCPort(VelmProductIPCPortSrcType source, UInt32* pid, UInt16* port) {
  if (pid == nullptr || port == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *pid = 0;
  bool useDNSSD = false;
  switch (source) {
    case kVelmProductIPCPortSrcAuto:
      // In auto mode, DNS-SD is used only in a sandbox; otherwise the ServerData.plist file in the
      // user product folder is read.
      useDNSSD = VelmProcessGetSandboxed();
      break;
    case kVelmProductIPCPortSrcServerData:
      break;
    case kVelmProductIPCPortSrcDNSSD:
      useDNSSD = true;
      break;
    default:
      return VELM_TRAIL(kVelmProductBadPortSource);
  }
  if (useDNSSD) VELM_TRY(LookUpPortWithDNSSD(GetDisplayName(), port));
  // DNS-SD gives no process ID, so pid stays 0 on this path.
  if (useDNSSD) return kVelmNoErr;

  *port = 0;
  CFURLRef folder = nullptr;
  VELM_TRY(GetSupportURLInternal(true, true, &folder));
  CFRef<CFURLRef> file = AppendFile(folder, kServerDataFile);
  CFStringRef versionCopy = nullptr;
  // A file that does not parse gives port and pid 0 with status 0; a read failure is returned.
  VELM_TRY(ReadServerDataCopy(file, port, pid, &versionCopy));
  const auto version = CFRef<CFStringRef>::Adopt(versionCopy);  // not wanted here
  return kVelmNoErr;
}

VelmErrorStatus BaseProduct::GetHelperIPCPort(VelmProductIPCPortSrcType source, UInt16* port) {
  if (port == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *port = 0;
  // The helper port is known only through DNS-SD in a sandbox; every other case is
  // kVelmErrNotSupported.
  if (source != kVelmProductIPCPortSrcAuto || !VelmProcessGetSandboxed()) return VELM_TRAIL(kVelmErrNotSupported);
  VELM_TRY(LookUpPortWithDNSSD(GetHelperServiceName(), port));
  return kVelmNoErr;
}

VelmErrorStatus BaseProduct::CreateHelperServerDataPath(CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  CFURLRef found = nullptr;
  // Uses create, so the folder exists before the helper data is written. Reading and deleting go
  // through here too, and they may create it as well.
  VELM_TRY(GetSupportUrlCopy(true, kVelmProductSupportProduct, nullptr, true, &found));
  auto folder = CFRef<CFURLRef>::Adopt(found);
  *out = AppendFile(folder, kHelperServerDataFile).release();
  return kVelmNoErr;
}

// Writes listen_port, this process's pid and an optional version as an XML property list, the same
// keys that ReadServerDataCopy reads. Any failure is logged before it is returned.
VelmErrorStatus BaseProduct::WriteServerData(CFURLRef url, UInt16 port, CFStringRef version) {
  auto dict = CFRef<CFMutableDictionaryRef>::Adopt(VelmUtilsCFDictionaryCreateMutable2());
  VelmErrorStatus status = kVelmErrOutOfMemory;
  if (dict) {
    VelmUtilsCFDictionarySetValueInt(dict, kListenPortKey, port);
    VelmUtilsCFDictionarySetValueInt(dict, kPidKey, static_cast<int>(VelmProcessGetPID()));
    if (version != nullptr) CFDictionarySetValue(dict, kVersionKey, version);
    auto data = CFRef<CFDataRef>::Adopt(VelmUtilsCreateXMLData(kCFAllocatorDefault, dict.get()));
    status = data ? CBaseCoreFile::WriteFileContents(data, url, true) : kVelmErrWriteFailed;
  }
  if (status != kVelmNoErr) {
    VelmLogWithParams(1, nullptr, status, CFSTR("BaseProduct::WriteServerData failed"));
    return VELM_TRAIL(status);
  }
  return kVelmNoErr;
}

VelmErrorStatus BaseProduct::ReadServerDataCopy(CFURLRef url, UInt16* port, UInt32* pid, CFStringRef* version) {
  // The outputs are cleared first, so every early return leaves them defined.
  if (port == nullptr || pid == nullptr || version == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *port = 0;
  *pid = 0;
  *version = nullptr;
  CFDataRef bytes = nullptr;
  VELM_TRY(CBaseCoreFile::GetFileContentsCopy(url, &bytes));
  auto data = CFRef<CFDataRef>::Adopt(bytes);
  CFPropertyListRef parsed = nullptr;
  if (VelmUtilsCreatePropertyListFromData(data, kCFPropertyListImmutable, &parsed) != kVelmNoErr) return kVelmNoErr;
  auto root = CFRef<CFPropertyListRef>::Adopt(parsed);
  *port = static_cast<UInt16>(IntValue(root, kListenPortKey) & 0xFFFF);
  *pid = static_cast<UInt32>(IntValue(root, kPidKey));
  if (CFGetTypeID(root) == CFDictionaryGetTypeID()) {
    const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(root.get()), kVersionKey);
    // Only a string value counts. It is retained for the caller, who must release it.
    if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()) {
      *version = CFRef<CFStringRef>(static_cast<CFStringRef>(value)).release();
    }
  }
  return kVelmNoErr;
}

VelmErrorStatus BaseProduct::WriteHelperServerData(UInt16 port, CFStringRef version) {
  CFURLRef found = nullptr;
  VELM_TRY(CreateHelperServerDataPath(&found));
  auto url = CFRef<CFURLRef>::Adopt(found);
  VELM_TRY(WriteServerData(url, port, version));
  return kVelmNoErr;
}

VelmErrorStatus BaseProduct::ReadHelperServerDataCopy(UInt16* port, UInt32* pid, CFStringRef* version) {
  if (port == nullptr || pid == nullptr || version == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *port = 0;
  *pid = 0;
  *version = nullptr;
  CFURLRef found = nullptr;
  VELM_TRY(CreateHelperServerDataPath(&found));
  auto url = CFRef<CFURLRef>::Adopt(found);
  // The same file that WriteHelperServerData writes, so the two round-trip port, pid and version.
  VELM_TRY(ReadServerDataCopy(url, port, pid, version));
  return kVelmNoErr;
}

VelmErrorStatus BaseProduct::DeleteHelperServerData() {
  CFURLRef found = nullptr;
  VELM_TRY(CreateHelperServerDataPath(&found));
  auto url = CFRef<CFURLRef>::Adopt(found);
  CBaseCoreFile::DeleteFile(url);  // a missing file is fine; the result is not reported
  return kVelmNoErr;
}
