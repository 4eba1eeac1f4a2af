#include "VelmPresetManager.h"

#include <CoreFoundation/CFRef.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "VelmDir.h"
#include "VelmFile.h"
#include "VelmFileMgr.h"
#include "VelmLocale.h"
#include "VelmPathURL.h"
#include "VelmPreset.h"
#include "VelmPresetFactory.h"
#include "VelmProduct.h"
#include "VelmUtilsPropertyList.h"
#include "VelmUtilsSystem.h"
#include "VelmUtilsValues.h"

const CFStringRef VelmPresetManager::kFreePreset = CFSTR("free");
const CFStringRef VelmPresetManager::kExclusionFile = CFSTR("__exclude");

VelmPresetSortCallback VelmPresetManager::mPresetSortCallback;
VelmString VelmPresetManager::sMyFavorites("Favorites");
VelmString VelmPresetManager::sKestoFavorites("Kesto Favorite Looks");

namespace {

const CFStringRef kSource = CFSTR("VelmPresetManager");
const CFStringRef kSortOrderKey = CFSTR("sortOrder");
constexpr int kSortByName = 1;

struct SupportFolder {
  bool user;
  VelmProductSupportType type;
};

// The support folder that holds the preset folder of each manager type.
const SupportFolder kSupportFolders[] = {
    {true, kVelmProductSupportPresets},         // user
    {false, kVelmProductSupportPresets},        // all users
    {false, kVelmProductSupportFavorites},      // favourites
    {false, kVelmProductSupportFactoryPresets}  // factory
};

CFStringRef Text(const VelmString& s) { return s.toCFString(); }

// One file-name component: not empty, not "." or "..", no "/" and no NUL.
bool IsPlainName(const VelmString& name) {
  CFStringRef text = name.toCFString();
  const CFIndex length = text != nullptr ? CFStringGetLength(text) : 0;
  if (length == 0) return false;
  std::vector<UniChar> units(static_cast<size_t>(length));
  CFStringGetCharacters(text, CFRangeMake(0, length), units.data());
  if (std::any_of(units.begin(), units.end(), [](UniChar c) { return c == u'/' || c == 0; })) return false;
  return !(name == VelmString(".") || name == VelmString(".."));
}

// A category may be empty: the preset folder itself.
bool IsCategory(const VelmString& category) { return category.isEmpty() || IsPlainName(category); }

// Logs a refused category or name for the operation and answers false.
bool Refuse(const char* operation, const VelmString& category, const VelmString& name) {
  VelmLogWithParams(kVelmLogLevelError, kSource, kVelmErrBadParameter,
                    CFSTR("%s: Refused category '%@' or preset name '%@'"), operation, Text(category), Text(name));
  return false;
}

bool CheckPresetNames(const char* operation, const VelmString& category, const VelmString& name) {
  return (IsCategory(category) && IsPlainName(name)) || Refuse(operation, category, name);
}

bool CheckCategoryName(const char* operation, const VelmString& category) {
  return IsPlainName(category) || Refuse(operation, category, VelmString(""));
}

VelmString PathOfURL(CFURLRef url) {
  auto path = CFRef<CFStringRef>::Adopt(url != nullptr ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr);
  return path ? VelmString(path.get()) : VelmString("");
}

CFURLRef CreateFileURL(const VelmFile& file) { return VelmCreatePathURL(file.filename(), false); }

}  // namespace

// ---- Construction ----

VelmPresetManager::VelmPresetManager() = default;

VelmPresetManager::VelmPresetManager(__VelmProduct* product, bool user) { initialize(product, user); }

VelmPresetManager::VelmPresetManager(__VelmProduct* product, VelmPresetManagerType type) {
  initialize(product, type);
}

VelmPresetManager::VelmPresetManager(const VelmString& path, const VelmString& folder, const VelmString& extension) {
  initialize(path, folder, extension);
}

VelmPresetManager::~VelmPresetManager() = default;

void VelmPresetManager::initialize(__VelmProduct* product, bool user) {
  initialize(product, user ? kVelmPresetManagerTypeUser : kVelmPresetManagerTypeAllUsers);
}

void VelmPresetManager::initialize(__VelmProduct* product, VelmPresetManagerType type) {
  fType = type;
  if (type < kVelmPresetManagerTypeUser || type > kVelmPresetManagerTypeFactory) {
    VelmLogWithParams(kVelmLogLevelError, kSource, kVelmErrBadParameter,
                      CFSTR("initialize: Invalid preset manager type %d for product: %@"), static_cast<int>(type),
                      VelmProductGetName(product));
    return;
  }
  const SupportFolder& support = kSupportFolders[type];
  VelmString extension(VelmProductGetPresetExt(product));

  CFURLRef found = nullptr;
  VelmErrorStatus status = VelmProductGetSupportURLCopy(product, support.user, support.type, nullptr, false, &found);
  auto folderURL = CFRef<CFURLRef>::Adopt(found);
  if (status != kVelmNoErr || !folderURL) {
    VelmLogWithParams(kVelmLogLevelError, kSource, status,
                      CFSTR("initialize: Could not get support URL for product: %@, user: %s, supportType: %d"),
                      VelmProductGetName(product), support.user ? "true" : "false", static_cast<int>(support.type));
    return;
  }
  auto parent = CFRef<CFURLRef>::Adopt(CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, folderURL));
  auto last = CFRef<CFStringRef>::Adopt(CFURLCopyLastPathComponent(folderURL));
  initialize(PathOfURL(parent), last ? VelmString(last.get()) : VelmString(""), extension);
  fType = type;
  if (type != kVelmPresetManagerTypeFavorites) return;

  found = nullptr;
  status = VelmProductGetSupportURLCopy(product, true, kVelmProductSupportProduct, nullptr, false, &found);
  auto userURL = CFRef<CFURLRef>::Adopt(found);
  if (status != kVelmNoErr || !userURL) {
    VelmLogWithParams(kVelmLogLevelError, kSource, status,
                      CFSTR("initialize: Could not get support url for product: %@, user: true, supportType: %d"),
                      VelmProductGetName(product), static_cast<int>(kVelmProductSupportProduct));
    return;
  }
  fUserFavoritesPath = PathOfURL(userURL);
  const VelmString favorites("Favorites");
  VelmDir user(fUserFavoritesPath);
  if (!VelmDir(fUserFavoritesPath, favorites, VelmString("")).exists() && !user.mkdir(favorites)) {
    VelmLogWithParams(0, kSource, 0, CFSTR("initialize: Could not create '%@' directory '%@'"), Text(favorites),
                      Text(fUserFavoritesPath));
  }
  sMyFavorites = VelmString(VelmLocaleGetString(CFSTR("Favorites")));
  sKestoFavorites = VelmString(VelmLocaleGetString(CFSTR("Kesto Favorite Looks")));
}

void VelmPresetManager::initialize(const VelmString& path, const VelmString& folder, const VelmString& extension) {
  fType = kVelmPresetManagerTypeFolder;
  fModuleDataPath = path;
  fUseCategoryExclusionList = true;
  if (extension.contains(VelmString("."), true)) {
    fFileExtension = extension;
  } else {
    fFileExtension = VelmString(".");
    fFileExtension += extension;
  }
  fPresetFolderName = folder;
  fImageExtension = VelmString(".png");
  if (path.isEmpty() || folder.isEmpty()) return;
  VelmDir module(path);
  if (!VelmDir(path, folder, VelmString("")).exists() && !module.mkdir(folder)) {
    VelmLogWithParams(0, kSource, 0, CFSTR("initialize: Could not create '%@' directory in '%@'"), Text(folder),
                      Text(path));
  }
}

// ---- Settings ----

void VelmPresetManager::setUseCategoryExclusionList(bool use) { fUseCategoryExclusionList = use; }

bool VelmPresetManager::useCategoryExclusionList() const { return fUseCategoryExclusionList; }

VelmString VelmPresetManager::getModuleDataPath() const { return fModuleDataPath; }

VelmString VelmPresetManager::getPresetFolderName() const { return fPresetFolderName; }

VelmString VelmPresetManager::getFileExtension() const { return fFileExtension; }

void VelmPresetManager::setPresetSortCallback(VelmPresetSortCallback callback) {
  mPresetSortCallback = std::move(callback);
}

// ---- Categories ----

VelmPresetNameList VelmPresetManager::getCategories() const {
  if (fType == kVelmPresetManagerTypeFavorites) {
    VelmPresetNameList categories{sMyFavorites};
    if (!HasFolder()) return categories;
    const VelmDir maker(fModuleDataPath, VelmString("Favorites"), VelmString(""));
    if (maker.exists() && !maker.entryList(kVelmDirFilterFiles, kSortByName).empty()) {
      categories.push_back(sKestoFavorites);
    }
    return categories;
  }
  if (!HasFolder()) return {};
  VelmPresetNameList categories =
      VelmDir(fModuleDataPath, fPresetFolderName, VelmString("")).entryList(kVelmDirFilterDirs, kSortByName);
  if (!fUseCategoryExclusionList) return categories;
  const VelmPresetNameList excluded = buildCategoryExclusionList(categories);
  std::erase_if(categories, [&](const VelmString& category) {
    return std::find(excluded.begin(), excluded.end(), category) != excluded.end();
  });
  return categories;
}

VelmPresetNameList VelmPresetManager::buildCategoryExclusionList(const VelmPresetNameList& categories) const {
  VelmPresetNameList excluded;
  if (categories.empty() || !fUseCategoryExclusionList || !HasFolder()) return excluded;
  const VelmString marker(kExclusionFile);
  for (const VelmString& category : categories) {
    if (!IsPlainName(category)) continue;
    const VelmPresetNameList files =
        VelmDir(fModuleDataPath, fPresetFolderName, category).entryList(kVelmDirFilterFiles, kSortByName);
    if (std::find(files.begin(), files.end(), marker) != files.end()) excluded.push_back(category);
  }
  return excluded;
}

bool VelmPresetManager::categoryExists(const VelmString& category) const {
  if (!HasFolder() || !CheckCategoryName("categoryExists", category)) return false;
  return VelmDir(fModuleDataPath, fPresetFolderName, category).exists();
}

bool VelmPresetManager::addCategory(const VelmString& category) {
  if (!HasFolder() || !CheckCategoryName("addCategory", category)) return false;
  return VelmDir(fModuleDataPath, fPresetFolderName, VelmString("")).mkdir(category);
}

bool VelmPresetManager::deleteCategory(const VelmString& category) {
  if (!HasFolder() || !CheckCategoryName("deleteCategory", category)) return false;
  VelmDir folder(fModuleDataPath, fPresetFolderName, category);
  for (const VelmString& file : folder.entryList(kVelmDirFilterFiles, kSortByName)) folder.removePreset(file);
  return VelmDir(fModuleDataPath, fPresetFolderName, VelmString("")).rmdir(category);
}

// ---- Names ----

void VelmPresetManager::redirectFavorite(VelmString& path, VelmString& folder, VelmString& category) const {
  if (fType != kVelmPresetManagerTypeFavorites) return;
  if (!category.contains(VelmString("Kesto"), true)) {
    path = fUserFavoritesPath;
    folder = VelmString("Favorites");
  }
  category = VelmString("");
}

VelmPresetNameList VelmPresetManager::getPresets(const VelmString& category) const {
  VelmString path(fModuleDataPath);
  VelmString folder(fPresetFolderName);
  VelmString where(category);
  redirectFavorite(path, folder, where);
  if (path.isEmpty() || !IsCategory(where)) {
    if (!path.isEmpty()) Refuse("getPresets", category, VelmString(""));
    return {};
  }
  VelmPresetNameList names =
      presetNamesFromFileNames(VelmDir(path, folder, where).entryList(kVelmDirFilterFiles, kSortByName));
  if (mPresetSortCallback) names = mPresetSortCallback(std::move(names));
  return names;
}

VelmPresetNameList VelmPresetManager::presetNamesFromFileNames(const VelmPresetNameList& fileNames) const {
  VelmPresetNameList names;
  const std::deque<VelmString> extensionPieces = fFileExtension.split(".");
  if (extensionPieces.empty()) return names;
  const VelmString& extension = extensionPieces.back();
  for (const VelmString& entry : fileNames) {
    const std::deque<VelmString> components = entry.split("/");
    if (components.empty()) continue;
    std::deque<VelmString> pieces = components.back().split(".");
    // A preset file has a name before its extension.
    if (pieces.size() < 2 || !(pieces.back() == extension)) continue;
    pieces.pop_back();
    VelmString name(pieces.front());
    for (size_t i = 1; i < pieces.size(); ++i) {
      name += ".";
      name += pieces[i];
    }
    if (!name.isEmpty()) names.push_back(name);
  }
  return names;
}

VelmPresetNameList VelmPresetManager::getPresetsByCustomSortOrder(const VelmString& category) const {
  std::vector<std::pair<int32_t, VelmString>> ordered;
  for (const VelmString& name : getPresets(category)) {
    VelmFile* file = createVelmFile(category, name);
    if (file == nullptr) continue;
    auto dict = CFRef<CFDictionaryRef>::Adopt(createDictionary(*file));
    delete file;
    if (!dict) continue;
    ordered.emplace_back(VelmUtilsCFDictionaryGetValueInt(dict, kSortOrderKey), name);
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  VelmPresetNameList names;
  for (auto& entry : ordered) names.push_back(std::move(entry.second));
  return names;
}

// ---- Files ----

VelmFile* VelmPresetManager::createVelmFile(const VelmString& category, const VelmString& name) const {
  if (!HasFolder() || !CheckPresetNames("createVelmFile", category, name)) return nullptr;
  VelmString path(fModuleDataPath);
  VelmString folder(fPresetFolderName);
  VelmString where(category);
  redirectFavorite(path, folder, where);
  if (path.isEmpty()) return nullptr;  // the user's favourites folder was not found
  return new VelmFile(path, folder, where, name, fFileExtension);
}

bool VelmPresetManager::presetExists(const VelmString& category, const VelmString& name) const {
  if (!HasFolder() || !CheckPresetNames("presetExists", category, name)) return false;
  return VelmFile(fModuleDataPath, fPresetFolderName, category, name, fFileExtension).exists();
}

bool VelmPresetManager::deletePreset(const VelmString& category, const VelmString& name) {
  if (!HasFolder() || !CheckPresetNames("deletePreset", category, name)) return false;
  return VelmFile(fModuleDataPath, fPresetFolderName, category, name, fFileExtension).remove();
}

CFURLRef VelmPresetManager::copyPresetURL(const VelmString& category, const VelmString& name) const {
  VelmFile* file = createVelmFile(category, name);
  if (file == nullptr) return nullptr;
  CFURLRef url = CreateFileURL(*file);
  delete file;
  return url;
}

CFURLRef VelmPresetManager::getCategoryImagePath(const VelmString& category, const VelmString& imageName) const {
  if (!HasFolder() || !CheckPresetNames("getCategoryImagePath", category, imageName)) return nullptr;
  return CreateFileURL(VelmFile(fModuleDataPath, fPresetFolderName, category, imageName, fImageExtension));
}

void VelmPresetManager::read(VelmFile& file, UInt8** buffer, UInt64* size) const {
  if (size != nullptr) *size = 0;
  if (buffer == nullptr || size == nullptr) return;
  if (!file.open(VelmString("r"))) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0, CFSTR("read: Could not open file '%@' for reading"),
                      Text(file.filename()));
    return;
  }
  UInt64 length = 0;
  if (!file.size(&length)) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0, CFSTR("read: Invalid file size for '%@'"),
                      Text(file.filename()));
  } else {
    *size = length;
    // One byte more than the file, so that an empty file still has a buffer.
    *buffer = static_cast<UInt8*>(std::calloc(static_cast<size_t>(length) + 1, 1));
    const SInt64 got = *buffer != nullptr ? file.read(*buffer, static_cast<SInt64>(length)) : -1;
    if (got != static_cast<SInt64>(length)) {
      VelmLogWithParams(kVelmLogLevelError, kSource, 0,
                        CFSTR("read: Bytes read (%d) does not match file size (%d) for file '%@'"),
                        static_cast<int>(got), static_cast<int>(length), Text(file.filename()));
    }
  }
  file.close();
}

bool VelmPresetManager::write(VelmFile& file, const void* bytes, UInt64 size) const {
  auto data = CFRef<CFDataRef>::Adopt(CFDataCreateWithBytesNoCopy(
      kCFAllocatorDefault, static_cast<const UInt8*>(bytes), static_cast<CFIndex>(size), kCFAllocatorNull));
  auto url = CFRef<CFURLRef>::Adopt(CreateFileURL(file));
  if (!data || !url || VelmFileMgrWriteFileContents(data, url) != kVelmNoErr) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0, CFSTR("write: Could not open file '%@' for writing"),
                      Text(file.filename()));
    return false;
  }
  return true;
}

CFDictionaryRef VelmPresetManager::createDictionary(VelmFile& file) const {
  UInt8* buffer = nullptr;
  UInt64 size = 0;
  read(file, &buffer, &size);
  if (buffer == nullptr) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0, CFSTR("createDictionary: Could not load data from file '%@'"),
                      Text(file.filename()));
    return nullptr;
  }
  // Mutable containers: a preset reads the dictionary through its mutable interface.
  CFPropertyListRef parsed = nullptr;
  VelmUtilsCreatePropertyList(buffer, static_cast<CFIndex>(size), kCFPropertyListMutableContainers, &parsed);
  std::free(buffer);
  auto plist = CFRef<CFPropertyListRef>::Adopt(parsed);
  if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0, CFSTR("createDictionary: Could not create dictionary for '%@'"),
                      Text(file.filename()));
    return nullptr;
  }
  return static_cast<CFDictionaryRef>(plist.release());
}

// ---- Favourites ----

void VelmPresetManager::loadFavorites() {
  fFavorites.clear();
  if (!HasFolder()) return;
  fFavorites = presetNamesFromFileNames(
      VelmDir(fModuleDataPath, fPresetFolderName, VelmString("")).entryList(kVelmDirFilterFiles, kSortByName));
}

bool VelmPresetManager::checkFavorites(const VelmString& name) const {
  CFStringRef text = name.toCFString();
  if (text == nullptr) return false;
  return std::any_of(fFavorites.begin(), fFavorites.end(), [text](const VelmString& favorite) {
    return favorite.toCFString() != nullptr &&
           CFStringCompare(favorite.toCFString(), text, kCFCompareNonliteral) == kCFCompareEqualTo;
  });
}

void VelmPresetManager::launchFileBrowser() const {
  if (!HasFolder()) return;
  auto url = CFRef<CFURLRef>::Adopt(
      VelmCreatePathURL(VelmDir(fModuleDataPath, fPresetFolderName, VelmString("")).getPathString(), true));
  if (url) VelmUtilsLaunchFileBrowserAtLocation(url);
}

// ---- Preset objects ----

VelmPreset* VelmPresetManager::load(VelmFile& file, VelmPresetFactory* factory) const {
  auto dict = CFRef<CFDictionaryRef>::Adopt(createDictionary(file));
  if (!dict) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0, CFSTR("load: Could not load preset from file '%@'"),
                      Text(file.filename()));
    return nullptr;
  }
  VelmPreset* preset = factory != nullptr ? factory->createPreset() : nullptr;
  if (preset == nullptr) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0,
                      CFSTR("load: Could not create preset from factory for file '%@'"), Text(file.filename()));
    return nullptr;
  }
  preset->initWithPresetData(const_cast<CFMutableDictionaryRef>(dict.get()));
  return preset;
}

VelmPreset* VelmPresetManager::loadPreset(const VelmString& category, VelmPresetFactory* factory,
                                          const VelmString& name) const {
  VelmFile* file = createVelmFile(category, name);
  if (file == nullptr) return nullptr;
  VelmPreset* preset = file->exists() ? load(*file, factory) : nullptr;
  delete file;
  return preset;
}

VelmPresetList VelmPresetManager::loadNames(VelmPresetFactory* factory, const VelmString& category,
                                            const char* operation) const {
  VelmPresetList presets;
  for (const VelmString& name : getPresets(category)) {
    if (VelmPreset* preset = loadPreset(category, factory, name)) {
      presets.push_back(preset);
    } else if (category.isEmpty()) {
      VelmLogWithParams(kVelmLogLevelError, kSource, 0, CFSTR("%s: Could not load preset '%@' (%@, %@)"), operation,
                        Text(name), Text(fModuleDataPath), Text(fPresetFolderName));
    } else {
      VelmLogWithParams(kVelmLogLevelError, kSource, 0,
                        CFSTR("%s: Could not load preset '%@' in category '%@' (%@, %@)"), operation, Text(name),
                        Text(category), Text(fModuleDataPath), Text(fPresetFolderName));
    }
  }
  return presets;
}

VelmPresetList VelmPresetManager::loadCategory(VelmPresetFactory* factory, const VelmString& category) const {
  return loadNames(factory, category, "loadCategory");
}

VelmPresetList VelmPresetManager::loadCategoryByCustomSortOrder(VelmPresetFactory* factory,
                                                                const VelmString& category) const {
  VelmPresetList presets = loadNames(factory, category, "loadCategoryByCustomSortOrder");
  std::stable_sort(presets.begin(), presets.end(), [](VelmPreset* a, VelmPreset* b) {
    return a->customSortOrder() < b->customSortOrder();
  });
  return presets;
}

bool VelmPresetManager::savePreset(const VelmString& category, VelmPreset* preset) {
  if (preset == nullptr) return false;
  const VelmString name = preset->name();
  if (!HasFolder() || !CheckPresetNames("savePreset", category, name)) return false;
  CFMutableDictionaryRef data = preset->presetData();
  if (data == nullptr) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0, CFSTR("savePreset: No data for preset '%@' in category '%@'"),
                      Text(name), Text(category));
    return false;
  }
  auto xml = CFRef<CFDataRef>::Adopt(VelmUtilsCreateXMLData(kCFAllocatorDefault, data));
  if (!xml) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0,
                      CFSTR("savePreset: Could not create XML data from preset '%@' in category '%@'"), Text(name),
                      Text(category));
    return false;
  }
  VelmFile file(fModuleDataPath, fPresetFolderName, category, name, fFileExtension);
  return write(file, CFDataGetBytePtr(xml), static_cast<UInt64>(CFDataGetLength(xml)));
}

bool VelmPresetManager::renamePreset(const VelmString& category, const VelmString& oldName,
                                     const VelmString& newName, VelmPresetFactory* factory) {
  if (!CheckPresetNames("renamePreset", category, oldName) || !CheckPresetNames("renamePreset", category, newName)) {
    return false;
  }
  VelmPreset* preset = loadPreset(category, factory, oldName);
  if (preset == nullptr) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0, CFSTR("renamePreset: Could load preset '%@' in category '%@'"),
                      Text(oldName), Text(category));
    return false;
  }
  preset->setName(newName);
  const bool saved = savePreset(category, preset);
  releasePreset(preset);
  if (!saved) {
    VelmLogWithParams(kVelmLogLevelError, kSource, 0, CFSTR("renamePreset: Could save preset '%@' in category '%@'"),
                      Text(newName), Text(category));
    return false;
  }
  if (newName == oldName) return true;
  if (!deletePreset(category, oldName)) {
    VelmLogWithParams(0, kSource, 0, CFSTR("renamePreset: Could delete preset '%@' in category '%@'"), Text(oldName),
                      Text(category));
    return false;
  }
  return true;
}

void VelmPresetManager::releasePreset(VelmPreset* preset) {
  if (preset != nullptr) preset->deletePreset();
}

void VelmPresetManager::releasePresetList(VelmPresetList& list) {
  for (VelmPreset* preset : list) releasePreset(preset);
  list.clear();
}
