/*
 * Tests BaseProduct on products taken from BaseProductMgr's shared instance. They cover support
 * folders under the user and shared maker folders, language-specific preset folders, creating
 * folders, and refusing sub paths and file names that climb out. They also cover preset and log
 * paths, cached support and launch URLs, IPC ports read from server-data property lists, and
 * helper server-data files. Most checks go through SupportPath, which gives each resolved URL as a
 * path relative to the maker folder so table rows stay short. Products, their caches, the default
 * language and created folders live for the whole process, so some tests first remove what earlier
 * runs may have left.
 */
#include "Base/BaseProduct.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Base/BaseProductMgr.h"
#include "LogCapture.h"
#include "OutParamTestSupport.h"
#include "ProductTestSupport.h"
#include "TestRoot.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmLocale.h"
#include "VelmCore/VelmProductConstants.h"

namespace {

using ProductTest::Env;
using ProductTest::PathOf;
using ProductTest::Text;

// The user's maker folder, the Velm folder under XDG_DATA_HOME, which every user-side expectation
// below is measured against.
std::string UserMaker() { return Env("XDG_DATA_HOME") + "/Velm"; }
// The shared maker folder under XDG_DATA_DIRS, used for all-users folders (user == false).
std::string SharedMaker() { return Env("XDG_DATA_DIRS") + "/Velm"; }

// True only when stat succeeds and the entry is a directory, so a missing path and a plain file
// both give false.
bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A null result is recorded as a test failure and is still returned, so a wrong product name shows
// up in the report.
BaseProduct* Product(CFStringRef name, CFStringRef version = nullptr) {
  BaseProduct* product = BaseProductMgr::GetSharedInstance()->GetProduct(name, version);
  EXPECT_NE(product, nullptr);
  return product;
}

// Resolves a support folder and gives its path relative to the user's maker folder.
std::string SupportPath(BaseProduct* product, VelmProductSupportType type, CFStringRef subPath, bool user = true,
                        bool create = false) {
  // A failing status is returned as text such as "status 5", so a table mismatch shows the code
  // instead of a path.
  CFURLRef url = nullptr;
  const VelmErrorStatus status = product->GetSupportUrlCopy(user, type, subPath, create, &url);
  if (status != 0) return "status " + std::to_string(status);
  // The URL is held until the function returns, so the copied reference is released on every path
  // below.
  auto held = CFRef<CFURLRef>::Adopt(url);
  const std::string path = PathOf(url);
  const std::string maker = user ? UserMaker() : SharedMaker();
  // Strips the maker folder and its slash only when the path starts with both. For example
  // "<maker>/Extras 2024/Borders" becomes "Extras 2024/Borders". A path elsewhere is returned
  // whole, and a call that succeeds with no URL yields the "(null)" text the tables expect.
  if (path.compare(0, maker.size() + 1, maker + "/") == 0) return path.substr(maker.size() + 1);
  return path;
}

// Sets the default language code for one scope and passes nullptr in the destructor, so the
// override also ends when an ASSERT leaves the test early.
class LanguageOverride {
 public:
  explicit LanguageOverride(CFStringRef code) { VelmLocaleSetDefaultLanguageCode(code); }
  ~LanguageOverride() { VelmLocaleSetDefaultLanguageCode(nullptr); }
};

// One row of the support-type table: the type, an optional sub path, and the relative path
// expected for each of the two products.
struct SupportCase {
  VelmProductSupportType type;
  const char* subPath;
  const char* quorvane;  // largeAndSmallSubFolders set
  const char* mirodane;  // largeAndSmallSubFolders clear
};

}  // namespace

// Quorvane has largeAndSmallSubFolders set and Mirodane has it clear, so each row shows both
// forms. For type 5 with "Frames", Quorvane gives "Extras 2024/Borders/Frames/Small" and Mirodane
// "Extras 2024/Borders/Small". Types 1, 4, 16 and 18 ignore the sub path. Type 15 puts a sub path
// in place of "Favorites". Types 0, 17, 19, 27 and -3 succeed with no URL.
TEST(BaseProduct, SupportTypesResolveBelowTheirBase) {
  const SupportCase cases[] = {
      {1, nullptr, "Velm Quorvane 2024", "Velm Mirodane AI 2024"},
      {1, "ignored", "Velm Quorvane 2024", "Velm Mirodane AI 2024"},
      {2, nullptr, "Extras 2024", "Extras 2024"},
      {3, nullptr, "Velm Quorvane 2024/Presets", "Velm Mirodane AI 2024/Presets"},
      {3, "Portraits/Warm", "Velm Quorvane 2024/Presets/Portraits/Warm", "Velm Mirodane AI 2024/Presets/Portraits/Warm"},
      {4, "ignored", "Velm Quorvane 2024/FilmGrains", "Velm Mirodane AI 2024/FilmGrains"},
      {5, nullptr, "Extras 2024/Borders", "Extras 2024/Borders"},
      {5, "Frames", "Extras 2024/Borders/Frames/Small", "Extras 2024/Borders/Small"},
      {6, "Frames", "Extras 2024/Borders/Frames", "Extras 2024/Borders"},
      {7, "Paper", "Extras 2024/Textures/Paper/Small", "Extras 2024/Textures/Small"},
      {8, nullptr, "Extras 2024/Textures", "Extras 2024/Textures"},
      {9, "a/b", "Extras 2024/Backgrounds/a/b", "Extras 2024/Backgrounds/a/b"},
      {10, nullptr, "Velm Quorvane 2024/FactoryPresets", "Velm Mirodane AI 2024/FactoryPresets"},
      {10, "Cat", "Velm Quorvane 2024/FactoryPresets/Cat", "Velm Mirodane AI 2024/FactoryPresets/Cat"},
      {11, nullptr, "Velm Quorvane 2024/TonerPresets", "Velm Mirodane AI 2024/TonerPresets"},
      {12, nullptr, "Velm Quorvane 2024/Tutorial", "Velm Mirodane AI 2024/Tutorial"},
      {13, nullptr, "Velm Quorvane 2024/DuotonePresets", "Velm Mirodane AI 2024/DuotonePresets"},
      {14, nullptr, "Velm Quorvane 2024/PhotoFilterPresets", "Velm Mirodane AI 2024/PhotoFilterPresets"},
      {15, nullptr, "Velm Quorvane 2024/Favorites", "Velm Mirodane AI 2024/Favorites"},
      {15, "Mine", "Velm Quorvane 2024/Mine", "Velm Mirodane AI 2024/Mine"},
      {16, "x", "Velm Quorvane 2024/Lens Presets", "Velm Mirodane AI 2024/Lens Presets"},
      {17, nullptr, "(null)", "(null)"},
      {18, "x", "Common 2024", "Common 2024"},
      {19, nullptr, "(null)", "(null)"},
      {20, "Film", "Extras 2024/LUTs/Film", "Extras 2024/LUTs/Film"},
      {21, nullptr, "Extras 2024/Brushes", "Extras 2024/Brushes"},
      {22, "W", "Extras 2024/Watermarks/W", "Extras 2024/Watermarks/W"},
      {23, "S", "Extras 2024/Sun Flares/S/Small", "Extras 2024/Sun Flares/Small"},
      {24, "S", "Extras 2024/Sun Flares/S", "Extras 2024/Sun Flares"},
      {25, "K", "Extras 2024/Skies/K/Small", "Extras 2024/Skies/Small"},
      {26, nullptr, "Extras 2024/Skies", "Extras 2024/Skies"},
      {0, nullptr, "(null)", "(null)"},
      {27, nullptr, "(null)", "(null)"},
      {-3, nullptr, "(null)", "(null)"},
  };
  BaseProduct* quorvane = Product(kVelmProductQuorvane);
  BaseProduct* mirodane = Product(kVelmProductTesselMirodane);
  for (const SupportCase& c : cases) {
    // A null subPath stays null here, so rows without one test the call with no sub path at all.
    auto sub = CFRef<CFStringRef>::Adopt(
        c.subPath ? CFStringCreateWithCString(nullptr, c.subPath, kCFStringEncodingUTF8) : nullptr);
    EXPECT_EQ(SupportPath(quorvane, c.type, sub), c.quorvane) << "type " << c.type;
    EXPECT_EQ(SupportPath(mirodane, c.type, sub), c.mirodane) << "type " << c.type;
  }
}

TEST(BaseProduct, AllUsersFoldersLieInTheSharedMakerFolder) {
  BaseProduct* quorvane = Product(kVelmProductQuorvane);
  // With user == false the path is measured from the shared maker folder, and the product and
  // common folders keep the same names as on the user side.
  EXPECT_EQ(SupportPath(quorvane, 1, nullptr, false), "Velm Quorvane 2024");
  EXPECT_EQ(SupportPath(quorvane, 18, nullptr, false), "Common 2024");
  EXPECT_TRUE(IsDirectory(SharedMaker())) << "the maker folder is made when missing";
}

// Under German, shared presets, factory presets and favorites take the ".de" folders, while a
// user's own Presets folder keeps its plain name.
TEST(BaseProduct, GermanLanguageSelectsGermanPresetFolders) {
  BaseProduct* product = Product(kVelmProductTesselSovenn);
  LanguageOverride german(kVelmLocaleLanguageCodeDE);
  EXPECT_EQ(SupportPath(product, 3, nullptr, false), "Velm Sovenn 2024/Presets.de");
  EXPECT_EQ(SupportPath(product, 3, nullptr, true), "Velm Sovenn 2024/Presets") << "a user's presets stay";
  EXPECT_EQ(SupportPath(product, 10, CFSTR("C"), true), "Velm Sovenn 2024/FactoryPresets.de/C");
  EXPECT_EQ(SupportPath(product, 15, nullptr, true), "Velm Sovenn 2024/Favorites.de");
  EXPECT_EQ(Text(product->GetPresetPath(false)), "Presets.de");
  EXPECT_EQ(Text(product->GetPresetPath(true)), "Presets");
  EXPECT_EQ(Text(product->GetFavoritePath()), "Favorites.de");
  EXPECT_EQ(Text(product->GetFactoryPresetPath()), "FactoryPresets.de");
  {
    // The inner scope sets "DE", which does not select the German folders, so the language code is
    // matched case by case.
    LanguageOverride upper(CFSTR("DE"));
    EXPECT_EQ(SupportPath(product, 3, nullptr, false), "Velm Sovenn 2024/Presets") << "compared with case";
  }
}

// Creates folders with create == true. The folders are removed first so that each IsDirectory
// check shows what this call made.
TEST(BaseProduct, CreateMakesTheFolderAndNullTypesStillMakeTheProductFolder) {
  BaseProduct* product = Product(kVelmProductKalvoren);
  const std::string support = UserMaker() + "/Velm Kalvoren 2024";
  std::error_code ignored;  // another test of the process may have made it
  std::filesystem::remove_all(support, ignored);
  std::filesystem::remove_all(UserMaker() + "/Extras 2024", ignored);
  EXPECT_FALSE(IsDirectory(support));
  // Type 17 gives no URL, yet with create set the product's own folder is made anyway, as the next
  // line checks.
  EXPECT_EQ(SupportPath(product, 17, nullptr, true, true), "(null)");
  EXPECT_TRUE(IsDirectory(support));
  EXPECT_EQ(SupportPath(product, 19, nullptr, true, true), "(null)");

  // Kalvoren resolves like Mirodane, without the sub path before "Small", and every missing level
  // of the nested path is created.
  EXPECT_EQ(SupportPath(product, 5, CFSTR("Frames"), true, true), "Extras 2024/Borders/Small");
  EXPECT_TRUE(IsDirectory(UserMaker() + "/Extras 2024/Borders/Small"));
  // A sub path of several levels is made in full below Presets.
  EXPECT_EQ(SupportPath(product, 3, CFSTR("A/B"), true, true), "Velm Kalvoren 2024/Presets/A/B");
  EXPECT_TRUE(IsDirectory(support + "/Presets/A/B"));
}

// The common folder depends only on the version: two different products share "Common 2024", and
// the previous version gets "Common 2023".
TEST(BaseProduct, CommonFolderIsSharedByEveryProductOfAVersion) {
  EXPECT_EQ(SupportPath(Product(kVelmProductQuorvane), 18, nullptr), "Common 2024");
  EXPECT_EQ(SupportPath(Product(kVelmProductAppManager), 18, nullptr), "Common 2024");
  EXPECT_EQ(SupportPath(Product(kVelmProductQuorvane, kVelmPreviousProductVersionNumber), 18, nullptr),
            "Common 2023");
}

// The two loops check sub paths and file names. Any ".." component in a sub path is refused. A
// file name that is empty, "." or "..", or contains a slash, is refused too.
TEST(BaseProduct, SubPathsAndFileNamesMayNotClimbOut) {
  BaseProduct* product = Product(kVelmProductQuorvane);
  const char* badSubPaths[] = {"..", "../x", "a/../../b", "a/.."};
  for (const char* bad : badSubPaths) {
    auto sub = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, bad, kCFStringEncodingUTF8));
    // A non-null sentinel that is never dereferenced. The sub-path loop checks only the status,
    // and the file-name loop also checks that the URL was set to null.
    CFURLRef url = reinterpret_cast<CFURLRef>(1);
    EXPECT_EQ(product->GetSupportUrlCopy(true, 3, sub, false, &url), kVelmErrBadParameter) << bad;
  }
  const char* badNames[] = {"", ".", "..", "a/b", "../x"};
  for (const char* bad : badNames) {
    auto name = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, bad, kCFStringEncodingUTF8));
    CFURLRef url = reinterpret_cast<CFURLRef>(1);
    EXPECT_EQ(product->GetSupportFileUrlCopy(true, 1, nullptr, name, false, &url), kVelmErrBadParameter) << bad;
    EXPECT_EQ(url, nullptr);
  }
  CFRef<CFURLRef> url;
  // A valid name is appended below the type's folder: type 12 with "Intro.mov" ends in
  // ".../Tutorial/Intro.mov".
  ASSERT_EQ(product->GetSupportFileUrlCopy(true, 12, nullptr, CFSTR("Intro.mov"), false, Out(url)), 0);
  EXPECT_EQ(PathOf(url), UserMaker() + "/Velm Quorvane 2024/Tutorial/Intro.mov");
  // A type that yields no folder still succeeds and leaves the URL null, even when a file name is
  // given.
  ASSERT_EQ(product->GetSupportFileUrlCopy(true, 17, nullptr, CFSTR("x"), false, Out(url)), 0);
  EXPECT_EQ(url.get(), nullptr);
}

// CreatePresetPath puts factory presets (true) below the shared maker folder and a user's presets
// (false) below the user one. It adds the product's preset extension as the file suffix and
// creates no folders.
TEST(BaseProduct, PresetPathsCarryThePresetExtension) {
  BaseProduct* sovenn = Product(kVelmProductTesselSovenn);
  CFRef<CFURLRef> url;
  ASSERT_EQ(sovenn->CreatePresetPath(CFSTR("Portrait"), CFSTR("Soft Light"), true, Out(url)), 0);
  EXPECT_EQ(PathOf(url), SharedMaker() + "/Velm Sovenn 2024/FactoryPresets/Portrait/Soft Light.VelmSovenn");
  ASSERT_EQ(sovenn->CreatePresetPath(CFSTR("Portrait"), CFSTR("Mine"), false, Out(url)), 0);
  EXPECT_EQ(PathOf(url), UserMaker() + "/Velm Sovenn 2024/Presets/Portrait/Mine.VelmSovenn");
  EXPECT_FALSE(IsDirectory(UserMaker() + "/Velm Sovenn 2024/Presets/Portrait")) << "nothing is created";

  CFURLRef refused = reinterpret_cast<CFURLRef>(1);
  // A preset name that climbs out is refused and the out parameter is set to null.
  EXPECT_EQ(sovenn->CreatePresetPath(CFSTR("P"), CFSTR("../../evil"), false, &refused), kVelmErrBadParameter);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(Product(kVelmProductQuorvane)->CreatePresetPath(CFSTR("P"), CFSTR("x"), false, Out(url)),
            kVelmErrNotSupported)
      << "a product without a preset extension";
}

// The log file sits in the folder of the requested version, "2023" here, and that folder is
// created by the call.
TEST(BaseProduct, LogFileIsNamedAfterTheProductInItsUserFolder) {
  BaseProduct* product = Product(kVelmProductTesselLumatrix, CFSTR("2023"));
  CFRef<CFURLRef> url;
  ASSERT_EQ(product->GetLogFilePathCopy(Out(url)), 0);
  EXPECT_EQ(PathOf(url), UserMaker() + "/Velm Lumatrix 2023/Velm Lumatrix Log.txt");
  EXPECT_TRUE(IsDirectory(UserMaker() + "/Velm Lumatrix 2023"));
}

// GetSupportURLInternal returns a pointer the test does not release. The call with create == false
// and the call with create == true hand back the same object, and the all-users folder is a
// separate object in the shared maker folder.
TEST(BaseProduct, SupportFolderIsCachedOnceFound) {
  BaseProduct* product = Product(kVelmProductPravoni);
  CFURLRef first = nullptr, second = nullptr;
  ASSERT_EQ(product->GetSupportURLInternal(true, false, &first), 0);
  ASSERT_EQ(product->GetSupportURLInternal(true, true, &second), 0);
  EXPECT_EQ(first, second) << "borrowed from the product's cache";
  EXPECT_TRUE(IsDirectory(PathOf(second)));
  CFURLRef global = nullptr;
  ASSERT_EQ(product->GetSupportURLInternal(false, false, &global), 0);
  EXPECT_NE(global, first);
  EXPECT_EQ(PathOf(global), SharedMaker() + "/Velm Pravoni 2024");
}

// Eight threads make their first requests for the support URL, launch URL and helper service name
// together. Equal pointers across all threads show each cached value was filled once and shared.
TEST(BaseProduct, CachedFoldersAreFilledOnceUnderConcurrentFirstRequests) {
  BaseProduct* product = Product(kVelmProductTesselHesprin);
  constexpr size_t kThreads = 8;
  std::vector<CFURLRef> support(kThreads, nullptr), launch(kThreads, nullptr);
  std::vector<CFStringRef> names(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      product->GetSupportURLInternal(true, true, &support[i]);
      product->GetLaunchURL(&launch[i]);
      names[i] = product->GetHelperServiceName();
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < kThreads; ++i) {
    ASSERT_NE(support[i], nullptr);
    EXPECT_EQ(support[i], support[0]);
    EXPECT_EQ(launch[i], launch[0]);
    EXPECT_EQ(names[i], names[0]);
  }
  // The path is taken from the cached URL after the race, and the folder was created by the
  // threads' create == true requests.
  EXPECT_EQ(PathOf(support[0]), UserMaker() + "/Tessel Hesprin 2024");
  EXPECT_TRUE(IsDirectory(PathOf(support[0])));
}

// Creating Yarvel's all-users folder makes it appear in the active list, while Ibrelle is expected
// to be absent.
TEST(BaseProduct, ActiveProductsAreThoseWithAnAllUsersFolder) {
  BaseProduct* yarvel = Product(kVelmProductYarvel);
  CFRef<CFURLRef> url;
  ASSERT_EQ(yarvel->GetSupportUrlCopy(false, 1, nullptr, true, Out(url)), 0);
  // The list is a copy owned by the test and released when active leaves scope.
  auto active = CFRef<CFMutableArrayRef>::Adopt(BaseProductMgr::GetSharedInstance()->GetActiveProductsCopy());
  ASSERT_NE(active.get(), nullptr);
  EXPECT_TRUE(CFArrayContainsValue(active, CFRangeMake(0, CFArrayGetCount(active)), yarvel));
  EXPECT_FALSE(CFArrayContainsValue(active, CFRangeMake(0, CFArrayGetCount(active)), Product(kVelmProductIbrelle)));
}

// The launch URL is HOME/Applications/<folder>/<bundle>.app. It is given whether or not the bundle
// exists, and a second call returns the same object. For the application manager the bundle name
// drops the year its folder carries.
TEST(BaseProduct, LaunchLocationIsTheBundleInTheApplicationsFolder) {
  BaseProduct* product = Product(kVelmProductIbrelle);
  CFURLRef url = nullptr;
  ASSERT_EQ(product->GetLaunchURL(&url), 0);
  EXPECT_EQ(PathOf(url), Env("HOME") + "/Applications/Velm Ibrelle 2024/Velm Ibrelle 2024.app")
      << "given whether or not the bundle exists";
  CFURLRef again = nullptr;
  ASSERT_EQ(product->GetLaunchURL(&again), 0);
  EXPECT_EQ(again, url);

  CFURLRef manager = nullptr;
  ASSERT_EQ(Product(kVelmProductAppManager)->GetLaunchURL(&manager), 0);
  EXPECT_EQ(PathOf(manager),
            Env("HOME") + "/Applications/Velm Application Manager 2024/Velm Application Manager.app");
}

// With HOME pointing at a "Users (X86)" home and a bundle present under the matching plain "Users"
// home, the launch URL uses the plain home.
TEST(BaseProduct, LaunchLocationDropsX86WhenThatBundleExists) {
  const std::string home = Env("HOME");
  const std::string x86Home = VelmTest::TestRoot() + "/Users (X86)/me";
  const std::string plainHome = VelmTest::TestRoot() + "/Users/me";
  ASSERT_TRUE(VelmTest::MakeDirs(plainHome + "/Applications/Velm Zorrent 2024/Velm Zorrent 2024.app/Contents"));
  ::setenv("HOME", x86Home.c_str(), 1);
  CFURLRef url = nullptr;
  // The status is kept and HOME is restored before any ASSERT, so a failure here cannot leave HOME
  // changed for later tests.
  const VelmErrorStatus status = Product(kVelmProductZorrent)->GetLaunchURL(&url);
  ::setenv("HOME", home.c_str(), 1);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(PathOf(url), plainHome + "/Applications/Velm Zorrent 2024/Velm Zorrent 2024.app");
}

// Each out-of-range source returns 0xFFFFFFFF and zeroes pid, but leaves port at 1234.
TEST(BaseProduct, PortSourceOutsideTheRangeIsRefused) {
  BaseProduct* product = Product(kVelmProductQuorvane);
  UInt32 pid = 99;
  UInt16 port = 1234;
  for (VelmProductIPCPortSrcType source : {0, 4, -1}) {
    EXPECT_EQ(product->GetIPCPort(source, &pid, &port), static_cast<VelmErrorStatus>(0xFFFFFFFF)) << source;
    EXPECT_EQ(pid, 0u);
    EXPECT_EQ(port, 1234) << "the port is left as it was";
  }
}

// A missing ServerData.plist gives ENOENT and zeroes both outputs.
TEST(BaseProduct, ServerDataFileGivesPortAndPid) {
  BaseProduct* product = Product(kVelmProductBrastic);
  const std::string file = UserMaker() + "/Velm Brastic 2024/ServerData.plist";
  ::unlink(file.c_str());  // left by an earlier run of this test in the process
  UInt32 pid = 99;
  UInt16 port = 99;
  EXPECT_EQ(product->GetIPCPort(kVelmProductIPCPortSrcServerData, &pid, &port), ENOENT) << "no file yet";
  EXPECT_EQ(pid, 0u);
  EXPECT_EQ(port, 0);

  // With the file present the call returns 0 for every case. A missing key, a non-dictionary root
  // or text that is not a property list each give 0 for the value it lacks, rather than an error.
  struct Case {
    const char* contents;
    UInt16 port;
    UInt32 pid;
  } cases[] = {
      {"<plist version=\"1.0\"><dict><key>listen_port</key><integer>8080</integer><key>pid</key><integer>4321"
       "</integer></dict></plist>",
       8080, 4321},
      {"<plist version=\"1.0\"><dict><key>pid</key><integer>77</integer></dict></plist>", 0, 77},
      {"<plist version=\"1.0\"><array><integer>1</integer></array></plist>", 0, 0},
      {"not a property list", 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(VelmTest::WriteFile(file, c.contents));
    // Both outputs are reset to 99 each time, so an expected 0 proves the call wrote it.
    pid = port = 99;
    EXPECT_EQ(product->GetIPCPort(kVelmProductIPCPortSrcAuto, &pid, &port), 0) << c.contents;
    EXPECT_EQ(port, c.port) << c.contents;
    EXPECT_EQ(pid, c.pid) << c.contents;
  }
}

// Outside the sandbox every helper port source gives kVelmErrNotSupported and sets port to 0.
TEST(BaseProduct, HelperPortOutsideTheSandboxIsNotSupported) {
  BaseProduct* product = Product(kVelmProductQuorvane);
  for (VelmProductIPCPortSrcType source : {1, 2, 3}) {
    UInt16 port = 5;
    EXPECT_EQ(product->GetHelperIPCPort(source, &port), kVelmErrNotSupported) << source;
    EXPECT_EQ(port, 0);
  }
}

// The helper file is written with mode 0600 and without a DOCTYPE line. Reading it back gives the
// port, the writing process's pid and the version.
TEST(BaseProduct, HelperServerDataRoundTripsAndIsPrivate) {
  BaseProduct* product = Product(kVelmProductCirravel);
  ASSERT_EQ(product->WriteHelperServerData(40123, CFSTR("2024.1")), 0);
  const std::string file = UserMaker() + "/Velm Cirravel AI 2024/HelperServerData.plist";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string text = VelmTest::ReadFile(file);
  EXPECT_EQ(text.find("<!DOCTYPE"), std::string::npos);
  EXPECT_NE(text.find("<key>listen_port</key>"), std::string::npos);

  UInt16 port = 0;
  UInt32 pid = 0;
  CFRef<CFStringRef> version;
  ASSERT_EQ(product->ReadHelperServerDataCopy(&port, &pid, Out(version)), 0);
  EXPECT_EQ(port, 40123);
  EXPECT_EQ(pid, static_cast<UInt32>(::getpid()));
  ASSERT_NE(version.get(), nullptr);
  EXPECT_EQ(Text(version), "2024.1");

  // Writing again with a null version replaces the file, and the read then gives a null version.
  ASSERT_EQ(product->WriteHelperServerData(40124, nullptr), 0);
  ASSERT_EQ(product->ReadHelperServerDataCopy(&port, &pid, Out(version)), 0);
  EXPECT_EQ(port, 40124);
  EXPECT_EQ(version.get(), nullptr);

  // After deletion a read gives ENOENT and zeroes port, and deleting the missing file again still
  // returns 0.
  EXPECT_EQ(product->DeleteHelperServerData(), 0);
  EXPECT_EQ(product->ReadHelperServerDataCopy(&port, &pid, Out(version)), ENOENT);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(product->DeleteHelperServerData(), 0) << "deleting a missing file is not reported";
}

// A write into a folder that does not exist fails, and the logged line carries the returned status
// as its error number.
TEST(BaseProduct, FailingServerDataWriteIsLogged) {
  LogCapture log;
  auto url = CFRef<CFURLRef>::Adopt(
      VelmFileMgrCreateFileSystemRepresentation(CFSTR("/nonexistent-folder/ServerData.plist"), false));
  const VelmErrorStatus status = BaseProduct::WriteServerData(url, 1, nullptr);
  EXPECT_NE(status, 0);
  bool logged = false;
  for (const std::string& line : log.Lines()) {
    logged |= line.find("BaseProduct::WriteServerData failed Error Number = " + std::to_string(status)) !=
              std::string::npos;
  }
  EXPECT_TRUE(logged);
}
