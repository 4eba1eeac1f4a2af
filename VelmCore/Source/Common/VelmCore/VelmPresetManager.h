#pragma once
// The store of one module's presets on disk: one XML property-list file per preset,
// grouped in categories (plain sub-folders of the preset folder). A category folder that
// holds a file "__exclude" is left out of the category list while the exclusion list is
// in use. A favourites manager (type 2) keeps the user's favourites in the user's product
// folder and the maker's (categories whose name contains "Kesto") in the all-users one.
//
// Names of presets and categories come from outside: a name that is empty, "." or "..",
// or that holds "/" is refused (logged, answered with false, null or nothing) before it
// reaches the file system; an empty category means the preset folder itself. Failures
// are logged with the source "VelmPresetManager" and answered with false, null or an
// empty list. Preset files are written whole. One manager is used by one thread at a
// time; the class-wide sort callback and favourites names are set before managers are
// shared between threads.
#include <CoreFoundation/CoreFoundation.h>

#include <deque>
#include <functional>

#include "CBaseCore.h"
#include "VelmCoreExport.h"
#include "VelmString.h"

class BaseProduct;
typedef BaseProduct __VelmProduct;
class VelmFile;
class VelmPreset;
class VelmPresetFactory;

typedef SInt32 VelmPresetManagerType;
enum : VelmPresetManagerType {
  kVelmPresetManagerTypeFolder = -1,  // made for an explicit folder
  kVelmPresetManagerTypeUser = 0,
  kVelmPresetManagerTypeAllUsers = 1,
  kVelmPresetManagerTypeFavorites = 2,
  kVelmPresetManagerTypeFactory = 3
};

typedef std::deque<VelmString> VelmPresetNameList;
typedef std::deque<VelmPreset*> VelmPresetList;
// Takes the names a listing found and answers them in the order to show.
typedef std::function<VelmPresetNameList(VelmPresetNameList)> VelmPresetSortCallback;

class VELM_EXPORT VelmPresetManager : public CBaseCore {
 public:
  // "free" and "__exclude".
  static const CFStringRef kFreePreset;
  static const CFStringRef kExclusionFile;

  // Class-wide: the sort callback of getPresets (empty: file-name order) and the names of
  // the two favourites categories ("Favorites", "Kesto Favorite Looks"; translated by the
  // initialisation of a favourites manager).
  static VelmPresetSortCallback mPresetSortCallback;
  static VelmString sMyFavorites;
  static VelmString sKestoFavorites;

  VelmPresetManager();
  VelmPresetManager(__VelmProduct* product, bool user);
  VelmPresetManager(__VelmProduct* product, VelmPresetManagerType type);
  VelmPresetManager(const VelmString& path, const VelmString& folder, const VelmString& extension);
  ~VelmPresetManager() override;

  // The presets of the user (true) or of all users (false).
  void initialize(__VelmProduct* product, bool user);
  // Finds the preset folder of the product for the type; a type outside 0 to 3, or a
  // folder that cannot be resolved, is logged and leaves the paths empty.
  void initialize(__VelmProduct* product, VelmPresetManagerType type);
  // Presets in path/folder, files ending in extension (a "." is put before an extension
  // without one). Creates path/folder when missing.
  void initialize(const VelmString& path, const VelmString& folder, const VelmString& extension);

  void setUseCategoryExclusionList(bool use);
  bool useCategoryExclusionList() const;
  VelmString getModuleDataPath() const;
  VelmString getPresetFolderName() const;
  VelmString getFileExtension() const;
  VelmPresetManagerType getType() const { return fType; }

  // Categories, sorted by name.
  VelmPresetNameList getCategories() const;
  bool categoryExists(const VelmString& category) const;
  bool addCategory(const VelmString& category);
  // Deletes the category folder with everything in it.
  bool deleteCategory(const VelmString& category);
  VelmPresetNameList buildCategoryExclusionList(const VelmPresetNameList& categories) const;

  // Preset names sorted by file name, then passed through the sort callback when set.
  VelmPresetNameList getPresets(const VelmString& category) const;
  // Preset names by the "sortOrder" of their files (ties in name order); a file that
  // does not parse is left out.
  VelmPresetNameList getPresetsByCustomSortOrder(const VelmString& category) const;
  // The names of the entries that end in the manager's extension, in the given order.
  VelmPresetNameList presetNamesFromFileNames(const VelmPresetNameList& fileNames) const;

  bool presetExists(const VelmString& category, const VelmString& name) const;
  // A missing file deletes successfully.
  bool deletePreset(const VelmString& category, const VelmString& name);
  // New URLs, owned by the caller; null for a refused name.
  CFURLRef copyPresetURL(const VelmString& category, const VelmString& name) const;
  CFURLRef getCategoryImagePath(const VelmString& category, const VelmString& imageName) const;

  static void setPresetSortCallback(VelmPresetSortCallback callback);

  // The favourites list: the presets directly in the preset folder.
  void loadFavorites();
  // Whether the favourites list holds name (canonical comparison).
  bool checkFavorites(const VelmString& name) const;

  // Opens the system file browser at the preset folder.
  void launchFileBrowser() const;

  // Presets handed out here belong to the caller, who gives them back through
  // releasePreset or releasePresetList.
  VelmPreset* loadPreset(const VelmString& category, VelmPresetFactory* factory, const VelmString& name) const;
  VelmPresetList loadCategory(VelmPresetFactory* factory, const VelmString& category) const;
  // Ordered by each preset's customSortOrder, ties in name order.
  VelmPresetList loadCategoryByCustomSortOrder(VelmPresetFactory* factory, const VelmString& category) const;
  VelmPreset* load(VelmFile& file, VelmPresetFactory* factory) const;

  // Writes the preset's presetData() as an XML property list, whole, to the file of its
  // name in the category; the category folder must exist.
  bool savePreset(const VelmString& category, VelmPreset* preset);
  // Saves the preset under newName and deletes the file of oldName (kept when the names
  // are equal); the old file stays when the save fails.
  bool renamePreset(const VelmString& category, const VelmString& oldName, const VelmString& newName,
                    VelmPresetFactory* factory);

  static void releasePreset(VelmPreset* preset);
  static void releasePresetList(VelmPresetList& list);

  // The preset's file (favourites redirected), deleted by the caller; null for a
  // refused name.
  VelmFile* createVelmFile(const VelmString& category, const VelmString& name) const;
  // For a favourites manager: a category without "Kesto" moves path and folder to the
  // user's favourites; the category is dropped in both cases.
  void redirectFavorite(VelmString& path, VelmString& folder, VelmString& category) const;
  // The file's property-list dictionary, owned by the caller, or null (logged).
  CFDictionaryRef createDictionary(VelmFile& file) const;
  // Reads the whole file into a new buffer (freed by the caller with free); the buffer
  // stays null when the file cannot be opened or sized.
  void read(VelmFile& file, UInt8** buffer, UInt64* size) const;
  // Replaces the file with the bytes, whole; false (logged) when it cannot be written.
  bool write(VelmFile& file, const void* bytes, UInt64 size) const;

 private:
  // False for a manager without folders (not initialised, or its folder not found).
  bool HasFolder() const { return !fModuleDataPath.isEmpty(); }
  VelmPresetList loadNames(VelmPresetFactory* factory, const VelmString& category, const char* operation) const;

  VelmPresetManagerType fType = kVelmPresetManagerTypeFolder;
  VelmString fModuleDataPath;
  VelmString fUserFavoritesPath;
  VelmString fPresetFolderName;
  VelmString fFileExtension;
  VelmString fImageExtension;
  VelmPresetNameList fFavorites;
  bool fUseCategoryExclusionList = true;
};
