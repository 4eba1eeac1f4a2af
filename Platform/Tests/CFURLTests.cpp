#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "TestRoot.h"

namespace cfurl_tests {
namespace {

using URL = CFRef<CFURLRef>;
using Str = CFRef<CFStringRef>;

Str MakeString(const std::string& utf8) {
  return Str::Adopt(CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8));
}

// The UTF-8 text of a string; nullopt for NULL.
std::optional<std::string> Text(CFStringRef str) {
  if (str == nullptr) return std::nullopt;
  std::vector<char> buffer(static_cast<size_t>(CFStringGetLength(str)) * 4 + 1);
  if (!CFStringGetCString(str, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8))
    return std::nullopt;
  return std::string(buffer.data());
}
// Takes over a Create/Copy result.
std::optional<std::string> Taken(CFStringRef str) { return Text(Str::Adopt(str)); }

std::optional<std::string> Opt(const char* text) {
  return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

URL FromString(const std::string& text, CFURLRef base = nullptr) {
  return URL::Adopt(CFURLCreateWithString(nullptr, MakeString(text), base));
}
URL FromPath(const std::string& path, bool isDirectory) {
  return URL::Adopt(CFURLCreateWithFileSystemPath(nullptr, MakeString(path), kCFURLPOSIXPathStyle, isDirectory));
}
std::optional<std::string> StringOf(CFURLRef url) { return url == nullptr ? std::nullopt : Text(CFURLGetString(url)); }

std::optional<std::string> FileSystemRepresentation(CFURLRef url, bool resolve, CFIndex size = PATH_MAX) {
  std::vector<UInt8> buffer(static_cast<size_t>(size));
  if (!CFURLGetFileSystemRepresentation(url, resolve, buffer.data(), size)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

// ---- File paths to URLs ----

struct PathCase {
  const char* path;
  bool isDirectory;
  const char* url;
  const char* fileSystemPath;
};

const PathCase kPathCases[] = {
    {"/", true, "file:///", "/"},
    {"/", false, "file:///", "/"},
    {"/a/b", false, "file:///a/b", "/a/b"},
    {"/a/b", true, "file:///a/b/", "/a/b"},
    {"/a/b/", true, "file:///a/b/", "/a/b"},
    {"/a/b/", false, "file:///a/b", "/a/b"},
    {"/My Photos/x y.jpg", false, "file:///My%20Photos/x%20y.jpg", "/My Photos/x y.jpg"},
    {"/caf\xC3\xA9", false, "file:///caf%C3%A9", "/caf\xC3\xA9"},
    {"/\xF0\x9F\x98\x80", true, "file:///%F0%9F%98%80/", "/\xF0\x9F\x98\x80"},
    {"/100%/a#b?c", false, "file:///100%25/a%23b%3Fc", "/100%/a#b?c"},
    {"/[x]", false, "file:///%5Bx%5D", "/[x]"},
    {"/\"<>\\^`{|}", false, "file:///%22%3C%3E%5C%5E%60%7B%7C%7D", "/\"<>\\^`{|}"},
    {"/a:b@c;d=e&f+g,h!$'()*~-._", false, "file:///a:b@c;d=e&f+g,h!$'()*~-._", "/a:b@c;d=e&f+g,h!$'()*~-._"},
    {"/tab\there", false, "file:///tab%09here", "/tab\there"},
    {"/a/%41", false, "file:///a/%2541", "/a/%41"},
};

TEST(CFURL, FilePathsBecomeEscapedURLs) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.path);
    URL url = FromPath(c.path, c.isDirectory);
    ASSERT_TRUE(url);
    EXPECT_EQ(StringOf(url), c.url);
    EXPECT_EQ(Taken(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), c.fileSystemPath);
    EXPECT_EQ(FileSystemRepresentation(url, true), c.fileSystemPath);
    EXPECT_EQ(CFURLHasDirectoryPath(url), std::string(c.url).ends_with("/"));
    EXPECT_EQ(CFURLGetBaseURL(url), nullptr);
    // The string form reads back as the same URL.
    URL parsed = FromString(c.url);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(CFEqual(parsed, url));
  }
}

TEST(CFURL, FileURLsOfOtherSpellings) {
  URL localhost = FromString("file://localhost/a/b%20c");
  EXPECT_EQ(Taken(CFURLCopyFileSystemPath(localhost, kCFURLPOSIXPathStyle)), "/a/b c");
  EXPECT_EQ(FileSystemRepresentation(localhost, true), "/a/b c");
  // Not this machine, or not a file: no file-system path.
  EXPECT_EQ(FileSystemRepresentation(FromString("file://server/a"), true), std::nullopt);
  EXPECT_EQ(FileSystemRepresentation(FromString("http://host/a"), true), std::nullopt);
  EXPECT_EQ(Taken(CFURLCopyFileSystemPath(FromString("https://host/a"), kCFURLPOSIXPathStyle)), std::nullopt);
  // An escaped NUL would cut the path short.
  EXPECT_EQ(FileSystemRepresentation(FromString("file:///a%00b"), true), std::nullopt);
  EXPECT_EQ(Taken(CFURLCopyFileSystemPath(FromString("file:///a%00b"), kCFURLPOSIXPathStyle)), std::nullopt);
  // Only POSIX paths; an empty path is no path.
  EXPECT_EQ(URL::Adopt(CFURLCreateWithFileSystemPath(nullptr, CFSTR("/a"), kCFURLWindowsPathStyle, false)).get(),
            nullptr);
  EXPECT_FALSE(FromPath("", false));
}

// Every file name survives the trip to a URL string and back, and names a real file.
TEST(CFURL, AwkwardFileNamesRoundTrip) {
  const char* const names[] = {"plain.txt",  "with space",        "100%",          "percent%25",
                               "hash#tag",   "que?ry",            "[brackets]",    "caf\xC3\xA9",
                               "e\xCC\x81",  "emoji\xF0\x9F\x98\x80", "semi;colon", "colon:name",
                               "a+b=c&d",    "tab\tname",         "new\nline",     "back\\slash",
                               ".hidden",    "trailing.",         "quote\"'",      "<angle>{brace}|pipe^`"};
  const std::string root = VelmTest::TestRoot() + "/names";
  ASSERT_TRUE(VelmTest::MakeDirs(root));
  URL folder = FromPath(root, true);
  ASSERT_TRUE(folder);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    URL url = URL::Adopt(CFURLCreateCopyAppendingPathComponent(nullptr, folder, MakeString(name), false));
    ASSERT_TRUE(url);
    const std::string path = root + "/" + name;
    EXPECT_EQ(Taken(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), path);
    EXPECT_EQ(Taken(CFURLCopyLastPathComponent(url)), name);
    EXPECT_TRUE(CFEqual(url, FromPath(path, false)));
    URL reparsed = FromString(*StringOf(url));
    ASSERT_TRUE(reparsed);
    EXPECT_TRUE(CFEqual(reparsed, url));
    // The representation names the file on disk.
    std::optional<std::string> fsPath = FileSystemRepresentation(url, true);
    ASSERT_TRUE(fsPath);
    ASSERT_TRUE(VelmTest::WriteFile(*fsPath, "x"));
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
  }
}

TEST(CFURL, RawFileSystemBytesRoundTrip) {
  const std::string bytes = "/tmp/\xFF\xFE name";
  URL url = URL::Adopt(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()), false));
  ASSERT_TRUE(url);
  EXPECT_EQ(StringOf(url), "file:///tmp/%FF%FE%20name");
  EXPECT_EQ(FileSystemRepresentation(url, true), bytes);
  // Not UTF-8, so no string path.
  EXPECT_EQ(Taken(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), std::nullopt);
}

TEST(CFURL, FileSystemRepresentationNeedsRoomForTheTerminator) {
  URL url = FromPath("/abc", true);
  EXPECT_EQ(FileSystemRepresentation(url, true, 5), "/abc");
  EXPECT_EQ(FileSystemRepresentation(url, true, 4), std::nullopt);
  const std::string longPath = "/" + std::string(1022, 'x');  // 1023 bytes + NUL
  EXPECT_EQ(FileSystemRepresentation(FromPath(longPath, false), true, 1024), longPath);
  EXPECT_EQ(FileSystemRepresentation(FromPath(longPath + "y", false), true, 1024), std::nullopt);
}

// ---- Relative paths ----

TEST(CFURL, RelativePathsResolveAgainstTheCurrentDirectory) {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  URL url = FromPath("sub dir/file.txt", false);
  ASSERT_TRUE(url);
  EXPECT_EQ(StringOf(url), "sub%20dir/file.txt");
  ASSERT_NE(CFURLGetBaseURL(url), nullptr);
  EXPECT_TRUE(CFURLHasDirectoryPath(CFURLGetBaseURL(url)));
  EXPECT_EQ(Taken(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), "sub dir/file.txt");
  EXPECT_EQ(FileSystemRepresentation(url, false), "sub dir/file.txt");
  const std::string absolute = std::string(cwd) == "/" ? "/sub dir/file.txt" : std::string(cwd) + "/sub dir/file.txt";
  EXPECT_EQ(FileSystemRepresentation(url, true), absolute);
  URL made = URL::Adopt(CFURLCopyAbsoluteURL(url));
  EXPECT_EQ(CFURLGetBaseURL(made), nullptr);
  EXPECT_EQ(Taken(CFURLCopyFileSystemPath(made, kCFURLPOSIXPathStyle)), absolute);
}

TEST(CFURL, RelativePathsAgainstAGivenBase) {
  URL base = FromPath("/base/dir", true);
  URL url = URL::Adopt(CFURLCreateWithFileSystemPathRelativeToBase(nullptr, CFSTR("x/../y z"), kCFURLPOSIXPathStyle,
                                                                    false, base));
  ASSERT_TRUE(url);
  EXPECT_EQ(CFURLGetBaseURL(url), base.get());
  EXPECT_EQ(StringOf(URL::Adopt(CFURLCopyAbsoluteURL(url))), "file:///base/dir/y%20z");
  // A ':' in the first segment must not read as a scheme.
  URL colon = URL::Adopt(CFURLCreateWithFileSystemPathRelativeToBase(nullptr, CFSTR("c:d/e:f"), kCFURLPOSIXPathStyle,
                                                                      false, base));
  EXPECT_EQ(StringOf(colon), "c%3Ad/e:f");
  EXPECT_EQ(FileSystemRepresentation(colon, true), "/base/dir/c:d/e:f");
  // An absolute path ignores the base.
  URL absolute = URL::Adopt(
      CFURLCreateWithFileSystemPathRelativeToBase(nullptr, CFSTR("/abs"), kCFURLPOSIXPathStyle, false, base));
  EXPECT_EQ(StringOf(absolute), "file:///abs");
  EXPECT_EQ(CFURLGetBaseURL(absolute), nullptr);
}

// RFC 3986, 5.4: normal and abnormal examples against one base.
struct ResolveCase {
  const char* reference;
  const char* target;
};
const ResolveCase kResolveCases[] = {
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

TEST(CFURL, ResolvesReferencesAsRFC3986) {
  URL base = FromString("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  for (const ResolveCase& c : kResolveCases) {
    SCOPED_TRACE(c.reference);
    URL url = FromString(c.reference, base);
    ASSERT_TRUE(url);
    EXPECT_EQ(StringOf(url), c.reference);
    URL absolute = URL::Adopt(CFURLCopyAbsoluteURL(url));
    EXPECT_EQ(StringOf(absolute), c.target);
  }
  // Relative accessors answer from the base where the reference has nothing.
  URL relative = FromString("g?y", base);
  EXPECT_EQ(Taken(CFURLCopyScheme(relative)), "http");
  EXPECT_EQ(Taken(CFURLCopyHostName(relative)), "a");
  EXPECT_EQ(Taken(CFURLCopyQueryString(relative, nullptr)), "y");
  // A base of a base is resolved too.
  URL chained = FromString("../x", FromString("e/f", base));
  EXPECT_EQ(StringOf(URL::Adopt(CFURLCopyAbsoluteURL(chained))), "http://a/b/c/x");
}

// ---- Components and extensions ----

struct ComponentCase {
  const char* url;
  const char* last;
  const char* extension;  // nullptr: none
  const char* deletingLast;
  const char* deletingExtension;
};

const ComponentCase kComponentCases[] = {
    {"file:///a/b/archive.tar.gz", "archive.tar.gz", "gz", "file:///a/b/", "file:///a/b/archive.tar"},
    {"file:///a/b/README", "README", nullptr, "file:///a/b/", "file:///a/b/README"},
    {"file:///a/.hidden", ".hidden", nullptr, "file:///a/", "file:///a/.hidden"},
    {"file:///a/name.", "name.", nullptr, "file:///a/", "file:///a/name."},
    {"file:///a/b.c/d", "d", nullptr, "file:///a/b.c/", "file:///a/b.c/d"},
    {"file:///a/photos.lib/", "photos.lib", "lib", "file:///a/", "file:///a/photos/"},
    {"file:///", "/", nullptr, "file:///", "file:///"},
    {"file:///a", "a", nullptr, "file:///", "file:///a"},
    {"file:///a/caf%C3%A9%20x.JPG", "caf\xC3\xA9 x.JPG", "JPG", "file:///a/", "file:///a/caf%C3%A9%20x"},
    {"file:///a/..", "..", nullptr, "file:///a/../../", "file:///a/.."},
    {"http://h/x/y.html?q=1#f", "y.html", "html", "http://h/x/?q=1#f", "http://h/x/y?q=1#f"},
    {"a/b.txt", "b.txt", "txt", "a/", "a/b"},
    {"b.txt", "b.txt", "txt", "./", "b"},
};

TEST(CFURL, ComponentsAndExtensions) {
  for (const ComponentCase& c : kComponentCases) {
    SCOPED_TRACE(c.url);
    URL url = FromString(c.url);
    ASSERT_TRUE(url);
    EXPECT_EQ(Taken(CFURLCopyLastPathComponent(url)), c.last);
    EXPECT_EQ(Taken(CFURLCopyPathExtension(url)), Opt(c.extension));
    EXPECT_EQ(StringOf(URL::Adopt(CFURLCreateCopyDeletingLastPathComponent(nullptr, url))), c.deletingLast);
    EXPECT_EQ(StringOf(URL::Adopt(CFURLCreateCopyDeletingPathExtension(nullptr, url))), c.deletingExtension);
  }
}

struct AppendCase {
  const char* url;
  const char* component;
  bool isDirectory;
  const char* expected;
};

const AppendCase kAppendCases[] = {
    {"file:///a/", "b", false, "file:///a/b"},
    {"file:///a", "b", true, "file:///a/b/"},
    {"file:///", "x y", false, "file:///x%20y"},
    {"file:///a/", "b/c", true, "file:///a/b/c/"},
    {"file:///a/", "/b", false, "file:///a/b"},
    {"file:///a/", "#?%[]", false, "file:///a/%23%3F%25%5B%5D"},
    {"file:///a/", "\xC3\xA9", false, "file:///a/%C3%A9"},
    {"http://h", "p", false, "http://h/p"},
    {"http://h/d?q=1", "p", false, "http://h/d/p?q=1"},
};

TEST(CFURL, AppendingComponents) {
  for (const AppendCase& c : kAppendCases) {
    SCOPED_TRACE(std::string(c.url) + " + " + c.component);
    URL url = URL::Adopt(CFURLCreateCopyAppendingPathComponent(nullptr, FromString(c.url), MakeString(c.component),
                                                               c.isDirectory));
    EXPECT_EQ(StringOf(url), c.expected);
    EXPECT_EQ(CFURLHasDirectoryPath(url), c.isDirectory);
  }
  // A relative URL stays relative to the same base.
  URL base = FromPath("/base", true);
  URL relative = URL::Adopt(CFURLCreateCopyAppendingPathComponent(nullptr, FromString("d", base), CFSTR("e"), false));
  EXPECT_EQ(StringOf(relative), "d/e");
  EXPECT_EQ(CFURLGetBaseURL(relative), base.get());
}

TEST(CFURL, AppendingExtensions) {
  struct Case {
    const char* url;
    const char* extension;
    const char* expected;  // nullptr: no URL
  } const cases[] = {
      {"file:///a/b", "txt", "file:///a/b.txt"},
      {"file:///a/b.tar", "gz", "file:///a/b.tar.gz"},
      {"file:///a/b/", "app", "file:///a/b.app/"},
      {"file:///a/b", "x y", "file:///a/b.x%20y"},
      {"file:///", "x", nullptr},
      {"file:///a/b", "", nullptr},
      {"file:///a/b", "x/y", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " + " + c.extension);
    URL url = URL::Adopt(CFURLCreateCopyAppendingPathExtension(nullptr, FromString(c.url), MakeString(c.extension)));
    EXPECT_EQ(StringOf(url), Opt(c.expected));
  }
}

// ---- Strings of any scheme ----

struct PartsCase {
  const char* url;
  const char* scheme;
  const char* netLocation;
  const char* host;
  SInt32 port;
  const char* user;
  const char* password;
  const char* path;
  const char* query;     // escapes kept
  const char* fragment;  // escapes kept
  bool decomposable;
};

const PartsCase kPartsCases[] = {
    {"https://us%20er:p%40ss@example.com:8443/a/b%20c?x=1&y=%20#fr%20ag", "https", "us%20er:p%40ss@example.com:8443",
     "example.com", 8443, "us er", "p@ss", "/a/b%20c", "x=1&y=%20", "fr%20ag", true},
    {"http://[::1]:8080/", "http", "[::1]:8080", "::1", 8080, nullptr, nullptr, "/", nullptr, nullptr, true},
    {"http://example.com", "http", "example.com", "example.com", -1, nullptr, nullptr, "", nullptr, nullptr, true},
    {"http://h:/", "http", "h:", "h", -1, nullptr, nullptr, "/", nullptr, nullptr, true},
    {"ftp://anon@h/", "ftp", "anon@h", "h", -1, "anon", nullptr, "/", nullptr, nullptr, true},
    {"file:///tmp/x", "file", nullptr, nullptr, -1, nullptr, nullptr, "/tmp/x", nullptr, nullptr, true},
    {"mailto:someone@example.com", "mailto", nullptr, nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"urn:isbn:0451450523", "urn", nullptr, nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"a/b?c#d", nullptr, nullptr, nullptr, -1, nullptr, nullptr, "a/b", "c", "d", true},
};

TEST(CFURL, PartsOfAnyScheme) {
  for (const PartsCase& c : kPartsCases) {
    SCOPED_TRACE(c.url);
    URL url = FromString(c.url);
    ASSERT_TRUE(url);
    EXPECT_EQ(StringOf(url), c.url);
    EXPECT_EQ(Taken(CFURLCopyScheme(url)), Opt(c.scheme));
    EXPECT_EQ(Taken(CFURLCopyNetLocation(url)), Opt(c.netLocation));
    EXPECT_EQ(Taken(CFURLCopyHostName(url)), Opt(c.host));
    EXPECT_EQ(CFURLGetPortNumber(url), c.port);
    EXPECT_EQ(Taken(CFURLCopyUserName(url)), Opt(c.user));
    EXPECT_EQ(Taken(CFURLCopyPassword(url)), Opt(c.password));
    EXPECT_EQ(Taken(CFURLCopyPath(url)), Opt(c.path));
    EXPECT_EQ(Taken(CFURLCopyQueryString(url, nullptr)), Opt(c.query));
    EXPECT_EQ(Taken(CFURLCopyFragment(url, nullptr)), Opt(c.fragment));
    EXPECT_EQ(CFURLCanBeDecomposed(url), c.decomposable);
  }
}

TEST(CFURL, QueryAndFragmentDecodeOnRequest) {
  URL url = FromString("http://h/?a=%26b%20c&d=%C3%A9#x%2Fy%20z");
  EXPECT_EQ(Taken(CFURLCopyQueryString(url, CFSTR(""))), "a=&b c&d=\xC3\xA9");
  EXPECT_EQ(Taken(CFURLCopyQueryString(url, CFSTR("&"))), "a=%26b c&d=\xC3\xA9");
  EXPECT_EQ(Taken(CFURLCopyFragment(url, CFSTR("/"))), "x%2Fy z");
  // Escapes that are no UTF-8 give no text.
  EXPECT_EQ(Taken(CFURLCopyQueryString(FromString("http://h/?%FF"), CFSTR(""))), std::nullopt);
}

TEST(CFURL, PathForms) {
  URL url = FromString("http://h/a%20b/c/");
  Boolean isAbsolute = false;
  EXPECT_EQ(Taken(CFURLCopyStrictPath(url, &isAbsolute)), "a%20b/c/");
  EXPECT_TRUE(isAbsolute);
  EXPECT_EQ(Taken(CFURLCopyStrictPath(FromString("x/y"), &isAbsolute)), "x/y");
  EXPECT_FALSE(isAbsolute);
  EXPECT_TRUE(CFURLHasDirectoryPath(url));
  EXPECT_FALSE(CFURLHasDirectoryPath(FromString("http://h/a")));
}

TEST(CFURL, InvalidStringsGiveNoURL) {
  const char* const invalid[] = {"http://a b/",    "a b",          "caf\xC3\xA9", "%",           "%4",
                                 "a%zz",           "100%",         "http://h:port/", "http://[::1/", "1a:b",
                                 "a#b#c",          "http://h/<x>", "file:///a\"b", "{}",          "http://h/a|b",
                                 "http://u^@h/",   "http://h/\\"};
  for (const char* text : invalid) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(FromString(text));
  }
  const char* const valid[] = {"", "/a", "a/b:c", "?q", "#f", "http://h:/", "file:///%5B", "http://h/a?b?c/d#e?f/g"};
  for (const char* text : valid) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(FromString(text));
  }
  EXPECT_EQ(CFURLCreateWithString(nullptr, nullptr, nullptr), nullptr);
}

TEST(CFURL, CreateWithBytes) {
  const std::string ascii = "http://h/%C3%A9";
  URL url = URL::Adopt(CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(ascii.data()),
                                            static_cast<CFIndex>(ascii.size()), kCFStringEncodingUTF8, nullptr));
  EXPECT_EQ(StringOf(url), ascii);
  URL relative = URL::Adopt(CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>("x"), 1,
                                                 kCFStringEncodingASCII, url));
  EXPECT_EQ(StringOf(URL::Adopt(CFURLCopyAbsoluteURL(relative))), "http://h/x");
  const std::string raw = "http://h/\xC3\xA9";
  EXPECT_EQ(CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(raw.data()),
                                 static_cast<CFIndex>(raw.size()), kCFStringEncodingUTF8, nullptr),
            nullptr);
}

// ---- Escaping ----

const char* const kEscapeEverything = ":/?#[]@!$&'()*+,;=%-._~";

struct EscapeCase {
  const char* text;
  const char* leaveUnescaped;
  const char* alsoEscape;
  const char* expected;
};

const EscapeCase kEscapeCases[] = {
    {"1.5", nullptr, kEscapeEverything, "1%2E5"},
    {"a b", nullptr, kEscapeEverything, "a%20b"},
    {"A-z_0~9.", nullptr, kEscapeEverything, "A%2Dz%5F0%7E9%2E"},
    {":/?#[]@!$&'()*+,;=%", nullptr, kEscapeEverything,
     "%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%25"},
    {"caf\xC3\xA9", nullptr, kEscapeEverything, "caf%C3%A9"},
    {"\xF0\x9F\x98\x80", nullptr, nullptr, "%F0%9F%98%80"},
    {"a b/c?d%#e", nullptr, nullptr, "a%20b/c?d%#e"},
    {"<\">{}|\\^`", nullptr, nullptr, "%3C%22%3E%7B%7D%7C%5C%5E%60"},
    {"\t\n", nullptr, nullptr, "%09%0A"},
    {"a b", " ", nullptr, "a b"},
    {"x/y", nullptr, "/", "x%2Fy"},
    {"", nullptr, kEscapeEverything, ""},
};

TEST(CFURL, AddingPercentEscapes) {
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(c.text);
    Str leave = c.leaveUnescaped ? MakeString(c.leaveUnescaped) : Str();
    Str escape = c.alsoEscape ? MakeString(c.alsoEscape) : Str();
    EXPECT_EQ(Taken(CFURLCreateStringByAddingPercentEscapes(nullptr, MakeString(c.text), leave, escape,
                                                            kCFStringEncodingUTF8)),
              c.expected);
  }
  // Latin-1 escapes one byte per character, and has no byte for others.
  EXPECT_EQ(Taken(CFURLCreateStringByAddingPercentEscapes(nullptr, MakeString("caf\xC3\xA9"), nullptr, nullptr,
                                                          kCFStringEncodingISOLatin1)),
            "caf%E9");
  EXPECT_EQ(Taken(CFURLCreateStringByAddingPercentEscapes(nullptr, MakeString("\xE2\x82\xAC"), nullptr, nullptr,
                                                          kCFStringEncodingISOLatin1)),
            std::nullopt);
}

struct UnescapeCase {
  const char* text;
  const char* leaveEscaped;  // nullptr: decode none
  const char* expected;      // nullptr: invalid
};

const UnescapeCase kUnescapeCases[] = {
    {"a%20b", "", "a b"},
    {"1%2E5", "", "1.5"},
    {"caf%C3%A9", "", "caf\xC3\xA9"},
    {"caf%c3%a9", "", "caf\xC3\xA9"},
    {"%F0%9F%98%80", "", "\xF0\x9F\x98\x80"},
    {"a%2Fb%20c", "/", "a%2Fb c"},
    {"%25%2541", "%", "%25%2541"},
    {"a%20b", nullptr, "a%20b"},
    {"100%", nullptr, "100%"},
    {"plain", "", "plain"},
    {"", "", ""},
    {"%", "", nullptr},
    {"%4", "", nullptr},
    {"%zz", "", nullptr},
    {"100%", "", nullptr},
    {"a%2", "", nullptr},
    {"%C3", "", nullptr},
    {"%FF", "", nullptr},
    {"%C3x%A9", "", nullptr},
    {"%C0%AF", "", nullptr},  // overlong '/'
    {"%ED%A0%80", "", nullptr},  // surrogate
};

TEST(CFURL, ReplacingPercentEscapes) {
  for (const UnescapeCase& c : kUnescapeCases) {
    SCOPED_TRACE(c.text);
    Str leave = c.leaveEscaped ? MakeString(c.leaveEscaped) : Str();
    EXPECT_EQ(Taken(CFURLCreateStringByReplacingPercentEscapes(nullptr, MakeString(c.text), leave)),
              Opt(c.expected));
  }
  EXPECT_EQ(Taken(CFURLCreateStringByReplacingPercentEscapesUsingEncoding(nullptr, CFSTR("caf%E9"), CFSTR(""),
                                                                         kCFStringEncodingISOLatin1)),
            "caf\xC3\xA9");
}

TEST(CFURL, EscapingRoundTrips) {
  const char* const texts[] = {"1.5", "a b&c=d", "caf\xC3\xA9 \xF0\x9F\x98\x80", "100% sure?", "#[]@!$'()*+,;"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Str escaped = Str::Adopt(CFURLCreateStringByAddingPercentEscapes(
        nullptr, MakeString(text), nullptr, MakeString(kEscapeEverything), kCFStringEncodingUTF8));
    ASSERT_TRUE(escaped);
    const std::string escapedText = *Text(escaped);
    for (char c : escapedText) EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '%') << c;
    EXPECT_EQ(Taken(CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, CFSTR(""))), text);
  }
}

// ---- Identity ----

TEST(CFURL, EqualityComparesStringAndBase) {
  struct Case {
    URL a;
    URL b;
    bool equal;
  };
  URL base1 = FromPath("/one", true);
  URL base2 = FromPath("/two", true);
  const Case cases[] = {
      {FromString("file:///a/b"), FromString("file:///a/b"), true},
      {FromString("file:///a/b"), FromString("file:///a/b/"), false},
      {FromPath("/a/b", false), FromPath("/a/b", true), false},
      {FromString("file:///a/b"), FromString("file://localhost/a/b"), false},
      {FromPath("/a b", false), FromString("file:///a%20b"), true},
      {FromString("x", base1), FromString("x", base2), false},
      {FromString("x", base1), FromString("x", FromPath("/one", true)), true},
      {FromString("x", base1), FromString("x"), false},
      {FromString("http://h/"), FromString("HTTP://h/"), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CFEqual(cases[i].a, cases[i].b), cases[i].equal);
    EXPECT_EQ(CFEqual(cases[i].b, cases[i].a), cases[i].equal);
    if (cases[i].equal) {
      EXPECT_EQ(CFHash(cases[i].a), CFHash(cases[i].b));
    }
  }
  EXPECT_FALSE(CFEqual(FromString("file:///a"), CFSTR("file:///a")));
}

TEST(CFURL, PathOperationsNeedAHierarchicalURL) {
  URL mail = FromString("mailto:someone@example.com");
  EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, mail, CFSTR("x"), false), nullptr);
  EXPECT_EQ(CFURLCreateCopyAppendingPathExtension(nullptr, mail, CFSTR("x")), nullptr);
  EXPECT_EQ(CFURLCreateCopyDeletingPathExtension(nullptr, FromString("mailto:a@b.com")), nullptr);
}

TEST(CFURL, DescriptionIsTheString) {
  URL url = FromPath("/a b/c", true);
  EXPECT_EQ(CFGetTypeID(url), CFURLGetTypeID());
  EXPECT_EQ(Taken(CFCopyDescription(url)), "file:///a%20b/c/");
  EXPECT_EQ(Taken(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("<%@>"), url.get())), "<file:///a%20b/c/>");
  EXPECT_EQ(CFGetRetainCount(url), 1);
  // Copies of an unchanged URL may be the same object, but are owned by the caller.
  URL same = URL::Adopt(CFURLCreateCopyDeletingPathExtension(nullptr, url));
  EXPECT_TRUE(CFEqual(same, url));
}

}  // namespace
}  // namespace cfurl_tests
