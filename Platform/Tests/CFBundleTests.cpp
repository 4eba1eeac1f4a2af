/*
 * Tests CFBundle against folders built in the test root and against a probe program run as a child
 * process. The probe prints key=value lines that RunProbe gathers into a map, so one run can check
 * both a bundle's own view of itself and what a program outside any bundle sees. MakeBundle writes
 * an Info.plist and placeholder files, then returns the resolved path, which is what bundle URLs
 * are compared against. ScopedEnv sets an environment variable for one scope, so resource lookup
 * can follow a chosen language list.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "TestRoot.h"

extern char** environ;

namespace {

// Returns "(none)" for null, for a non-string value, or when the text does not fit the 4096-byte
// buffer. Missing and unusable values therefore look alike in expectations.
std::string Text(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return "(none)";
  char buffer[4096];
  return CFStringGetCString((CFStringRef)value, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "(none)";
}

std::string PathOf(CFURLRef url) {
  if (url == nullptr) return "(none)";
  CFRef<CFStringRef> path = CFRef<CFStringRef>::Adopt(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
  return Text(path);
}

// The directory flag decides whether the URL is marked as a directory, which the folder checks
// below rely on.
CFRef<CFURLRef> URL(const std::string& path, bool directory = true) {
  return CFRef<CFURLRef>::Adopt(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), directory));
}

// Runs a program without a shell and returns its standard output as "key=value" lines.
std::map<std::string, std::string> RunProbe(const std::string& program) {
  // Returns an empty map on any failure (pipe, spawn, abnormal exit or non-zero status), so a
  // caller needs only one emptiness check.
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end. Otherwise read never sees end of file and the loop below
  // blocks after the child exits.
  close(fds[1]);
  std::string output;
  char buffer[4096];
  // All output is drained before waitpid. A child that fills the pipe would otherwise block while
  // the parent waits for it to exit.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // When the spawn failed, the check short-circuits, so waitpid is never called with an unset pid.
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::map<std::string, std::string> values;
  // A last line without a newline still counts: find gives npos, substr takes the rest, and at
  // jumps to the end. Lines without '=' are skipped, and a repeated key keeps its last value.
  for (size_t at = 0; at < output.size();) {
    const size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end - at);
    at = end == std::string::npos ? output.size() : end + 1;
    const size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  // Falls back to the given path when it cannot be resolved, for example when it does not exist
  // yet.
  return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// A bundle folder in the test root: Info.plist with the given XML body, files relative to Contents/.
std::string MakeBundle(const std::string& name, const std::string& infoBody,
                       std::initializer_list<const char*> files) {
  const std::string path = VelmTest::TestRoot() + "/" + name;
  const std::string info =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + infoBody + "</dict>\n</plist>\n";
  EXPECT_TRUE(VelmTest::WriteFile(path + "/Contents/Info.plist", info));
  // Each placeholder file contains its own relative path, so every file exists and is non-empty.
  for (const char* file : files) EXPECT_TRUE(VelmTest::WriteFile(path + "/Contents/" + file, file));
  return RealPath(path);
}

// Restores the previous value on destruction, or unsets the variable if it had none. name_ is kept
// as a pointer, so the name must outlive the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(CFBundle, ProgramInsideABundleReadsItsOwnVersionAndResources) {
  const std::string program = VELM_BUNDLE_PROBE;
  // The bundle root is the probe's path up to "/Contents/MacOS/", resolved the same way as the
  // paths the probe reports.
  const std::string app = RealPath(program.substr(0, program.find("/Contents/MacOS/")));
  auto values = RunProbe(program);
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values["bundle"], app);
  EXPECT_EQ(values["info"], "yes");
  EXPECT_EQ(values["identifier"], "com.velm.test.BundleProbe");
  EXPECT_EQ(values["version"], "18.2.1");
  EXPECT_EQ(values["build"], "4711");
  EXPECT_EQ(values["name"], "Bundle Probe");
  EXPECT_EQ(values["branch"], "probe-branch");
  EXPECT_EQ(values["executable"], app + "/Contents/MacOS/BundleProbe");
  EXPECT_EQ(values["greeting"], "Hello from the bundle");
  EXPECT_EQ(values["logo"], "logo");
  EXPECT_EQ(values["found"], "yes");
  EXPECT_EQ(values["answer"], "42");
  EXPECT_EQ(values["plugin"], "com.velm.test.ProbePlugIn");
  EXPECT_EQ(values["plugin-answer"], "42");
}

TEST(CFBundle, ProgramOutsideABundleIsAFlatBundleOfItsFolder) {
  const std::string folder = VelmTest::TestRoot() + "/bin";
  ASSERT_TRUE(VelmTest::MakeDirs(folder));
  const std::string copy = folder + "/BundleProbe";
  // A copy of the probe outside any Contents/MacOS layout. chmod makes it executable, because
  // WriteFile writes plain data.
  ASSERT_TRUE(VelmTest::WriteFile(copy, VelmTest::ReadFile(VELM_BUNDLE_PROBE)));
  ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
  auto values = RunProbe(copy);
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values["bundle"], RealPath(folder));
  EXPECT_EQ(values["info"], "none");
  EXPECT_EQ(values["identifier"], "(none)");
  EXPECT_EQ(values["version"], "(none)");
  EXPECT_EQ(values["executable"], RealPath(copy));
  EXPECT_EQ(values["greeting"], "(none)");
  // The answer still comes through when there is no bundle information, unlike every
  // bundle-derived key above.
  EXPECT_EQ(values["answer"], "42");
}

TEST(CFBundle, MainBundleOfThisTestProgram) {
  CFBundleRef main = CFBundleGetMainBundle();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(CFBundleGetMainBundle(), main);
  EXPECT_EQ(CFGetTypeID(main), CFBundleGetTypeID());
  char exe[PATH_MAX];
  // readlink adds no terminator, so the path is built from the returned length. The size - 1
  // leaves room in the buffer.
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  const std::string exePath(exe, static_cast<size_t>(length));
  CFRef<CFURLRef> executable = CFRef<CFURLRef>::Adopt(CFBundleCopyExecutableURL(main));
  EXPECT_EQ(PathOf(executable), exePath);
  CFRef<CFURLRef> bundleURL = CFRef<CFURLRef>::Adopt(CFBundleCopyBundleURL(main));
  EXPECT_EQ(PathOf(bundleURL), exePath.substr(0, exePath.rfind('/')));
  EXPECT_EQ(CFBundleGetInfoDictionary(main), nullptr);
  EXPECT_EQ(CFBundleGetIdentifier(main), nullptr);
  // A name exported by the running program resolves through the main bundle. An unknown name gives
  // null.
  EXPECT_NE(CFBundleGetFunctionPointerForName(main, CFSTR("CFBundleGetMainBundle")), nullptr);
  EXPECT_EQ(CFBundleGetFunctionPointerForName(main, CFSTR("NoSuchFunctionAnywhere")), nullptr);
  EXPECT_TRUE(CFBundleIsExecutableLoaded(main));
  // The main bundle's folder gives the main bundle.
  EXPECT_EQ(CFBundleCreate(nullptr, bundleURL), main);
}

TEST(CFBundle, InfoDictionaryAndFolders) {
  const std::string path = MakeBundle("Sample.app",
                                      "<key>CFBundleIdentifier</key><string>com.example.sample</string>\n"
                                      "<key>CFBundleShortVersionString</key><string>2.5.1</string>\n"
                                      "<key>CFBundleExecutable</key><string>Sample</string>\n"
                                      "<key>Custom</key><integer>7</integer>\n",
                                      {});
  CFBundleRef bundle = CFBundleCreate(nullptr, URL(path));
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(Text(CFBundleGetIdentifier(bundle)), "com.example.sample");
  EXPECT_EQ(Text(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFBundleShortVersionString"))), "2.5.1");
  int custom = 0;
  CFNumberGetValue((CFNumberRef)CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("Custom")), kCFNumberIntType, &custom);
  EXPECT_EQ(custom, 7);
  EXPECT_EQ(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("Missing")), nullptr);
  // The count includes all four keys written, including the custom one.
  EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle)), 4);
  EXPECT_EQ(CFBundleGetVersionNumber(bundle), 0u);

  // Each copier must give the layout path under Contents and mark the URL as a directory, even for
  // folders that do not exist.
  const struct {
    CFURLRef (*copy)(CFBundleRef);
    std::string expected;
  } folders[] = {
      {CFBundleCopyBundleURL, path},
      {CFBundleCopySupportFilesDirectoryURL, path + "/Contents"},
      {CFBundleCopyResourcesDirectoryURL, path + "/Contents/Resources"},
      {CFBundleCopyPrivateFrameworksURL, path + "/Contents/Frameworks"},
      {CFBundleCopySharedFrameworksURL, path + "/Contents/SharedFrameworks"},
      {CFBundleCopyBuiltInPlugInsURL, path + "/Contents/PlugIns"},
  };
  for (const auto& folder : folders) {
    CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(folder.copy(bundle));
    EXPECT_EQ(PathOf(url), folder.expected);
    EXPECT_TRUE(CFURLHasDirectoryPath(url)) << folder.expected;
  }
  // No executable file yet: no URL and nothing to load.
  EXPECT_EQ(CFBundleCopyExecutableURL(bundle), nullptr);
  EXPECT_FALSE(CFBundleLoadExecutable(bundle));
  EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle, CFSTR("anything")), nullptr);
  // The executable now exists but is not a real program. The bundle is looked up again to check
  // that the same object comes back, and that loading still fails.
  ASSERT_TRUE(VelmTest::WriteFile(path + "/Contents/MacOS/Sample", "not really a program"));
  CFBundleRef again = CFBundleCreate(nullptr, URL(path));
  EXPECT_EQ(again, bundle) << "one bundle object per folder";
  EXPECT_FALSE(CFBundleLoadExecutable(bundle)) << "not a loadable file";
}

TEST(CFBundle, OneObjectPerFolderFoundByIdentifier) {
  // A folder and identifier of their own on each run: bundles live as long as the process.
  static int run = 0;
  const std::string name = "Unique" + std::to_string(++run);
  const std::string identifier = "com.example.unique" + std::to_string(run);
  const auto id = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, identifier.c_str(), kCFStringEncodingUTF8));
  const std::string path =
      MakeBundle(name + ".app", "<key>CFBundleIdentifier</key><string>" + identifier + "</string>\n", {});
  // Lookup by identifier finds only bundles that have already been created, not ones merely
  // present on disk.
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(id), nullptr) << "not created yet";
  CFBundleRef bundle = nullptr;
  {
    const auto made = CFRef<CFBundleRef>::Adopt(CFBundleCreate(nullptr, URL(path)));
    ASSERT_NE(made.get(), nullptr);
    bundle = made.get();
    // A trailing slash and a "Contents/.." detour name the same folder and must yield the same
    // object.
    EXPECT_EQ(CFRef<CFBundleRef>::Adopt(CFBundleCreate(nullptr, URL(path + "/"))).get(), bundle);
    EXPECT_EQ(CFRef<CFBundleRef>::Adopt(CFBundleCreate(nullptr, URL(path + "/Contents/.."))).get(), bundle);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(id), bundle);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.example.other")), nullptr);
  }
  // Every reference given back: the bundle stays alive.
  EXPECT_EQ(Text(CFBundleGetIdentifier(bundle)), identifier);
}

TEST(CFBundle, FoldersThatAreNotBundles) {
  // A missing folder, a plain file and a null URL give no bundle.
  EXPECT_EQ(CFBundleCreate(nullptr, URL(VelmTest::TestRoot() + "/missing.app")), nullptr);
  ASSERT_TRUE(VelmTest::WriteFile(VelmTest::TestRoot() + "/file.app", "x"));
  EXPECT_EQ(CFBundleCreate(nullptr, URL(VelmTest::TestRoot() + "/file.app")), nullptr);
  EXPECT_EQ(CFBundleCreate(nullptr, nullptr), nullptr);
  // A folder without Contents is a flat bundle: no info, resources in the folder itself.
  const std::string flat = VelmTest::TestRoot() + "/Flat";
  ASSERT_TRUE(VelmTest::WriteFile(flat + "/Info.plist", "<plist><dict/></plist>"));
  ASSERT_TRUE(VelmTest::WriteFile(flat + "/readme.txt", "r"));
  CFBundleRef bundle = CFBundleCreate(nullptr, URL(flat));
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(CFBundleGetInfoDictionary(bundle), nullptr);
  CFRef<CFURLRef> resources = CFRef<CFURLRef>::Adopt(CFBundleCopyResourcesDirectoryURL(bundle));
  // For a flat bundle the resources folder is the bundle folder itself, so resource lookups search
  // it directly.
  EXPECT_EQ(PathOf(resources), RealPath(flat));
  CFRef<CFURLRef> readme = CFRef<CFURLRef>::Adopt(CFBundleCopyResourceURL(bundle, CFSTR("readme"), CFSTR("txt"), nullptr));
  EXPECT_EQ(PathOf(readme), RealPath(flat) + "/readme.txt");
  // An Info.plist that is not a dictionary gives no info dictionary.
  const std::string odd = MakeBundle("Odd.app", "", {});
  ASSERT_TRUE(VelmTest::WriteFile(odd + "/Contents/Info.plist", "<plist><array/></plist>"));
  const std::string odd2 = MakeBundle("Odd2.app", "", {});
  ASSERT_TRUE(VelmTest::WriteFile(odd2 + "/Contents/Info.plist", "<plist><dict>"));
  for (const std::string& path : {odd, odd2}) {
    CFBundleRef b = CFBundleCreate(nullptr, URL(path));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CFBundleGetInfoDictionary(b), nullptr) << path;
  }
}

TEST(CFBundle, ResourcesByNameTypeFolderAndLanguage) {
  const std::string path = MakeBundle(
      "Resources.app", "<key>CFBundleDevelopmentRegion</key><string>fr</string>\n",
      {"Resources/Plain.txt", "Resources/Images/Icon.png", "Resources/Images/Deep/Icon.png",
       "Resources/de.lproj/Hello.strings", "Resources/en.lproj/Hello.strings", "Resources/fr.lproj/Only.strings",
       "Resources/Base.lproj/Main.nib", "Resources/de.lproj/Plain.txt", "Resources/Folder.bundle/x"});
  CFBundleRef bundle = CFBundleCreate(nullptr, URL(path));
  ASSERT_NE(bundle, nullptr);
  // LANGUAGE is set after the bundle is created, so the expectations rely on the preference being
  // read when a lookup runs. The "de_AT" entry must reach de.lproj.
  ScopedEnv language("LANGUAGE", "de_AT:en");
  const std::string res = path + "/Contents/Resources/";
  const struct {
    CFStringRef name;
    CFStringRef type;
    CFStringRef subDir;
    std::string expected;  // relative to Resources/, or "(none)"
  } cases[] = {
      {CFSTR("Plain"), CFSTR("txt"), nullptr, "Plain.txt"},  // unlocalised first
      {CFSTR("Plain"), CFSTR(".txt"), nullptr, "Plain.txt"},
      {CFSTR("Plain.txt"), nullptr, nullptr, "Plain.txt"},
      {CFSTR("Plain.txt"), CFSTR(""), nullptr, "Plain.txt"},
      {CFSTR("Icon"), CFSTR("png"), CFSTR("Images"), "Images/Icon.png"},
      {CFSTR("Icon"), CFSTR("png"), CFSTR("Images/Deep"), "Images/Deep/Icon.png"},
      {CFSTR("Hello"), CFSTR("strings"), nullptr, "de.lproj/Hello.strings"},
      {CFSTR("Only"), CFSTR("strings"), nullptr, "fr.lproj/Only.strings"},  // development region
      {CFSTR("Main"), CFSTR("nib"), nullptr, "Base.lproj/Main.nib"},
      {CFSTR("Folder"), CFSTR("bundle"), nullptr, "Folder.bundle"},
      {CFSTR("Icon"), CFSTR("png"), nullptr, "(none)"},
      {CFSTR("Missing"), CFSTR("txt"), nullptr, "(none)"},
      {CFSTR("Plain"), CFSTR("txt"), CFSTR("../Resources"), "(none)"},
      {CFSTR("../Info"), CFSTR("plist"), nullptr, "(none)"},
      {CFSTR(""), nullptr, nullptr, "(none)"},
  };
  for (const auto& c : cases) {
    CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(CFBundleCopyResourceURL(bundle, c.name, c.type, c.subDir));
    const std::string expected = c.expected == "(none)" ? c.expected : res + c.expected;
    EXPECT_EQ(PathOf(url), expected) << Text(c.name) << " " << Text(c.type);
  }
  CFRef<CFURLRef> folder = CFRef<CFURLRef>::Adopt(CFBundleCopyResourceURL(bundle, CFSTR("Folder.bundle"), nullptr, nullptr));
  EXPECT_TRUE(CFURLHasDirectoryPath(folder));
  // A null name gives no URL even when a type is given.
  EXPECT_EQ(CFBundleCopyResourceURL(bundle, nullptr, CFSTR("txt"), nullptr), nullptr);
}
