#pragma once
// Test helpers of the colour profile suites: ICC profiles made with Little CMS and written
// into the profile folders, and the folders emptied between tests.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Image/LCMSColorProfile.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmProduct.h"

namespace ColorProfileTest {

// The profile serialised as ICC; the profile is closed.
inline std::string Save(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// An RGB profile with D65 white, the given primaries and a pure gamma; class and colour
// space can be changed to make printer or CMYK-labelled profiles.
inline std::string MakeProfileBytes(const char* description, cmsCIExyYTRIPLE primaries, double gamma,
                                    cmsProfileClassSignature deviceClass = cmsSigDisplayClass,
                                    cmsColorSpaceSignature space = cmsSigRgbData) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", description);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  cmsSetDeviceClass(profile, deviceClass);
  cmsSetColorSpace(profile, space);
  return Save(profile);
}

constexpr cmsCIExyYTRIPLE kAdobePrimaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
constexpr cmsCIExyYTRIPLE kProPhotoPrimaries{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};

inline CFRef<CFDataRef> Data(const std::string& bytes) {
  return CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

inline std::string PathOf(CFURLRef url) {
  char* bytes = url ? VelmFileMgrGetFileSystemRepresentationUTF8Copy(url) : nullptr;
  std::string path = bytes ? bytes : "";
  std::free(bytes);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

inline CFRef<CFStringRef> Str(const std::string& text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

inline CFRef<CFURLRef> FileURL(const std::string& path) {
  return CFRef<CFURLRef>::Adopt(VelmFileMgrCreateFileSystemRepresentation(Str(path), false));
}

inline std::string Text(CFStringRef s) {
  if (s == nullptr) return "(null)";
  char buffer[1024] = {};
  CFStringGetCString(s, buffer, sizeof(buffer), kCFStringEncodingUTF8);
  return buffer;
}

// Sets the profile folders up (the set-up fails later, on the missing standard files)
// and empties them; the standard singletons are dropped, as in a fresh process, so the
// next look-up reads the folders again.
inline void ResetFolders() {
  LCMSColorProfile::ResetStandardSingletons();
  LCMSColorProfile::Initialize(VelmProductGetProductByID(VelmProductIDType::kVelmProductAppManager, nullptr));
  for (CFURLRef folder : {LCMSColorProfile::sFactoryColorProfileFolder, LCMSColorProfile::sUserColorProfileFolder}) {
    std::error_code ignored;
    std::filesystem::remove_all(PathOf(folder), ignored);
    std::filesystem::create_directories(PathOf(folder), ignored);
  }
}

inline std::string FactoryFolder() { return PathOf(LCMSColorProfile::sFactoryColorProfileFolder); }
inline std::string UserFolder() { return PathOf(LCMSColorProfile::sUserColorProfileFolder); }

}  // namespace ColorProfileTest
