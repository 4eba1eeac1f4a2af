/*
 * Tests VelmPresetManager against real folders on disk. Each fixture test gets its own folder
 * under the test root, named after the test, and a manager built on it. The fixture writes preset
 * files as XML property lists and then checks what the manager lists, sorts, loads, saves, renames
 * and deletes. Product managers are built from a product and a manager type. They resolve folders
 * under the XDG data variables, so those tests depend on the environment that the test support
 * sets up. The sort callback is static and shared by every manager, so the fixture clears it after
 * each test.
 */
#include "VelmCore/VelmPresetManager.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "PresetTestSupport.h"
#include "ProductTestSupport.h"
#include "TestRoot.h"
#include "VelmCore/VelmFile.h"
#include "VelmCore/VelmProduct.h"

namespace velm_preset_manager_tests {
namespace {

using PresetTest::LevelFactory;
using PresetTest::LevelPreset;
using PresetTest::Text;
using PresetTest::Texts;
using ProductTest::Env;
using ProductTest::PathOf;
using Names = std::vector<std::string>;

// The XML property list of a preset file with the given name and sort order.
std::string PresetFile(const std::string& name, int sortOrder = 0, int level = 0) {
  // The name is pasted into the XML as given, and the sortOrder and level keys are the ones
  // LevelPreset and the custom sort read back.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>presetName</key>\n\t<string>" + name + "</string>\n"
         "\t<key>sortOrder</key>\n\t<integer>" + std::to_string(sortOrder) + "</integer>\n"
         "\t<key>level</key>\n\t<integer>" + std::to_string(level) + "</integer>\n"
         "</dict>\n</plist>\n";
}

// A manager of the folder <test root>/presets/<test>/Module/Presets with extension VelmSovenn.
class VelmPresetManagerFolder : public testing::Test {
 protected:
  void SetUp() override {
    // Using the test's name keeps each test's files apart, so files left from one test never
    // appear in another's listings.
    module = VelmTest::TestRoot() + "/presets/" + testing::UnitTest::GetInstance()->current_test_info()->name() +
             "/Module";
    presets = module + "/Presets";
    manager = CoreRef<VelmPresetManager>::Adopt(
        new VelmPresetManager(VelmString(module.c_str()), VelmString("Presets"), VelmString("VelmSovenn")));
  }
  // The callback is process-wide, so a test that fails before resetting it would otherwise reorder
  // every later listing.
  void TearDown() override { VelmPresetManager::setPresetSortCallback(nullptr); }

  void Write(const std::string& relative, const std::string& contents) {
    ASSERT_TRUE(VelmTest::WriteFile(presets + "/" + relative, contents)) << relative;
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(presets + "/" + relative); }
  // The entries of a folder below the preset folder, sorted.
  Names Entries(const std::string& relative) const {
    Names names;
    for (const auto& entry : std::filesystem::directory_iterator(presets + "/" + relative)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no defined order, so the entries are sorted to make comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string module;
  std::string presets;
  CoreRef<VelmPresetManager> manager;
  LevelFactory factory;
};

TEST_F(VelmPresetManagerFolder, InitialisationCreatesTheFolderAndDotsTheExtension) {
  // The folder exists only because the manager's constructor made it, since SetUp writes nothing.
  EXPECT_TRUE(std::filesystem::is_directory(presets));
  EXPECT_EQ(Text(manager->getModuleDataPath()), module);
  EXPECT_EQ(Text(manager->getPresetFolderName()), "Presets");
  // A manager built from a folder rather than a product reports type -1.
  EXPECT_EQ(manager->getType(), -1);
  EXPECT_TRUE(manager->useCategoryExclusionList());
  const struct {
    const char* given;
    const char* used;
  } cases[] = {{"VelmSovenn", ".VelmSovenn"}, {".VelmSovenn", ".VelmSovenn"}};
  for (const auto& c : cases) {
    VelmPresetManager other(VelmString(module.c_str()), VelmString("Presets"), VelmString(c.given));
    EXPECT_EQ(Text(other.getFileExtension()), c.used);
  }
  // A default-constructed manager has no folder, so every listing is expected to be empty.
  VelmPresetManager empty;
  EXPECT_EQ(empty.getType(), -1);
  EXPECT_TRUE(empty.getCategories().empty());
  EXPECT_TRUE(empty.getPresets(VelmString("")).empty());
}

TEST_F(VelmPresetManagerFolder, ListsOnlyFilesOfItsExtension) {
  // Only the last extension is stripped, so "a.b" keeps its inner dot. The match is
  // case-sensitive, so "d.velmsovenn" is left out, and a bare "VelmSovenn" with no dot is left out
  // too. "top" lies outside "Mono".
  for (const char* file : {"Mono/b.VelmSovenn", "Mono/a.b.VelmSovenn", "Mono/c.txt", "Mono/d.velmsovenn",
                           "Mono/VelmSovenn", "top.VelmSovenn"}) {
    Write(file, PresetFile("x"));
  }
  EXPECT_EQ(Texts(manager->getPresets(VelmString("Mono"))), (Names{"a.b", "b"}));
  EXPECT_EQ(Texts(manager->getPresets(VelmString(""))), (Names{"top"})) << "no category: the preset folder";
  EXPECT_TRUE(manager->getPresets(VelmString("Missing")).empty());
  // Works on the names alone: folders are cut off, other extensions are dropped, and the input
  // order is kept rather than sorted.
  EXPECT_EQ(Texts(manager->presetNamesFromFileNames({VelmString("/x/y/z.e.VelmSovenn"), VelmString("q.png"),
                                                     VelmString("r.VelmSovenn")})),
            (Names{"z.e", "r"}))
      << "order kept, folders dropped";
}

TEST_F(VelmPresetManagerFolder, ExcludedCategoriesAreHiddenWhileTheListIsInUse) {
  // An "__exclude" file marks its folder as hidden. A loose preset file is not a category, but an
  // empty folder is.
  for (const char* file : {"B/one.VelmSovenn", "A/two.VelmSovenn", "Hidden/__exclude", "loose.VelmSovenn"}) {
    Write(file, "");
  }
  VelmTest::MakeDirs(presets + "/Empty");
  EXPECT_EQ(Texts(manager->getCategories()), (Names{"A", "B", "Empty"}));
  const VelmPresetNameList all{VelmString("A"), VelmString("Hidden"), VelmString("B")};
  // Only the names that are both given and marked are returned, so "A" and "B" drop out.
  EXPECT_EQ(Texts(manager->buildCategoryExclusionList(all)), (Names{"Hidden"}));
  manager->setUseCategoryExclusionList(false);
  // With the list off, the marked folder shows again and buildCategoryExclusionList returns
  // nothing.
  EXPECT_EQ(Texts(manager->getCategories()), (Names{"A", "B", "Empty", "Hidden"}));
  EXPECT_TRUE(manager->buildCategoryExclusionList(all).empty());
}

TEST_F(VelmPresetManagerFolder, CustomOrderSortsBySortOrderWithNameOrderForTies) {
  const struct {
    const char* name;
    int order;
  } files[] = {{"a", 5}, {"b", 0}, {"c", 5}, {"d", 2}, {"e", -1}};
  // Sorted by order, -1, 0, 2, 5, 5 gives e, b, d, a, c. The tie between a and c at 5 falls back
  // to name order.
  for (const auto& f : files) Write(std::string("Cat/") + f.name + ".VelmSovenn", PresetFile(f.name, f.order));
  // Truncated XML that cannot be parsed into a dictionary.
  Write("Cat/broken.VelmSovenn", "<plist><dict><key>");
  LogCapture log;
  // The broken file has no sort order to read, so it is left out of the custom order and a message
  // is logged instead.
  EXPECT_EQ(Texts(manager->getPresetsByCustomSortOrder(VelmString("Cat"))), (Names{"e", "b", "d", "a", "c"}));
  EXPECT_NE(log.All().find("createDictionary: Could not create dictionary for '" + presets +
                           "/Cat/broken.VelmSovenn'"),
            std::string::npos)
      << log.All();
  // The plain listing looks only at file names, so the broken file still appears, in name order.
  EXPECT_EQ(Texts(manager->getPresets(VelmString("Cat"))), (Names{"a", "b", "broken", "c", "d", "e"}));
}

TEST_F(VelmPresetManagerFolder, SortCallbackOrdersEveryListing) {
  for (const char* file : {"x.VelmSovenn", "y.VelmSovenn", "z.VelmSovenn"}) Write(file, PresetFile("p"));
  // The callback receives the name-sorted list and its result is used as the listing, so reversing
  // it gives z, y, x.
  VelmPresetManager::setPresetSortCallback([](VelmPresetNameList names) {
    return VelmPresetNameList(names.rbegin(), names.rend());
  });
  EXPECT_EQ(Texts(manager->getPresets(VelmString(""))), (Names{"z", "y", "x"}));
  VelmPresetManager::setPresetSortCallback(nullptr);
  // Clearing the callback restores plain name order.
  EXPECT_EQ(Texts(manager->getPresets(VelmString(""))), (Names{"x", "y", "z"}));
}

TEST_F(VelmPresetManagerFolder, SavedPresetsLoadBack) {
  ASSERT_TRUE(manager->addCategory(VelmString("Mono")));
  EXPECT_TRUE(manager->categoryExists(VelmString("Mono")));
  LevelPreset preset;
  preset.setName(VelmString("Deep Blue"));
  preset.setAuthor(VelmString("Ann"));
  preset.setCustomSortOrder(3);
  ASSERT_TRUE(manager->savePreset(VelmString("Mono"), &preset));
  // Exactly one entry means the save left no temporary file beside the preset.
  EXPECT_EQ(Entries("Mono"), (Names{"Deep Blue.VelmSovenn"})) << "written whole: no temporary file stays";
  const std::string xml = VelmTest::ReadFile(presets + "/Mono/Deep Blue.VelmSovenn");
  EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
  EXPECT_NE(xml.find("<key>author</key>"), std::string::npos);
  EXPECT_TRUE(manager->presetExists(VelmString("Mono"), VelmString("Deep Blue")));

  VelmPreset* loaded = manager->loadPreset(VelmString("Mono"), &factory, VelmString("Deep Blue"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Text(loaded->name()), "Deep Blue");
  EXPECT_EQ(Text(loaded->author()), "Ann");
  EXPECT_EQ(loaded->customSortOrder(), 3);
  // Presets handed out by loadPreset go back through releasePreset, which also accepts null.
  VelmPresetManager::releasePreset(loaded);
  VelmPresetManager::releasePreset(nullptr);

  auto url = CFRef<CFURLRef>::Adopt(manager->copyPresetURL(VelmString("Mono"), VelmString("Deep Blue")));
  EXPECT_EQ(PathOf(url), presets + "/Mono/Deep Blue.VelmSovenn");
  // The image is looked up as "<name>.png" in the category folder.
  auto image = CFRef<CFURLRef>::Adopt(manager->getCategoryImagePath(VelmString("Mono"), VelmString("cover")));
  EXPECT_EQ(PathOf(image), presets + "/Mono/cover.png");

  EXPECT_EQ(manager->loadPreset(VelmString("Mono"), &factory, VelmString("Missing")), nullptr);
  EXPECT_TRUE(manager->deletePreset(VelmString("Mono"), VelmString("Deep Blue")));
  EXPECT_FALSE(manager->presetExists(VelmString("Mono"), VelmString("Deep Blue")));
  // Deleting a file that is already gone still reports success.
  EXPECT_TRUE(manager->deletePreset(VelmString("Mono"), VelmString("Deep Blue"))) << "a missing file is deleted";
}

TEST_F(VelmPresetManagerFolder, SavingIntoAMissingCategoryFailsAndWritesNothing) {
  LogCapture log;
  LevelPreset preset;
  preset.setName(VelmString("Lost"));
  // The category folder is not created on the fly, so opening the file fails and nothing is
  // written.
  EXPECT_FALSE(manager->savePreset(VelmString("Nowhere"), &preset));
  EXPECT_FALSE(Exists("Nowhere"));
  EXPECT_NE(log.All().find("write: Could not open file '" + presets + "/Nowhere/Lost.VelmSovenn' for writing"),
            std::string::npos)
      << log.All();
  // An empty category with a null preset also fails.
  EXPECT_FALSE(manager->savePreset(VelmString(""), nullptr));
}

TEST_F(VelmPresetManagerFolder, NamesThatLeaveTheFolderAreRefused) {
  ASSERT_TRUE(manager->addCategory(VelmString("Safe")));
  Write("Safe/keep.VelmSovenn", PresetFile("keep"));
  Write("keep.VelmSovenn", PresetFile("keep"));
  // Each name either is empty, is a dot entry, or contains a slash, so every one would resolve
  // outside its own slot in the preset folder.
  const char* badNames[] = {"", ".", "..", "../escape", "a/b", "/abs"};
  for (const char* bad : badNames) {
    LogCapture log;
    const VelmString name(bad);
    LevelPreset preset;
    preset.setName(name);
    EXPECT_FALSE(manager->savePreset(VelmString("Safe"), &preset)) << bad;
    // The same bad string is tried as a category name as well as a preset name.
    EXPECT_FALSE(manager->savePreset(name, &preset)) << bad;
    EXPECT_EQ(manager->loadPreset(VelmString("Safe"), &factory, name), nullptr) << bad;
    EXPECT_FALSE(manager->presetExists(VelmString("Safe"), name)) << bad;
    EXPECT_FALSE(manager->deletePreset(VelmString("Safe"), name)) << bad;
    EXPECT_EQ(manager->copyPresetURL(VelmString("Safe"), name), nullptr) << bad;
    EXPECT_EQ(manager->getCategoryImagePath(VelmString("Safe"), name), nullptr) << bad;
    EXPECT_FALSE(manager->renamePreset(VelmString("Safe"), VelmString("keep"), name, &factory)) << bad;
    EXPECT_FALSE(manager->addCategory(name)) << bad;
    EXPECT_FALSE(manager->deleteCategory(name)) << bad;
    EXPECT_FALSE(manager->categoryExists(name)) << bad;
    // Each refusal, whether of a preset or a category name, is expected to log this text.
    EXPECT_NE(log.All().find("Refused category"), std::string::npos) << bad;
  }
  EXPECT_EQ(Entries(""), (Names{"Safe", "keep.VelmSovenn"})) << "the preset folder is untouched";
  EXPECT_EQ(Entries("Safe"), (Names{"keep.VelmSovenn"}));
  // The module folder holds only the preset folder, so nothing was written one level up through
  // "..".
  EXPECT_EQ(Entries(".."), (Names{"Presets"})) << "nothing was written beside the preset folder";
}

TEST_F(VelmPresetManagerFolder, RenameMovesThePresetToItsNewName) {
  ASSERT_TRUE(manager->addCategory(VelmString("Cat")));
  Write("Cat/old.VelmSovenn", PresetFile("old", 4, 7));
  // A preset that exists only as a file is first loaded through the factory, then saved under the
  // new name, and the old file is removed.
  ASSERT_TRUE(manager->renamePreset(VelmString("Cat"), VelmString("old"), VelmString("new"), &factory));
  EXPECT_EQ(Entries("Cat"), (Names{"new.VelmSovenn"}));
  VelmPreset* renamed = manager->loadPreset(VelmString("Cat"), &factory, VelmString("new"));
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(Text(renamed->name()), "new");
  // The new name is written into the preset, while its other values, such as the sort order 4,
  // carry over.
  EXPECT_EQ(renamed->customSortOrder(), 4);
  VelmPresetManager::releasePreset(renamed);

  // Renaming to the current name succeeds and must not delete the only copy.
  EXPECT_TRUE(manager->renamePreset(VelmString("Cat"), VelmString("new"), VelmString("new"), &factory));
  EXPECT_EQ(Entries("Cat"), (Names{"new.VelmSovenn"})) << "renaming to the same name keeps the preset";

  LogCapture log;
  EXPECT_FALSE(manager->renamePreset(VelmString("Cat"), VelmString("absent"), VelmString("x"), &factory));
  // A source preset that cannot be loaded makes the rename fail before anything is written.
  EXPECT_NE(log.All().find("renamePreset: Could load preset 'absent' in category 'Cat'"), std::string::npos);
}

TEST_F(VelmPresetManagerFolder, LoadingACategorySkipsWhatDoesNotLoad) {
  Write("Cat/b.VelmSovenn", PresetFile("b", 1, 20));
  Write("Cat/a.VelmSovenn", PresetFile("a", 9, 10));
  // Text that is not a property list, so its preset cannot be loaded.
  Write("Cat/bad.VelmSovenn", "garbage");
  // This file keeps its name and sort order inside a nested presetCommonData dictionary rather
  // than at the top level.
  Write("Cat/c.VelmSovenn",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>presetCommonData</key>"
        "<dict><key>presetName</key><string>c</string><key>sortOrder</key><integer>-2</integer></dict>"
        "</dict></plist>\n");
  LogCapture log;
  VelmPresetList list = manager->loadCategory(&factory, VelmString("Cat"));
  // Three of the four files load, in name order a, b, c, and the unreadable one is skipped with a
  // log message.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(Text(list[0]->name()), "a");
  EXPECT_EQ(static_cast<LevelPreset*>(list[0])->level, 10);
  EXPECT_EQ(Text(list[2]->name()), "c");
  EXPECT_NE(log.All().find("loadCategory: Could not load preset 'bad' in category 'Cat' (" + module + ", Presets)"),
            std::string::npos)
      << log.All();
  VelmPresetManager::releasePresetList(list);
  // releasePresetList releases every preset and empties the vector it was given.
  EXPECT_TRUE(list.empty());

  VelmPresetList ordered = manager->loadCategoryByCustomSortOrder(&factory, VelmString("Cat"));
  std::vector<std::string> names;
  for (VelmPreset* p : ordered) names.push_back(Text(p->name()));
  // Sorted by order, -2, 1, 9 gives c, b, a; c counts only because its nested sortOrder is read.
  EXPECT_EQ(names, (Names{"c", "b", "a"})) << "a nested sort order counts";
  VelmPresetManager::releasePresetList(ordered);

  log.Clear();
  // With refuse set, the factory makes no preset, so every file fails. Each failure is logged once
  // by load and once by loadCategory; the latter message has no category part when the category is
  // empty.
  factory.refuse = true;
  Write("top.VelmSovenn", PresetFile("top"));
  EXPECT_TRUE(manager->loadCategory(&factory, VelmString("")).empty());
  EXPECT_NE(log.All().find("load: Could not create preset from factory for file '" + presets + "/top.VelmSovenn'"),
            std::string::npos);
  EXPECT_NE(log.All().find("loadCategory: Could not load preset 'top' (" + module + ", Presets)"),
            std::string::npos);
}

TEST_F(VelmPresetManagerFolder, DeletingACategoryRemovesItsFolder) {
  Write("Gone/a.VelmSovenn", PresetFile("a"));
  Write("Gone/__exclude", "");
  Write("Kept/b.VelmSovenn", PresetFile("b"));
  // The folder goes even though it still holds a preset and the exclusion marker.
  EXPECT_TRUE(manager->deleteCategory(VelmString("Gone")));
  EXPECT_FALSE(manager->categoryExists(VelmString("Gone")));
  // The sibling category stays.
  EXPECT_EQ(Entries(""), (Names{"Kept"}));
}

TEST_F(VelmPresetManagerFolder, FavouritesCompareCanonically) {
  // The file name carries the accent as a single precomposed character, while the preset name
  // inside the file is plain "cafe".
  Write("Caf\xC3\xA9.VelmSovenn", PresetFile("cafe"));  // precomposed e-acute
  Write("Other/inner.VelmSovenn", PresetFile("inner"));
  manager->loadFavorites();
  // A decomposed spelling still matches, so favourite names are compared in a canonical Unicode
  // form.
  EXPECT_TRUE(manager->checkFavorites(VelmString("Cafe\xCC\x81")));  // e and a combining acute
  EXPECT_FALSE(manager->checkFavorites(VelmString("inner"))) << "only presets directly in the folder";
  // The name inside the file is not what is compared: plain "cafe" does not match the accented
  // file name.
  EXPECT_FALSE(manager->checkFavorites(VelmString("cafe")));
}

// ---- Managers of a product ----

const std::string kProductFolder = "/Velm/Velm Cirravel AI 2024";

__VelmProduct* Cirravel() { return VelmProductGetProduct(kVelmProductCirravel, nullptr); }

// Each type picks a root from an XDG variable and a folder inside the product's folder there.
// Construction is expected to create that folder.
TEST(VelmPresetManagerProduct, EachTypeFindsItsSupportFolder) {
  const struct {
    VelmPresetManagerType type;
    const char* root;
    const char* folder;
  } cases[] = {{0, "XDG_DATA_HOME", "Presets"},
               {1, "XDG_DATA_DIRS", "Presets"},
               {2, "XDG_DATA_DIRS", "Favorites"},
               {3, "XDG_DATA_DIRS", "FactoryPresets"}};
  for (const auto& c : cases) {
    VelmPresetManager manager(Cirravel(), c.type);
    EXPECT_EQ(manager.getType(), c.type);
    EXPECT_EQ(Text(manager.getModuleDataPath()), Env(c.root) + kProductFolder) << c.type;
    EXPECT_EQ(Text(manager.getPresetFolderName()), c.folder) << c.type;
    EXPECT_EQ(Text(manager.getFileExtension()), ".VelmCirravel");
    EXPECT_TRUE(std::filesystem::is_directory(Env(c.root) + kProductFolder + "/" + c.folder)) << c.type;
  }
  // The bool constructor maps true to type 0 and false to type 1.
  VelmPresetManager user(Cirravel(), true);
  EXPECT_EQ(user.getType(), 0);
  VelmPresetManager shared(Cirravel(), false);
  EXPECT_EQ(shared.getType(), 1);
}

TEST(VelmPresetManagerProduct, AnUnknownTypeOrProductLeavesAnEmptyManager) {
  LogCapture log;
  // Type 7 matches no case, and a null product yields no support URL. Both leave a manager without
  // a folder, on which every call below fails.
  VelmPresetManager wrongType(Cirravel(), 7);
  VelmPresetManager noProduct(nullptr, 0);
  for (VelmPresetManager* manager : {&wrongType, &noProduct}) {
    EXPECT_TRUE(Text(manager->getModuleDataPath()).empty());
    EXPECT_TRUE(manager->getCategories().empty());
    LevelPreset preset;
    preset.setName(VelmString("p"));
    EXPECT_FALSE(manager->savePreset(VelmString(""), &preset));
    EXPECT_FALSE(manager->addCategory(VelmString("c")));
    EXPECT_EQ(manager->copyPresetURL(VelmString(""), VelmString("p")), nullptr);
  }
  EXPECT_NE(log.All().find("initialize: Invalid preset manager type 7"), std::string::npos) << log.All();
  EXPECT_NE(log.All().find("initialize: Could not get support URL for product: (null), user: true, supportType: 3"),
            std::string::npos)
      << log.All();
}

TEST(VelmPresetManagerProduct, FavouritesRedirectByCategory) {
  const std::string shared = Env("XDG_DATA_DIRS") + kProductFolder + "/Favorites";
  const std::string mine = Env("XDG_DATA_HOME") + kProductFolder + "/Favorites";
  // Neither holds what an earlier run of this test wrote.
  std::filesystem::remove_all(shared);
  std::filesystem::remove_all(mine);
  VelmPresetManager manager(Cirravel(), kVelmPresetManagerTypeFavorites);
  EXPECT_TRUE(std::filesystem::is_directory(mine)) << "the user's favourites folder is made";
  // With both folders empty, only the "Favorites" category is listed.
  EXPECT_EQ(Texts(manager.getCategories()), (Names{"Favorites"}));

  ASSERT_TRUE(VelmTest::WriteFile(shared + "/Look.VelmCirravel", PresetFile("Look")));
  ASSERT_TRUE(VelmTest::WriteFile(mine + "/Own.VelmCirravel", PresetFile("Own")));
  // The second category is listed once the shared folder holds a preset.
  EXPECT_EQ(Texts(manager.getCategories()), (Names{"Favorites", "Kesto Favorite Looks"}));

  // A category other than the shared one, here one that does not exist, resolves to the user's
  // folder.
  auto user = CFRef<CFURLRef>::Adopt(manager.copyPresetURL(VelmString("Mine"), VelmString("x")));
  EXPECT_EQ(PathOf(user), mine + "/x.VelmCirravel");
  // The shared category's name resolves to the shared folder instead.
  auto maker = CFRef<CFURLRef>::Adopt(manager.copyPresetURL(VelmString("Kesto Favorite Looks"), VelmString("x")));
  EXPECT_EQ(PathOf(maker), shared + "/x.VelmCirravel");

  EXPECT_EQ(Texts(manager.getPresets(VelmString("Favorites"))), (Names{"Own"}));
  EXPECT_EQ(Texts(manager.getPresets(VelmString("Kesto Favorite Looks"))), (Names{"Look"}));
  LevelFactory factory;
  // An unknown category is expected to load from the user's folder, where "Own" was written.
  VelmPreset* own = manager.loadPreset(VelmString("Anything"), &factory, VelmString("Own"));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(Text(own->name()), "Own");
  VelmPresetManager::releasePreset(own);

  manager.loadFavorites();
  // The favourites list is expected to hold presets of the shared folder ("Look") but not of the
  // user's folder ("Own").
  EXPECT_TRUE(manager.checkFavorites(VelmString("Look")));
  EXPECT_FALSE(manager.checkFavorites(VelmString("Own")));
}

}  // namespace
}  // namespace velm_preset_manager_tests
