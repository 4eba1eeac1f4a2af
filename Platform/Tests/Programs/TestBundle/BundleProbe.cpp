// Reports what the main bundle says about itself, one "key=value" line each, so that a
// test can run this program from inside its bundle and from outside one.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// C linkage and default visibility leave the name unmangled and exported, so
// CFBundleGetFunctionPointerForName can find it in this executable by its plain text; main prints
// its 42 as "answer=42", or -1 when the lookup finds nothing.
extern "C" __attribute__((visibility("default"))) int BundleProbeAnswer() { return 42; }

namespace {

// Gives "(none)" for null, for a value that is not a string, and for a string whose UTF-8 form
// does not fit the 4096-byte buffer, since CFStringGetCString then fails rather than cut it short.
std::string Text(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return "(none)";
  char buffer[4096];
  return CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer
                                                                                                          : "(none)";
}

std::string PathOf(CFURLRef url) {
  if (url == nullptr) return "(none)";
  // The copied path is adopted, so it is released once Text has copied it into the returned
  // std::string.
  CFRef<CFStringRef> path = CFRef<CFStringRef>::Adopt(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
  return Text(path);
}

// Only the first line of the file is reported; a file that cannot be opened gives an empty value,
// which prints as "greeting=" and differs from the "(none)" of a resource that was not found.
std::string Contents(CFURLRef url) {
  if (url == nullptr) return "(none)";
  std::ifstream file(PathOf(url));
  std::string line;
  std::getline(file, line);
  return line;
}

}  // namespace

int main() {
  CFBundleRef bundle = CFBundleGetMainBundle();
  CFRef<CFURLRef> bundleURL = CFRef<CFURLRef>::Adopt(CFBundleCopyBundleURL(bundle));
  CFRef<CFURLRef> executable = CFRef<CFURLRef>::Adopt(CFBundleCopyExecutableURL(bundle));
  CFRef<CFURLRef> greeting =
      CFRef<CFURLRef>::Adopt(CFBundleCopyResourceURL(bundle, CFSTR("Greeting"), CFSTR("txt"), nullptr));
  // Unlike the greeting, which is looked up by name and extension, the logo is named whole with no
  // extension and looked for in the Images subdirectory, so both forms of the lookup are tried.
  CFRef<CFURLRef> logo = CFRef<CFURLRef>::Adopt(CFBundleCopyResourceURL(bundle, CFSTR("Logo.txt"), nullptr, CFSTR("Images")));
  CFRef<CFURLRef> plugIns = CFRef<CFURLRef>::Adopt(CFBundleCopyBuiltInPlugInsURL(bundle));

  std::printf("bundle=%s\n", PathOf(bundleURL).c_str());
  std::printf("info=%s\n", CFBundleGetInfoDictionary(bundle) != nullptr ? "yes" : "none");
  std::printf("identifier=%s\n", Text(CFBundleGetIdentifier(bundle)).c_str());
  std::printf("version=%s\n", Text(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFBundleShortVersionString"))).c_str());
  std::printf("build=%s\n", Text(CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleVersionKey)).c_str());
  std::printf("name=%s\n", Text(CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleNameKey)).c_str());
  std::printf("branch=%s\n", Text(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("VelmSpecialBuild"))).c_str());
  std::printf("executable=%s\n", PathOf(executable).c_str());
  std::printf("greeting=%s\n", Contents(greeting).c_str());
  std::printf("logo=%s\n", Contents(logo).c_str());
  CFStringRef identifier = CFBundleGetIdentifier(bundle);
  // Compares objects, not identifiers: "yes" only when the lookup by identifier gives back this
  // very main bundle, and "no" when the bundle has no identifier.
  std::printf("found=%s\n",
              identifier != nullptr && CFBundleGetBundleWithIdentifier(identifier) == bundle ? "yes" : "no");
  auto answer = reinterpret_cast<int (*)()>(CFBundleGetFunctionPointerForName(bundle, CFSTR("BundleProbeAnswer")));
  std::printf("answer=%d\n", answer != nullptr ? answer() : -1);

  // The plug-in bundle inside this one, loaded and asked through its exported function.
  int plugInAnswer = -1;
  // With no built-in plug-ins URL, no "plugin=" line is printed and plugin-answer stays -1.
  if (plugIns) {
    CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(
        CFURLCreateCopyAppendingPathComponent(nullptr, plugIns, CFSTR("Probe.plugin"), true));
    // The plug-in bundle lives only inside this block and is released at its end;
    // ProbePlugInAnswer doubles its argument, so 21 should come back as 42.
    if (const CFRef<CFBundleRef> plugIn = CFRef<CFBundleRef>::Adopt(CFBundleCreate(nullptr, url))) {
      auto function = reinterpret_cast<int (*)(int)>(CFBundleGetFunctionPointerForName(plugIn, CFSTR("ProbePlugInAnswer")));
      if (function != nullptr) plugInAnswer = function(21);
      std::printf("plugin=%s\n", Text(CFBundleGetIdentifier(plugIn)).c_str());
    }
  }
  std::printf("plugin-answer=%d\n", plugInAnswer);
  return 0;
}
