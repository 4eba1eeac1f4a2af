/*
 * Tests the file manager's C API against real folders under TestRoot. It covers folder-kind
 * resolution from HOME and the XDG variables, path and name helpers, and file-system operations:
 * create, delete, move, copy, replace, whole-file writes, listings, trash and bundle versions.
 * Most calls answer an errno-style status and hand out owned CF objects through out parameters,
 * which the tests adopt. Tests that need resource limits or changed permissions run the code in a
 * forked child and read its exit status. Each test uses its own folder from Fresh, so tests do not
 * see each other's files.
 */
#include "VelmCore/VelmFileMgr.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "Base/CBaseCoreFile.h"
#include "Base/CBaseFile.h"
#include "ChildProcess.h"
#include "FilePermissions.h"
#include "LogCapture.h"
#include "OutParamTestSupport.h"
#include "TestRoot.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace velm_file_mgr_tests {
namespace {

using VelmTest::TestRoot;

// Maps null to "<null>" so that a missing result can be compared as text.
std::string Text(CFStringRef s) { return s ? VelmUtilsCFStringToStdString(s) : "<null>"; }

CFRef<CFStringRef> Str(const std::string& text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// isDirectory decides whether the URL's string ends with a slash, which several expected spellings
// rely on.
CFRef<CFURLRef> URL(const std::string& path, bool isDirectory = false) {
  return CFRef<CFURLRef>::Adopt(
      CFURLCreateWithFileSystemPath(nullptr, Str(path), kCFURLPOSIXPathStyle, isDirectory));
}

// The URL's string form: file:// paths, directories with a trailing "/".
std::string Spelled(CFURLRef url) { return url ? Text(CFURLGetString(url)) : "<null>"; }

// Answers an empty string for a null URL or for a path that does not fit in PATH_MAX.
std::string PathOf(CFURLRef url) {
  char buffer[PATH_MAX];
  return url && CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer) ? buffer
                                                                                                            : "";
}

bool Exists(const std::string& path) {
  struct stat st;
  // Uses lstat, so a dangling symlink still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

// A fresh folder for one test.
std::string Fresh(const std::string& name) {
  const std::string path = TestRoot() + "/files/" + name;
  VelmTest::MakeEmptyDir(path);
  return path;
}

CFRef<CFURLRef> Folder(VelmFolderType kind, CFStringRef subPath = nullptr, CFStringRef bundle = nullptr) {
  // The non-null start shows that the call always writes out. Status 0 is expected even for kinds
  // without a folder, and those must leave out null.
  CFURLRef out = reinterpret_cast<CFURLRef>(1);
  EXPECT_EQ(VelmFileMgrGetFolderPathCopy(bundle, kind, subPath, &out), 0);
  return CFRef<CFURLRef>::Adopt(out);
}

// ---- Folder kinds ----

TEST(VelmFileMgrFolders, EachKindResolvesUnderTheTestRoot) {
  const std::string root = TestRoot();
  const std::string home = root + "/home";
  struct Case {
    VelmFolderType kind;
    std::string path;  // empty: no folder
  };
  // Kinds listed with an empty path resolve to no folder, as does a kind outside the table such as
  // 1000.
  const Case cases[] = {
      {0, home + "/.local/share/"},
      {1, root + "/usr/share/"},  // the factory location falls back to kind 2
      {2, root + "/usr/share/"},  // the first XDG data folder, writable here
      {3, ""},
      {4, home + "/Pictures/"},
      {5, ""},
      {6, home + "/Documents/"},
      {9, home + "/Applications/"},
      {10, ""},
      {11, ""},
      {13, ""},
      {14, root + "/tmp/"},
      {16, home + "/"},
      {17, home + "/.cache/"},
      {18, root + "/usr/share/Adobe/Plug-Ins/CC/"},
      {19, ""},
      {1000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CFRef<CFURLRef> url = Folder(c.kind);
    if (c.path.empty()) {
      EXPECT_FALSE(url);
    } else {
      EXPECT_EQ(Spelled(url), "file://" + c.path);
    }
  }
}

TEST(VelmFileMgrFolders, BundleKindsFollowTheMainBundle) {
  char exe[PATH_MAX];
  // /proc/self/exe gives the running program's path. readlink does not terminate the string, hence
  // the explicit '\0'.
  ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  exe[length] = '\0';
  std::string folder(exe);
  folder.erase(folder.find_last_of('/'));  // the program's folder is its flat bundle
  CFRef<CFURLRef> holder = Folder(15);
  // Kind 15 resolves to the parent of the program's folder.
  EXPECT_EQ(PathOf(holder), folder.substr(0, folder.find_last_of('/')));
  for (VelmFolderType kind : {7u, 8u, 12u}) EXPECT_TRUE(Folder(kind)) << kind;
  // A bundle identifier that cannot be found gives no folder for kind 12.
  EXPECT_FALSE(Folder(12, nullptr, CFSTR("com.velm.no-such-bundle")));
}

TEST(VelmFileMgrFolders, SubPathsAndWindowsKinds) {
  // Kind 13 gives nothing, even with a subpath.
  EXPECT_FALSE(Folder(13, CFSTR("\\spool\\drivers\\color")));
  CFRef<CFURLRef> sub = Folder(16, CFSTR("a/b"));
  // A subpath is appended below the kind's folder, and the result is a directory URL.
  EXPECT_EQ(Spelled(sub), "file://" + TestRoot() + "/home/a/b/");
  EXPECT_TRUE(CFURLHasDirectoryPath(sub));
  // A null out parameter is refused with kVelmErrBadParameter.
  EXPECT_EQ(VelmFileMgrGetFolderPathCopy(nullptr, 0, nullptr, nullptr), kVelmErrBadParameter);
}

TEST(VelmFileMgrFolders, FactoryContentLocationOverridesKindOne) {
  CFRef<CFURLRef> factory = URL(Fresh("factory"), true);
  // The factory location is process-wide state, so the test sets it back to null to leave kind 1
  // on its default.
  VelmFileMgrSetFactoryContentLocation(factory);
  EXPECT_EQ(PathOf(Folder(1)), PathOf(factory));
  EXPECT_EQ(PathOf(Folder(1, CFSTR("Presets"))), PathOf(factory) + "/Presets");
  VelmFileMgrSetFactoryContentLocation(nullptr);
  EXPECT_EQ(PathOf(Folder(1)), TestRoot() + "/usr/share");
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // fName keeps only the pointer, so the name must outlive the object; the tests pass literals.
  ScopedEnv(const char* name, const std::string& value) : fName(name) {
    const char* old = std::getenv(name);
    fHad = old != nullptr;
    if (fHad) fOld = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Restores the earlier value, or removes a variable that did not exist before.
  ~ScopedEnv() {
    if (fHad)
      ::setenv(fName, fOld.c_str(), 1);
    else
      ::unsetenv(fName);
  }

 private:
  const char* fName;
  bool fHad = false;
  std::string fOld;
};

TEST(VelmFileMgrFolders, RootsMoveWithTheEnvironment) {
  const std::string other = Fresh("otherhome");
  {
    ScopedEnv home("HOME", other);
    // A relative XDG_DATA_HOME is ignored, so kind 0 falls back to HOME plus "/.local/share".
    ScopedEnv data("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(PathOf(Folder(16)), other);
    EXPECT_EQ(PathOf(Folder(0)), other + "/.local/share");
  }
  // The empty and relative entries are skipped. The first absolute entry is chosen although it
  // does not exist yet.
  ScopedEnv dirs("XDG_DATA_DIRS", ":not/absolute:" + other + "/shared:/usr/share");
  EXPECT_EQ(PathOf(Folder(2)), other + "/shared");  // missing but creatable
}

TEST(VelmFileMgrFolders, SharedKindFallsBackToTheUserWhenNotWritable) {
  // A file where the shared folder's parent should be: nothing can be made there.
  const std::string blocker = Fresh("blocked") + "/file";
  VelmTest::WriteFile(blocker, "");
  ScopedEnv dirs("XDG_DATA_DIRS", blocker + "/share");
  // No folder can be made under a file, so kind 2 falls back to the user data folder, and kind 18
  // follows it there.
  EXPECT_EQ(PathOf(Folder(2)), TestRoot() + "/home/.local/share");
  EXPECT_EQ(PathOf(Folder(18)), TestRoot() + "/home/.local/share/Adobe/Plug-Ins/CC");
  // Writes to /usr/share are denied only to a non-root user, so this fallback is checked only
  // then.
  if (::geteuid() != 0) {
    ScopedEnv system("XDG_DATA_DIRS", "/usr/share");
    EXPECT_EQ(PathOf(Folder(2)), TestRoot() + "/home/.local/share");
  }
}

// ---- Path helpers ----

TEST(VelmFileMgrPaths, LegalNamesExtensionsAndStems) {
  // Each illegal character becomes a space and trailing dots are dropped, so "a:b?.." gives "a b "
  // and "..." gives an empty name.
  const std::pair<const char*, const char*> legal[] = {
      {"a:b?..", "a b "}, {"...", ""}, {"x\"*/<>\\|y", "x       y"}, {"plain.txt", "plain.txt"}};
  for (const auto& [in, out] : legal) {
    auto result = CFRef<CFStringRef>::Adopt(VelmFileMgrCreateLegalFileName(Str(in)));
    EXPECT_EQ(Text(result), out) << in;
  }
  // Extensions come back lowercased and without the dot. Only ASCII letters are lowered, so "ÄbC"
  // gives "Äbc", and a dot in a folder name does not count.
  const std::pair<const char*, const char*> extensions[] = {
      {"Photo.JPG", "jpg"}, {"README", "<null>"}, {"a.tar.GZ", "gz"}, {"/x.d/README", "<null>"}, {"Ä.ÄbC", "Äbc"}};
  for (const auto& [in, out] : extensions) {
    auto result = CFRef<CFStringRef>::Adopt(VelmFileMgrGetNormalizedExtNameCopy(Str(in)));
    EXPECT_EQ(Text(result), out) << in;
  }
  // Only the last extension is stripped, and a leading dot counts as one, so ".hidden" becomes
  // empty.
  const std::pair<const char*, const char*> stripped[] = {
      {"archive.tar.gz", "archive.tar"}, {"README", "README"}, {"/a.b/c", "/a.b/c"}, {".hidden", ""}};
  for (const auto& [in, out] : stripped) {
    auto text = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, Str(in)));
    VelmFileMgrStripFileExt(text);
    EXPECT_EQ(Text(text), out) << in;
  }
  auto ext = CFRef<CFStringRef>::Adopt(VelmFileMgrGetNormalizedExtCopy(URL("/p/X.TIFF")));
  EXPECT_EQ(Text(ext), "tiff");
  auto stem = CFRef<CFStringRef>::Adopt(VelmFileMgrGetFileNameNoExtCopy(URL("/p/name.ext")));
  EXPECT_EQ(Text(stem), "name");
  EXPECT_EQ(Text(VelmFileMgrGetPathSeparator()), "/");
}

TEST(VelmFileMgrPaths, RepresentationsRoundTrip) {
  const std::string path = "/tmp/dir/ünï code.txt";
  auto url = CFRef<CFURLRef>::Adopt(VelmFileMgrCreateFileSystemRepresentation(Str(path), false));
  // The caller owns the returned buffer and frees it with std::free, as with the UniChar copy
  // below.
  char* utf8 = VelmFileMgrGetFileSystemRepresentationUTF8Copy(url);
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(std::string(utf8), path);
  std::free(utf8);
  UniChar* units = VelmFileMgrGetFileSystemRepresentationUnicharCopy(url);
  ASSERT_NE(units, nullptr);
  // The UniChar buffer is measured up to its terminator before the URL is rebuilt from it.
  auto back = CFRef<CFURLRef>::Adopt(
      VelmFileMgrCreateFileSystemRepresentationFromUnichar(units, VelmUtilsGetUniCharStringLength(units), false));
  std::free(units);
  EXPECT_EQ(PathOf(back), path);
  // Replacing the last component with isDirectory set to true gives a trailing slash.
  auto replaced = CFRef<CFURLRef>::Adopt(VelmFileMgrCreateCopyReplacingLastPathComponent(url, CFSTR("other"), true));
  EXPECT_EQ(Spelled(replaced), "file:///tmp/dir/other/");
  auto appended = CFRef<CFURLRef>::Adopt(VelmFileMgrCreatePathAppendingPartialPath(URL("/base", true), CFSTR("a/b/c")));
  EXPECT_EQ(Spelled(appended), "file:///base/a/b/c/");
  CFRef<CFURLRef> sidecar;
  // A sidecar takes the image's name with an "xmp" extension, and the dot in the folder "p.q" is
  // left alone.
  EXPECT_EQ(VelmFileMgrCreateSidecarPathForImage(URL("/p.q/img.CR2"), Out(sidecar)), 0);
  EXPECT_EQ(PathOf(sidecar), "/p.q/img.xmp");

  LogCapture log;
  // Both null inputs give null results, but together they produce only one logged event, Event
  // (1005).
  EXPECT_EQ(VelmFileMgrGetFileSystemRepresentationCopy(nullptr), nullptr);
  EXPECT_EQ(VelmFileMgrCreateFileSystemRepresentationFromUnichar(nullptr, 3, false), nullptr);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("Event (1005)"), std::string::npos);
}

TEST(VelmFileMgrPaths, UniqueNamesSkipWhatExistsAndWhatIsAvoided) {
  const std::string dir = Fresh("unique");
  // "x copy.txt" and "x copy1.txt" are taken, so the copy suffix moves on to "x copy2.txt".
  // Without a suffix, the first free number gives "x 1.txt".
  for (const char* name : {"x copy.txt", "x copy1.txt", "x.txt", "y.txt", "y 1.txt"}) VelmTest::WriteFile(dir + "/" + name, "");
  ::symlink("/nonexistent", (dir + "/z").c_str());  // a dangling link still takes the name
  CFRef<CFURLRef> folder = URL(dir, true);
  auto avoid = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  // "y.txt" and "y 1.txt" exist and "y 2.txt" is on the avoid list, so the y case lands on "y
  // 3.txt".
  CFArrayAppendValue(avoid, URL(dir + "/y 2.txt").get());
  struct Case {
    const char* name;
    bool split;
    CFStringRef suffix;
    CFArrayRef avoid;
    const char* expected;
  };
  // Unsplit, the number follows the whole name, as in "x.txt 1". The dangling link z still counts
  // as taken, giving "z 1".
  const Case cases[] = {
      {"x.txt", true, CFSTR("copy"), nullptr, "x copy2.txt"},
      {"x.txt", true, nullptr, nullptr, "x 1.txt"},
      {"new.txt", true, nullptr, nullptr, "new.txt"},
      {"new.txt", true, CFSTR(""), nullptr, "new 1.txt"},
      {"y.txt", true, nullptr, avoid.get(), "y 3.txt"},
      {"x.txt", false, nullptr, nullptr, "x.txt 1"},
      {"z", true, nullptr, nullptr, "z 1"},
  };
  for (const Case& c : cases) {
    auto url = CFRef<CFURLRef>::Adopt(VelmFileMgrCreateUniquePathName(folder, Str(c.name), c.split, c.suffix, c.avoid));
    EXPECT_EQ(PathOf(url), dir + "/" + c.expected) << c.name;
    // Every result is a file URL, never one marked as a directory.
    EXPECT_FALSE(url && CFURLHasDirectoryPath(url));
  }
}

TEST(VelmFileMgrPaths, UniqueNameGivesUpAfterOneHundredThousandCandidates) {
  const std::string dir = Fresh("unique-full");
  CFRef<CFURLRef> folder = URL(dir, true);
  auto avoid = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  // The avoid list fills "f" and "f 1" through "f 99999", every candidate the search tries.
  for (int n = 0; n < 100000; ++n)
    CFArrayAppendValue(avoid, URL(dir + "/f" + (n ? " " + std::to_string(n) : std::string())).get());
  LogCapture log;
  // With all 100000 candidates taken, the search returns null and logs Event (1003).
  EXPECT_EQ(VelmFileMgrCreateUniquePathName(folder, CFSTR("f"), true, nullptr, avoid), nullptr);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_NE(log.Lines().back().find("Event (1003)"), std::string::npos);
  // Freeing the last entry, "f 99999", shows that this name is still tried.
  CFArrayRemoveValueAtIndex(avoid, 99999);
  auto last = CFRef<CFURLRef>::Adopt(VelmFileMgrCreateUniquePathName(folder, CFSTR("f"), true, nullptr, avoid));
  EXPECT_EQ(PathOf(last), dir + "/f 99999");
}

TEST(VelmFileMgrPaths, TemporaryUniqueNameLivesInAHiddenFolderBesideTheTarget) {
  const std::string dir = Fresh("temp-near");
  VelmTest::WriteFile(dir + "/target.txt", "t");
  CFURLRef out = nullptr;
  ASSERT_EQ(VelmFileMgrCreateUniqueFileNameTemp(URL(dir + "/target.txt"), CFSTR("new.txt"), nullptr, &out), 0);
  auto url = CFRef<CFURLRef>::Adopt(out);
  const std::string path = PathOf(url);
  const std::string folder = path.substr(0, path.find_last_of('/'));
  EXPECT_EQ(folder.substr(0, folder.find_last_of('/')), dir);
  // The staging folder's name starts with a dot, so it is hidden.
  EXPECT_EQ(folder[dir.size() + 1], '.');
  EXPECT_EQ(path.substr(path.find_last_of('/') + 1), "new.txt");
  struct stat a, b;
  ASSERT_EQ(::stat(folder.c_str(), &a), 0);
  ASSERT_EQ(::stat(dir.c_str(), &b), 0);
  // The staging folder is on the same device as the target's folder, so a later rename into place
  // stays within one file system.
  EXPECT_EQ(a.st_dev, b.st_dev);
}

// ---- File-system operations ----

TEST(VelmFileMgrOps, CreateDeleteAndExist) {
  const std::string dir = Fresh("create");
  EXPECT_EQ(VelmFileMgrCreateDirectory(URL(dir + "/a/b/c", true)), 0);
  EXPECT_TRUE(VelmFileMgrIsDir(URL(dir + "/a/b/c", true)));
  // Creating an existing folder again succeeds, and so does a null URL.
  EXPECT_EQ(VelmFileMgrCreateDirectory(URL(dir + "/a/b/c", true)), 0);
  EXPECT_EQ(VelmFileMgrCreateDirectory(nullptr), 0);
  VelmTest::WriteFile(dir + "/file", "x");
  EXPECT_EQ(VelmFileMgrCreateDirectory(URL(dir + "/file/sub", true)), ENOTDIR);
  EXPECT_TRUE(VelmFileMgrPathExists(URL(dir + "/file")));
  EXPECT_FALSE(VelmFileMgrIsDir(URL(dir + "/file")));

  // Deleting a missing file counts as success, but deleting a missing folder reports ENOENT.
  EXPECT_EQ(VelmFileMgrDeleteFile(URL(dir + "/missing")), 0);
  EXPECT_EQ(VelmFileMgrDeleteFolder(URL(dir + "/missing", true)), ENOENT);
  // Deleting a folder removes its subfolders too.
  EXPECT_EQ(VelmFileMgrDeleteFolder(URL(dir + "/a", true)), 0);
  EXPECT_FALSE(Exists(dir + "/a"));
  EXPECT_EQ(VelmFileMgrDeleteFile(URL(dir + "/file")), 0);
  EXPECT_FALSE(VelmFileMgrPathExists(URL(dir + "/file")));
  // Below the roots of removable volumes only mounted volumes count.
  EXPECT_FALSE(VelmFileMgrPathExists(URL("/mnt/velm-not-mounted/file")));
}

TEST(VelmFileMgrOps, MoveAndCopyRefuseAnExistingDestination) {
  const std::string dir = Fresh("movecopy");
  VelmTest::WriteFile(dir + "/tree/sub/f.txt", "data");
  ::chmod((dir + "/tree/sub/f.txt").c_str(), 0640);
  ::symlink("sub/f.txt", (dir + "/tree/link").c_str());
  // The copy is recursive. It keeps the file's 0640 mode and copies the symlink as a link with the
  // same relative target.
  EXPECT_EQ(VelmFileMgrCopyFile(URL(dir + "/tree", true), URL(dir + "/copy", true)), 0);
  EXPECT_EQ(VelmTest::ReadFile(dir + "/copy/sub/f.txt"), "data");
  struct stat st;
  ASSERT_EQ(::stat((dir + "/copy/sub/f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  char target[64] = {};
  EXPECT_GT(::readlink((dir + "/copy/link").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "sub/f.txt");
  // Copying onto an existing destination is refused with EEXIST rather than merged.
  EXPECT_EQ(VelmFileMgrCopyFile(URL(dir + "/tree", true), URL(dir + "/copy", true)), EEXIST);

  EXPECT_EQ(VelmFileMgrMoveFile(URL(dir + "/copy", true), URL(dir + "/moved", true)), 0);
  EXPECT_FALSE(Exists(dir + "/copy"));
  EXPECT_EQ(VelmTest::ReadFile(dir + "/moved/sub/f.txt"), "data");
  LogCapture log;
  // The refused move leaves the source tree in place and logs "MoveFile failed".
  EXPECT_EQ(VelmFileMgrMoveFile(URL(dir + "/tree", true), URL(dir + "/moved", true)), EEXIST);
  EXPECT_TRUE(Exists(dir + "/tree/sub/f.txt"));
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_NE(log.Lines().back().find("MoveFile failed"), std::string::npos);
  // A null source or destination is refused with kVelmErrBadParameter.
  EXPECT_EQ(VelmFileMgrMoveFile(nullptr, URL(dir + "/x")), kVelmErrBadParameter);
  EXPECT_EQ(VelmFileMgrCopyFile(URL(dir + "/x"), nullptr), kVelmErrBadParameter);
}

TEST(VelmFileMgrOps, ReplaceIsOneRenameOntoTheTarget) {
  const std::string dir = Fresh("replace");
  VelmTest::WriteFile(dir + "/target.txt", "old");
  VelmTest::WriteFile(dir + "/new.txt", "new");
  struct stat fresh;
  ASSERT_EQ(::stat((dir + "/new.txt").c_str(), &fresh), 0);
  CFRef<CFURLRef> out;
  // Out(out) receives the URL of the replaced target.
  ASSERT_EQ(VelmFileMgrReplaceFileWithFile(URL(dir + "/new.txt"), URL(dir + "/target.txt"), Out(out)), 0);
  EXPECT_EQ(PathOf(out), dir + "/target.txt");
  struct stat now;
  ASSERT_EQ(::stat((dir + "/target.txt").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, fresh.st_ino);  // the new file itself, put in place
  EXPECT_EQ(VelmTest::ReadFile(dir + "/target.txt"), "new");
  EXPECT_FALSE(Exists(dir + "/new.txt"));

  // A folder replaces a folder.
  VelmTest::WriteFile(dir + "/oldfolder/a", "1");
  VelmTest::WriteFile(dir + "/newfolder/b", "2");
  // A folder replaces a folder whole: the old folder's files are gone rather than merged, and the
  // new folder's own name disappears.
  ASSERT_EQ(VelmFileMgrReplaceFileWithFile(URL(dir + "/newfolder", true), URL(dir + "/oldfolder", true), nullptr), 0);
  EXPECT_EQ(VelmTest::ReadFile(dir + "/oldfolder/b"), "2");
  EXPECT_FALSE(Exists(dir + "/oldfolder/a"));
  EXPECT_FALSE(Exists(dir + "/newfolder"));

  LogCapture log;
  // The out URL starts non-null, so the failure can be seen to set it to null.
  CFURLRef refused = reinterpret_cast<CFURLRef>(1);
  // A missing source gives ENOENT, the target keeps its content, and
  // CBaseCoreFile::ReplaceFileWithFile logs the failure.
  EXPECT_EQ(VelmFileMgrReplaceFileWithFile(URL(dir + "/missing"), URL(dir + "/target.txt"), &refused), ENOENT);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(VelmTest::ReadFile(dir + "/target.txt"), "new");
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_NE(log.Lines().back().find("CBaseCoreFile::ReplaceFileWithFile"), std::string::npos);
}

TEST(VelmFileMgrOps, ReplaceAcrossFileSystemsStagesBesideTheTarget) {
  // /dev/shm serves as a second device when it is writable and differs from the test folder's
  // device; otherwise the test is skipped.
  const std::string other = "/dev/shm";
  struct stat a, b;
  const std::string dir = Fresh("replace-xdev");
  if (::stat(other.c_str(), &a) != 0 || ::access(other.c_str(), W_OK) != 0 || ::stat(dir.c_str(), &b) != 0 ||
      a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system";
  const std::string source = other + "/velm-replace-" + std::to_string(::getpid());
  ASSERT_TRUE(VelmTest::WriteFile(source, "from elsewhere"));
  VelmTest::WriteFile(dir + "/target", "old");
  // The source is on another device, so no single rename can move it. After the replace, the
  // source is gone.
  ASSERT_EQ(VelmFileMgrReplaceFileWithFile(URL(source), URL(dir + "/target"), nullptr), 0);
  EXPECT_EQ(VelmTest::ReadFile(dir + "/target"), "from elsewhere");
  EXPECT_FALSE(Exists(source));
  CFRef<CFArrayRef> list;
  ASSERT_EQ(VelmFileMgrGetFolderPathsCopy(URL(dir, true), nullptr, 0, Out(list)), 0);
  // Only "target" remains, so nothing staged for the move stays beside it.
  EXPECT_EQ(CFArrayGetCount(list), 1);  // nothing left beside it
  ::unlink(source.c_str());
}

TEST(VelmFileMgrOps, WholeFilesAreWrittenThroughATemporaryFile) {
  const std::string dir = Fresh("whole");
  // The three bytes include a NUL, so the data must be written by length, not as a C string.
  auto data = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("a\0b"), 3));
  ASSERT_EQ(VelmFileMgrWriteFileContents(data, URL(dir + "/new.bin")), 0);
  struct stat st;
  ASSERT_EQ(::stat((dir + "/new.bin").c_str(), &st), 0);
  // umask can only be read by setting it, so the test sets it and then restores it.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  // A new file gets 0644 less the umask. With umask 022 it stays 0644; with 077 it would be 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
  CFRef<CFDataRef> back;
  ASSERT_EQ(VelmFileMgrGetFileContentsCopy(URL(dir + "/new.bin"), Out(back)), 0);
  EXPECT_TRUE(CFEqual(back, data));

  VelmTest::WriteFile(dir + "/kept", "old");
  ::chmod((dir + "/kept").c_str(), 0600);
  ASSERT_EQ(VelmFileMgrWriteFileContents(data, URL(dir + "/kept")), 0);
  ASSERT_EQ(::stat((dir + "/kept").c_str(), &st), 0);
  // Rewriting an existing file keeps its 0600 mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(VelmTest::ReadFile(dir + "/kept"), std::string("a\0b", 3));

  ASSERT_EQ(VelmFileMgrWriteFileContentsPrivate(data, URL(dir + "/secret")), 0);
  ASSERT_EQ(::stat((dir + "/secret").c_str(), &st), 0);
  // The private writer gives a new file mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ::symlink("kept", (dir + "/link").c_str());
  ASSERT_EQ(VelmFileMgrWriteFileContentsPathUTF8(data, (dir + "/link").c_str()), 0);
  ASSERT_EQ(::lstat((dir + "/link").c_str(), &st), 0);
  // Writing through the link leaves the link itself in place, and the data goes to "kept".
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  CFRef<CFArrayRef> names;
  ASSERT_EQ(VelmFileMgrGetFolderPathsCopy(URL(dir, true), nullptr, 1, Out(names)), 0);
  // The four names are new.bin, kept, secret and link.
  EXPECT_EQ(CFArrayGetCount(names), 4);  // no temporary file left behind

  // A missing parent folder answers ENOENT.
  EXPECT_EQ(VelmFileMgrWriteFileContents(data, URL(dir + "/no/such/folder/f")), ENOENT);
  EXPECT_EQ(VelmFileMgrGetFileContentsCopy(URL(dir + "/missing"), Out(back)), ENOENT);
  // A failed read leaves the out parameter null.
  EXPECT_EQ(back.get(), nullptr);
  EXPECT_EQ(CBaseCoreFile::GetFileSize(URL(dir + "/kept")), 3u);
  // The size of a missing file reads as all ones.
  EXPECT_EQ(CBaseCoreFile::GetFileSize(URL(dir + "/missing")), ~UInt64{0});
}

// The whole-file writer in pieces, in a child process whose writes past kLimit bytes fail
// (EFBIG): the target changes only on a commit after writes that all succeeded, a failure
// sticks (a later write answers it) and is logged once with the path and the reason, and no
// temporary file stays.
// Every name in a folder, hidden ones included, sorted.
std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
  }
  // Sorting makes the comparison independent of the order readdir returns.
  std::sort(names.begin(), names.end());
  return names;
}

struct WholeFileCase {
  const char* name;
  bool limited;              // writes past kLimit fail
  bool commit;               // committed, else disposed of
  int expected;              // what the commit (or the failing write) answers
  bool replaced;             // the target holds the new bytes afterwards
};

TEST(VelmFileMgrOps, AWholeFileReplacesItsTargetOnlyWhenEveryWriteAndTheSyncSucceeded) {
  // With a limit of 64 bytes, the first 40-byte piece fits and the second, which would end at byte
  // 80, fails with EFBIG.
  constexpr rlim_t kLimit = 64;
  const std::string kOld = "the old content, kept whole";
  const WholeFileCase cases[] = {
      {"written and committed", false, true, 0, true},
      {"written and disposed of", false, false, 0, false},
      {"a write past the limit, then committed", true, true, EFBIG, false},
      {"a write past the limit, then disposed of", true, false, EFBIG, false},
  };
  for (const WholeFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = Fresh("whole-pieces");
    const std::string target = dir + "/target";
    VelmTest::WriteFile(target, kOld);
    // Two pieces: the second passes the limit.
    const std::string first(40, 'a');
    const std::string second(40, 'b');
    // Forking keeps the file-size limit and the ignored SIGXFSZ inside the child, which reports
    // its result through its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LogCapture log;
      if (c.limited) {
        // SIGXFSZ is ignored, so an oversized write fails with EFBIG instead of ending the
        // process.
        const rlimit limit{kLimit, kLimit};
        ::signal(SIGXFSZ, SIG_IGN);
        // Exit codes of 100 and up mark setup or check failures and stay clear of errno values
        // such as EFBIG.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
      }
      VelmWholeFile* file = nullptr;
      if (VelmFileMgrWholeFileCreate(target.c_str(), false, &file) != 0) ::_exit(101);
      int answer = VelmFileMgrWholeFileWrite(file, first.data(), first.size());
      if (answer == 0) answer = VelmFileMgrWholeFileWrite(file, second.data(), second.size());
      // A write after a failure must answer the same error, which shows that the failure sticks.
      if (answer != 0 && VelmFileMgrWholeFileWrite(file, first.data(), first.size()) != answer) ::_exit(102);
      if (c.commit) {
        const int committed = VelmFileMgrWholeFileCommit(file);
        // With no earlier error, the commit's status is the answer. After a failure, the commit
        // must repeat that error.
        if (answer == 0) answer = committed;
        else if (committed != answer) ::_exit(103);
      }
      VelmFileMgrWholeFileDispose(file);
      const std::string all = log.All();
      const bool logged = all.find(target) != std::string::npos && all.find("File too large") != std::string::npos;
      // The log must name the target and "File too large" exactly when something failed. It must
      // name the target only once, which the equal find and rfind positions check.
      if (logged != (answer != 0) || (answer != 0 && all.find(target) != all.rfind(target))) ::_exit(104);
      ::_exit(answer);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The exit status carries the errno value, which fits in the 8 bits an exit status keeps.
    EXPECT_EQ(WEXITSTATUS(status), c.expected) << "100 and up: see the child";
    // Only a successful commit replaces the old content with the 80 new bytes.
    EXPECT_EQ(VelmTest::ReadFile(target), c.replaced ? first + second : kOld);
    EXPECT_EQ(EntryNames(dir), std::vector<std::string>{"target"}) << "a temporary file stayed";
  }
}

// A path the whole-file writers cannot use is answered at once with the system's reason, in
// the log too, and the old file stays as it was with nothing beside it; a long name that is
// still a valid one is written, under a shorter temporary name. Each case runs in a child,
// with the capabilities that bypass file modes dropped (the tests run as root) and, for the
// full disk, a small file-size limit; a child that does not answer is a hang.
struct UnusablePathCase {
  const char* name;
  std::string leaf;    // the file's name in its folder
  const char* folder;  // "" a folder, "file" a file, "unsearchable" mode 0600, "read-only" mode 0555
  rlim_t limit;        // 0: none
  int expected;
};

TEST(VelmFileMgrOps, AWholeFileAnswersAPathItCannotUseAtOnce) {
  std::string twoByteName;
  // 125 two-byte characters make 250 bytes, the same length as the ASCII name.
  for (int i = 0; i < 125; ++i) twoByteName += "\xC3\xA9";  // é
  // A 250-byte name is within the name limit and 256 is over it. The full-disk case uses a limit
  // of 8 bytes, shorter than kNew.
  const UnusablePathCase cases[] = {
      {"a 250-byte name", std::string(250, 'n'), "", 0, 0},
      {"a 250-byte name of two-byte characters", twoByteName, "", 0, 0},
      {"a 256-byte name", std::string(256, 'n'), "", 0, ENAMETOOLONG},
      {"a parent that is a file", "target", "file", 0, ENOTDIR},
      {"a folder that cannot be searched", "target", "unsearchable", 0, EACCES},
      {"a read-only folder", "target", "read-only", 0, EACCES},
      {"a full disk", "target", "", 8, EFBIG},
  };
  const std::string kOld = "the old content, kept whole";
  const std::string kNew = "the new content, written whole";
  for (const UnusablePathCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = Fresh("unusable");
    const std::string source = base + "/source";
    VelmTest::WriteFile(source, kNew);
    const std::string where = base + "/in";
    const std::string target = where + "/" + c.leaf;
    // The copy's name: the first character changed, as long as the file's.
    const std::string copiedLeaf = "c" + c.leaf.substr((static_cast<unsigned char>(c.leaf[0]) & 0x80) ? 2 : 1);
    const std::string copied = where + "/" + copiedLeaf;
    const std::string folderKind = c.folder;
    if (folderKind == "file") {
      VelmTest::WriteFile(where, kOld);
    } else {
      ASSERT_EQ(::mkdir(where.c_str(), 0700), 0);
      // No old file can be made under a 256-byte name, so none is written and before stays empty.
      if (c.expected != ENAMETOOLONG) VelmTest::WriteFile(target, kOld);
    }
    const auto before = EntryNames(where);
    // Mode 0600 removes search permission, so nothing inside can be reached. Mode 0555 allows
    // searching and reading but not creating.
    const mode_t locked = folderKind == "unsearchable" ? 0600 : folderKind == "read-only" ? 0555 : 0700;
    // The folder is locked only after the old file was written into it.
    ASSERT_EQ(::chmod(where.c_str(), locked), 0);

    // The child exits with the writers' answer, 200 when they differ, 201 when the log does
    // not name the file and the reason.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LogCapture log;
      VelmTest::FilePermissionsApply permissions;
      if (c.limit) {
        const rlimit limit{c.limit, c.limit};
        ::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(202);
      }
      // Three writers must agree: the one-shot writer, the piecewise writer, and a copy to a name
      // of the same length.
      const int whole = VelmFileMgrWriteBytesPathUTF8(kNew.data(), kNew.size(), target.c_str());
      VelmWholeFile* file = nullptr;
      int pieces = VelmFileMgrWholeFileCreate(target.c_str(), false, &file);
      if (pieces == 0) pieces = VelmFileMgrWholeFileWrite(file, kNew.data(), kNew.size());
      if (pieces == 0) pieces = VelmFileMgrWholeFileCommit(file);
      VelmFileMgrWholeFileDispose(file);
      const int copy = VelmFileMgrCopyFile(URL(source), URL(copied));
      if (whole != pieces || whole != copy) ::_exit(200);
      const std::string all = log.All();
      // The log must carry both the target path and strerror's text for the error.
      if (whole != 0 && (all.find(target) == std::string::npos || all.find(std::strerror(whole)) == std::string::npos))
        ::_exit(201);
      ::_exit(whole);
    }
    // A generous bound: each answer takes milliseconds; the fault was a loop without end.
    int status = 0;
    // The folder's mode goes back to 0700 right after the wait, whatever the outcome, so the
    // checks below and the next Fresh can enter it.
    const bool answered = VelmTest::WaitForChild(child, 5000, &status);
    ::chmod(where.c_str(), 0700);
    if (!answered) {
      ADD_FAILURE() << "the writers did not answer";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.expected) << "200: the writers answered differently, 201: no reason logged";
    if (folderKind == "file") {
      EXPECT_EQ(VelmTest::ReadFile(where), kOld);
      continue;
    }
    if (c.expected != 0) {
      EXPECT_EQ(EntryNames(where), before) << "something was left beside the file";
      if (!before.empty()) {
        // This check runs only when an old file was written, which the 256-byte case lacks.
        EXPECT_EQ(VelmTest::ReadFile(target), kOld);
      }
    } else {
      // On success the folder holds just the copy and the target, with no staging files.
      EXPECT_EQ(EntryNames(where), (std::vector<std::string>{copiedLeaf, c.leaf}));
      EXPECT_EQ(VelmTest::ReadFile(target), kNew);
      EXPECT_EQ(VelmTest::ReadFile(copied), kNew);
    }
  }
}

std::vector<std::string> Names(CFArrayRef files) {
  std::vector<std::string> names;
  // Each array item is a CBaseFile, whose name is read back as text.
  for (CFIndex i = 0; i < CFArrayGetCount(files); ++i)
    names.push_back(Text(static_cast<const CBaseFile*>(CFArrayGetValueAtIndex(files, i))->GetName()));
  return names;
}

TEST(VelmFileMgrOps, ListingsFilterHiddenEntriesAndSortByName) {
  const std::string dir = Fresh("listing");
  for (const char* name : {"x.jpg", "y.Jpg", ".hidden.jpg", "z.png", "img2", "img10", "Img3"})
    VelmTest::WriteFile(dir + "/" + name, "");
  CFRef<CFURLRef> folder = URL(dir, true);
  // "JPG" matches ".jpg" and ".Jpg" alike, while the hidden ".hidden.jpg" is left out.
  const void* jpgValues[] = {CFSTR("JPG")};
  auto jpg = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, jpgValues, 1, &kCFTypeArrayCallBacks));
  CFRef<CFArrayRef> out;
  ASSERT_EQ(VelmFileMgrGetFolderContentsCopy(folder, jpg, 1, Out(out)), 0);
  EXPECT_EQ(Names(out), (std::vector<std::string>{"x.jpg", "y.Jpg"}));
  auto* first = static_cast<const CBaseFile*>(CFArrayGetValueAtIndex(out, 0));
  // Each listed file carries its modification date.
  EXPECT_NE(first->GetModDate(), nullptr);

  // An empty extension list matches nothing, unlike the null list below, which matches every file.
  auto none = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
  ASSERT_EQ(VelmFileMgrGetFolderContentsCopy(folder, none, 1, Out(out)), 0);
  EXPECT_EQ(CFArrayGetCount(out), 0);

  ASSERT_EQ(VelmFileMgrGetFolderContentsCopy(folder, nullptr, 1, Out(out)), 0);
  // Contents are ordered ignoring case and comparing digit runs as numbers, giving img2, Img3,
  // img10.
  EXPECT_EQ(Names(out), (std::vector<std::string>{"img2", "Img3", "img10", "x.jpg", "y.Jpg", "z.png"}));

  ASSERT_EQ(VelmFileMgrGetFolderPathsCopy(folder, nullptr, 1, Out(out)), 0);
  ASSERT_EQ(CFArrayGetCount(out), 6);
  // Paths use plain byte order instead: "Img3" sorts before "img10" because uppercase letters come
  // before lowercase ones.
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(out, 0))), dir + "/Img3");
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(out, 1))), dir + "/img10");

  // A missing folder answers ENOENT but still hands out an empty array.
  EXPECT_EQ(VelmFileMgrGetFolderContentsCopy(URL(dir + "/missing", true), nullptr, 1, Out(out)), ENOENT);
  ASSERT_NE(out.get(), nullptr);
  EXPECT_EQ(CFArrayGetCount(out), 0);
}

TEST(VelmFileMgrOps, TrashAndRestore) {
  const std::string dir = Fresh("trash");
  const std::string trash = TestRoot() + "/home/.local/share/Trash";
  ASSERT_TRUE(VelmTest::MakeEmptyDir(trash));  // the names below start from an empty trash
  VelmTest::WriteFile(dir + "/doc.txt", "one");
  EXPECT_TRUE(VelmFileMgrCanRecycleItem(URL(dir + "/doc.txt")));
  CFRef<CFURLRef> inTrash;
  ASSERT_EQ(VelmFileMgrRecycleItemCopy(URL(dir + "/doc.txt"), Out(inTrash)), 0);
  // The item moves into files/ under the trash, and a .trashinfo file in info/ records its
  // original path and deletion date.
  EXPECT_EQ(PathOf(inTrash), trash + "/files/doc.txt");
  EXPECT_FALSE(Exists(dir + "/doc.txt"));
  const std::string info = VelmTest::ReadFile(trash + "/info/doc.txt.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + dir + "/doc.txt\nDeletionDate=", 0), 0u) << info;

  VelmTest::WriteFile(dir + "/doc.txt", "two");
  CFRef<CFURLRef> second;
  ASSERT_EQ(VelmFileMgrRecycleItemCopy(URL(dir + "/doc.txt"), Out(second)), 0);
  // A second item of the same name is numbered before its extension, giving "doc.2.txt".
  EXPECT_EQ(PathOf(second), trash + "/files/doc.2.txt");

  // Restoring moves the trashed copy back and removes its info file, leaving the other item's info
  // file.
  ASSERT_EQ(VelmFileMgrRestoreRecycledItem(URL(dir + "/doc.txt"), inTrash), 0);
  EXPECT_EQ(VelmTest::ReadFile(dir + "/doc.txt"), "one");
  EXPECT_FALSE(Exists(trash + "/info/doc.txt.trashinfo"));
  EXPECT_TRUE(Exists(trash + "/info/doc.2.txt.trashinfo"));

  VelmTest::WriteFile(dir + "/a b%.txt", "");
  CFRef<CFURLRef> escaped;
  ASSERT_EQ(VelmFileMgrRecycleItemCopy(URL(dir + "/a b%.txt"), Out(escaped)), 0);
  // In the info file's Path, the space becomes %20 and the percent sign %25.
  EXPECT_NE(VelmTest::ReadFile(trash + "/info/a b%.txt.trashinfo").find("/a%20b%25.txt\n"), std::string::npos);

  LogCapture log;
  EXPECT_EQ(VelmFileMgrRecycleItemCopy(nullptr, nullptr), kVelmErrBadParameter);
  EXPECT_FALSE(VelmFileMgrCanRecycleItem(nullptr));
  // A missing item answers ENOENT.
  EXPECT_EQ(VelmFileMgrRecycleItemCopy(URL(dir + "/missing"), nullptr), ENOENT);
}

TEST(VelmFileMgrOps, VersionInformationOfBundles) {
  struct Case {
    const char* shortVersion;
    _VelmVersionInfo expected;
  };
  const Case cases[] = {{"Beta 2.5.1", {2, 5, 1}}, {"3.1", {3, 1, 0}}, {"10.2.3.4", {10, 2, 3}}, {"x", {0, 0, 0}},
                        {"0.9", {0, 0, 0}}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortVersion);
    const std::string bundle = Fresh("versions/B" + std::to_string(n++) + ".app");
    VelmTest::WriteFile(bundle + "/Contents/Info.plist",
                        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                    "<key>CFBundleName</key><string>Probe</string>"
                                    "<key>CFBundleShortVersionString</key><string>") +
                            c.shortVersion + "</string></dict></plist>\n");
    CFRef<CFStringRef> name;
    // The fields are preset to 9, so each one is seen to be overwritten.
    _VelmVersionInfo info{9, 9, 9};
    ASSERT_EQ(VelmFileMgrGetFileVersionInfoCopy(URL(bundle, true), Out(name), &info), 0);
    EXPECT_EQ(Text(name), "Probe");
    EXPECT_EQ(info.major, c.expected.major);
    EXPECT_EQ(info.minor, c.expected.minor);
    EXPECT_EQ(info.bugFix, c.expected.bugFix);
  }
  VelmTest::WriteFile(TestRoot() + "/files/versions/plain", "");
  _VelmVersionInfo info{};
  // A plain file has no bundle information, and the call answers -1.
  EXPECT_EQ(VelmFileMgrGetFileVersionInfoCopy(URL(TestRoot() + "/files/versions/plain"), nullptr, &info), -1);
}

TEST(VelmFileMgrOps, FreeSpaceWritabilityAndVolumes) {
  const std::string dir = Fresh("space");
  UInt64 free = 0;
  EXPECT_EQ(VelmFileMgrGetBytesFreeFromPath(URL(dir, true), &free), 0);
  EXPECT_GT(free, 0u);
  // A missing path answers ENOENT and resets the free count to 0.
  EXPECT_EQ(VelmFileMgrGetBytesFreeFromPath(URL(dir + "/missing", true), &free), ENOENT);
  EXPECT_EQ(free, 0u);

  bool writable = false;
  EXPECT_EQ(VelmFileMgrGetFolderWritable(URL(dir, true), &writable), 0);
  EXPECT_TRUE(writable);
  // A null folder answers kVelmErrNotSupported and clears writable.
  EXPECT_EQ(VelmFileMgrGetFolderWritable(nullptr, &writable), kVelmErrNotSupported);
  EXPECT_FALSE(writable);

  auto name = CFRef<CFStringRef>::Adopt(VelmFileMgrGetVolumeDisplayNameCopy(Str(dir + "/leaf")));
  // For a path that does not exist, the display name is its last component.
  EXPECT_EQ(Text(name), "leaf");
  // Whatever the volume, an identifier is either absent or non-empty.
  auto uuid = CFRef<CFStringRef>::Adopt(VelmFileMgrGetVolumeUUIDCopy(URL(dir, true)));
  if (uuid) {
    EXPECT_GT(CFStringGetLength(uuid), 0);
  }

  const UInt8 digest[16] = {0x0A, 0xB3, 0x00, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  auto id = CFRef<CFStringRef>::Adopt(CBaseCoreFile::CreateDigestIdentifier(digest));
  // Each byte is written in lowercase hex without leading zeros: 0x0A gives "a", 0xB3 "b3", 0x00
  // "0", 0xFF "ff", and 1 to 12 give "123456789abc".
  EXPECT_EQ(Text(id), "ab30ff123456789abc");
}

}  // namespace
}  // namespace velm_file_mgr_tests
