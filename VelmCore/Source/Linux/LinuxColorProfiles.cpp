#include "LinuxColorProfiles.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include <CoreFoundation/CFRef.h>

#include "GeneratedColorProfiles.h"
#include "LinuxFileOps.h"
#include "LinuxFolders.h"

namespace LinuxColorProfiles {

std::vector<std::string> DeviceProfileFolders() {
  std::vector<std::string> folders{LinuxFolders::DataHome() + "/icc"};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::istringstream entries((dirs != nullptr && *dirs != '\0') ? dirs : "/usr/local/share:/usr/share");
  std::string entry;
  while (std::getline(entries, entry, ':')) {
    if (entry.empty() || entry.front() != '/') continue;
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    const std::string folder = entry + "/color/icc";
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

int InstallStandardProfiles(const std::string& folder) {
  if (folder.empty()) return EINVAL;
  for (size_t i = 0; i < GeneratedColorProfiles::kProfileCount; ++i) {
    const GeneratedColorProfiles::Profile& profile = GeneratedColorProfiles::kProfiles[i];
    const std::string path = folder + "/" + profile.fileName;
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0) continue;
    if (const int err = LinuxFileOps::WriteWhole(path, profile.bytes, profile.size, false)) return err;
  }
  return 0;
}

CFDataRef CreateDisplayP3ICCData() {
  // IEC 61966-2-1 tone curve: ((x + 0.055) / 1.055)^2.4 above 0.04045, x / 12.92 below.
  const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> curve(cmsBuildParametricToneCurve(nullptr, 4, params),
                                                                   &cmsFreeToneCurve);
  if (curve == nullptr) return nullptr;
  cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(cmsCreateRGBProfile(&white, &primaries, curves),
                                                                  &cmsCloseProfile);
  curve.reset();
  if (profile == nullptr) return nullptr;
  cmsSetProfileVersion(profile.get(), 2.1);

  if (const std::unique_ptr<cmsMLU, decltype(&cmsMLUfree)> description(cmsMLUalloc(nullptr, 1), &cmsMLUfree);
      description != nullptr) {
    cmsMLUsetASCII(description.get(), "en", "US", "Display P3");
    cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, description.get());
  }
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) return nullptr;
  auto bytes = CFRef<CFMutableDataRef>::Adopt(CFDataCreateMutable(kCFAllocatorDefault, 0));
  if (!bytes) return nullptr;
  CFDataSetLength(bytes, static_cast<CFIndex>(size));
  if (!cmsSaveProfileToMem(profile.get(), CFDataGetMutableBytePtr(bytes), &size)) return nullptr;
  return bytes.release();
}

}  // namespace LinuxColorProfiles
