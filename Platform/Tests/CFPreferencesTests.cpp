/*
 * Checks CFPreferences app values against the files written to a preferences folder under
 * XDG_CONFIG_HOME. Values set for an application stay in memory until CFPreferencesAppSynchronize
 * writes them all at once, as one XML property list named after the application. A synchronise
 * with no pending change reads the file again instead. An application's values persist for the
 * life of the process, so tests that depend on the file take an unused identifier from FreshApp.
 * ParseFile and FolderEntries inspect what reached disk, while Copy reads values back through the
 * API.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestRoot.h"

namespace {

using Ref = CFRef<CFTypeRef>;

Ref Str(const char* text) { return Ref::Adopt(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8)); }
Ref Int(int64_t value) { return Ref::Adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value)); }

// Built from XDG_CONFIG_HOME on every call, so a test that changes the variable sees the new
// folder.
std::string Folder() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Velm/Preferences"; }

// Drops only "." and "..", so other names that start with a dot are listed for callers to look
// for. A missing folder gives an empty list.
std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(Folder().c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.' || (std::string(entry->d_name) != "." && std::string(entry->d_name) != ".."))
        names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

// Null when the bytes are not a property list, so callers ASSERT on the result before using it.
Ref ParseFile(const std::string& path) {
  const std::string bytes = VelmTest::ReadFile(path);
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  return Ref::Adopt(CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
}

// CFPreferencesCopyAppValue returns a retained value, adopted here. The key string is made afresh
// on each call.
Ref Copy(const char* key, CFStringRef app) {
  Ref name = Str(key);
  return Ref::Adopt(CFPreferencesCopyAppValue((CFStringRef)name.get(), app));
}

// An identifier no earlier test of the process has used: an application's preferences stay
// in memory for the life of the process.
std::string FreshApp(const std::string& base) {
  // One counter for the whole process: the third call with base "a" gives "a3", whatever base the
  // earlier calls used.
  static int counter = 0;
  return base + std::to_string(++counter);
}

CFRef<CFStringRef> AppRef(const std::string& id) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, id.c_str(), kCFStringEncodingUTF8));
}

}  // namespace

TEST(CFPreferences, ValuesStayInMemoryUntilSynchronizeWritesTheFileWhole) {
  const std::string id = FreshApp("com.example.prefs");
  const CFRef<CFStringRef> appRef = AppRef(id);
  CFStringRef app = appRef.get();
  const std::string file = Folder() + "/" + id + ".plist";
  CFPreferencesSetAppValue(CFSTR("name"), Str("Velm").get(), app);
  CFPreferencesSetAppValue(CFSTR("count"), Int(3).get(), app);
  CFPreferencesSetAppValue(CFSTR("removed"), Int(1).get(), app);
  // Setting null removes the key, so "removed" never reaches the file.
  CFPreferencesSetAppValue(CFSTR("removed"), nullptr, app);
  EXPECT_TRUE(CFEqual(Copy("name", app), Str("Velm")));
  EXPECT_EQ(Copy("removed", app).get(), nullptr);
  // The file must be absent before the synchronise, since writes happen only then.
  EXPECT_NE(access(file.c_str(), F_OK), 0) << "nothing written before synchronising";

  ASSERT_TRUE(CFPreferencesAppSynchronize(app));
  Ref stored = ParseFile(file);
  ASSERT_TRUE(stored);
  // Two keys, name and count: the removed key was gone before the write.
  EXPECT_EQ(CFDictionaryGetCount((CFDictionaryRef)stored.get()), 2);
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue((CFDictionaryRef)stored.get(), CFSTR("count")), Int(3)));
  // The file must begin with the XML declaration, so it is written in XML form.
  EXPECT_EQ(VelmTest::ReadFile(file).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
  // No entry may contain "." followed by the id. The file itself starts with the id and so is not
  // matched.
  for (const auto& name : FolderEntries()) EXPECT_EQ(name.find("." + id), std::string::npos) << name;
}

TEST(CFPreferences, SynchronizeWithoutChangesReadsTheFileAgain) {
  const std::string id = FreshApp("com.example.reload");
  const CFRef<CFStringRef> appRef = AppRef(id);
  CFStringRef app = appRef.get();
  const std::string file = Folder() + "/" + id + ".plist";
  // The first Copy loads the file. The second write is not seen afterwards, because the loaded
  // values stay in memory.
  ASSERT_TRUE(VelmTest::WriteFile(file, "<plist><dict><key>mode</key><string>first</string></dict></plist>"));
  EXPECT_TRUE(CFEqual(Copy("mode", app), Str("first")));
  ASSERT_TRUE(VelmTest::WriteFile(file, "<plist><dict><key>mode</key><string>second</string></dict></plist>"));
  EXPECT_TRUE(CFEqual(Copy("mode", app), Str("first"))) << "kept in memory";
  // With no pending change, synchronising reads the file again.
  EXPECT_TRUE(CFPreferencesAppSynchronize(app));
  EXPECT_TRUE(CFEqual(Copy("mode", app), Str("second")));
}

TEST(CFPreferences, StoredValuesAreCopies) {
  CFStringRef app = CFSTR("com.example.copies");
  const auto list = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(list, CFSTR("a"));
  CFPreferencesSetAppValue(CFSTR("list"), list, app);
  CFArrayAppendValue(list, CFSTR("b"));
  Ref stored = Copy("list", app);
  // One element: the array was copied when it was set, so appending "b" afterwards does not reach
  // the stored value.
  EXPECT_EQ(CFArrayGetCount((CFArrayRef)stored.get()), 1);
  // Values that are not property lists are ignored.
  CFRef<CFMutableSetRef> set = CFRef<CFMutableSetRef>::Adopt(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
  CFPreferencesSetAppValue(CFSTR("set"), set.get(), app);
  EXPECT_EQ(Copy("set", app).get(), nullptr);
}

TEST(CFPreferences, CorruptFileReadsAsEmptyAndIsReplaced) {
  CFStringRef app = CFSTR("com.example.corrupt");
  const std::string file = Folder() + "/com.example.corrupt.plist";
  // Truncated XML, a root that is not a dictionary, and a damaged binary body each read as no
  // values. The synchronise still succeeds.
  for (const char* contents : {"<plist><dict><key>a</key>", "<plist><array/></plist>", "bplist00garbage"}) {
    ASSERT_TRUE(VelmTest::WriteFile(file, contents));
    EXPECT_TRUE(CFPreferencesAppSynchronize(app));
    EXPECT_EQ(Copy("a", app).get(), nullptr) << contents;
  }
  // A new value then replaces the damaged file with a valid one-key dictionary.
  CFPreferencesSetAppValue(CFSTR("a"), Int(1).get(), app);
  ASSERT_TRUE(CFPreferencesAppSynchronize(app));
  Ref stored = ParseFile(file);
  ASSERT_TRUE(stored);
  EXPECT_EQ(CFDictionaryGetCount((CFDictionaryRef)stored.get()), 1);
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue((CFDictionaryRef)stored.get(), CFSTR("a")), Int(1)));
}

TEST(CFPreferences, FailedWriteKeepsTheChangesPending) {
  const std::string id = FreshApp("com.example.blocked");
  const CFRef<CFStringRef> appRef = AppRef(id);
  CFStringRef app = appRef.get();
  const std::string file = Folder() + "/" + id + ".plist";
  ASSERT_TRUE(VelmTest::MakeDirs(file));  // a folder where the file should go
  CFPreferencesSetAppValue(CFSTR("k"), Str("v").get(), app);
  // With a directory in the file's place the write fails, and the value stays pending and
  // readable.
  EXPECT_FALSE(CFPreferencesAppSynchronize(app));
  EXPECT_TRUE(CFEqual(Copy("k", app), Str("v")));
  // Once the directory is gone, the next synchronise writes the same pending value and leaves no
  // other entry for the id.
  ASSERT_EQ(rmdir(file.c_str()), 0);
  EXPECT_TRUE(CFPreferencesAppSynchronize(app));
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue((CFDictionaryRef)ParseFile(file).get(), CFSTR("k")), Str("v")));
  for (const auto& name : FolderEntries()) EXPECT_EQ(name.find("." + id), std::string::npos) << name;
}

TEST(CFPreferences, IdentifiersThatCannotBeFileNamesAreRefused) {
  // Empty, "..", a slash, a leading dot and a parent-folder path are all refused: nothing is
  // stored and nothing is written.
  for (CFStringRef app : {CFSTR(""), CFSTR(".."), CFSTR("a/b"), CFSTR(".hidden"), CFSTR("../escape")}) {
    CFPreferencesSetAppValue(CFSTR("k"), CFSTR("v"), app);
    EXPECT_EQ(Copy("k", app).get(), nullptr);
    EXPECT_FALSE(CFPreferencesAppSynchronize(app));
  }
  // A null application stores nothing, and a null key reads as null.
  CFPreferencesSetAppValue(CFSTR("k"), CFSTR("v"), nullptr);
  EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("k"), nullptr), nullptr);
  EXPECT_EQ(CFPreferencesCopyAppValue(nullptr, CFSTR("com.example.null")), nullptr);
  // "../escape" resolved against the preferences folder would land one folder up; that file must
  // not exist.
  EXPECT_EQ(access((std::string(std::getenv("XDG_CONFIG_HOME")) + "/Velm/escape.plist").c_str(), F_OK), -1);
}

TEST(CFPreferences, CurrentApplicationIsNamedAfterTheProgram) {
  char exe[PATH_MAX];
  // readlink adds no terminator, so the path is built from the returned length rather than read as
  // a C string.
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  const std::string path(exe, static_cast<size_t>(length));
  // The program name is the part after the last slash.
  const std::string name = path.substr(path.rfind('/') + 1);
  CFPreferencesSetAppValue(CFSTR("current"), kCFBooleanTrue, kCFPreferencesCurrentApplication);
  ASSERT_TRUE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication));
  EXPECT_EQ(access((Folder() + "/" + name + ".plist").c_str(), F_OK), 0);
}

TEST(CFPreferences, FallsBackToTheHomeConfigFolder) {
  // Saved before unsetting, and the result is only checked after the restore, so later tests get
  // the variable back even if the write fails.
  const std::string saved = std::getenv("XDG_CONFIG_HOME");
  unsetenv("XDG_CONFIG_HOME");
  CFPreferencesSetAppValue(CFSTR("k"), CFSTR("v"), CFSTR("com.example.home"));
  const bool written = CFPreferencesAppSynchronize(CFSTR("com.example.home"));
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  EXPECT_TRUE(written);
  // With XDG_CONFIG_HOME unset, the file goes under HOME/.config.
  EXPECT_EQ(access((std::string(std::getenv("HOME")) + "/.config/Velm/Preferences/com.example.home.plist").c_str(), F_OK), 0);
}

TEST(CFPreferences, BooleanAndIntegerReadings) {
  CFStringRef app = CFSTR("com.example.typed");
  // Boolean readings accept booleans, numbers (nonzero is true) and the text YES. Integer readings
  // accept numbers and numeric text such as "-12". Booleans are not integers. A missing key is
  // invalid for both and reads as zero or false.
  const struct {
    const char* key;
    Ref value;
    bool boolValid;
    bool boolValue;
    bool intValid;
    CFIndex intValue;
  } cases[] = {
      {"true", Ref(kCFBooleanTrue), true, true, false, 0},
      {"false", Ref(kCFBooleanFalse), true, false, false, 0},
      {"seven", Int(7), true, true, true, 7},
      {"zero", Int(0), true, false, true, 0},
      {"yes", Str("YES"), true, true, false, 0},
      {"text number", Str("-12"), false, false, true, -12},
      {"text", Str("maybe"), false, false, false, 0},
      {"missing", Ref(), false, false, false, 0},
  };
  // The "missing" row holds a null Ref and is skipped, so its key is never set.
  for (const auto& c : cases)
    if (c.value) CFPreferencesSetAppValue((CFStringRef)Str(c.key).get(), c.value.get(), app);
  for (const auto& c : cases) {
    // valid starts at the opposite of the expected value, so the check proves the call wrote it.
    Boolean valid = !c.boolValid;
    EXPECT_EQ(CFPreferencesGetAppBooleanValue((CFStringRef)Str(c.key).get(), app, &valid), c.boolValue) << c.key;
    EXPECT_EQ(valid, c.boolValid) << c.key;
    valid = !c.intValid;
    EXPECT_EQ(CFPreferencesGetAppIntegerValue((CFStringRef)Str(c.key).get(), app, &valid), c.intValue) << c.key;
    EXPECT_EQ(valid, c.intValid) << c.key;
  }
}
