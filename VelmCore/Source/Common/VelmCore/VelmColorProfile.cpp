#include "VelmColorProfile.h"

#include "Image/CImageColorProfileDesc.h"
#include "Image/LCMSColorProfile.h"
#include "LinuxColorProfiles.h"
#include "VelmFileMgr.h"

#include <cstdlib>
#include <memory>

#include <CoreFoundation/CFRef.h>

// Made when the library loads; constant strings are never released.
#define VELM_CONSTANT(name, text) const CFStringRef name = CFSTR(text)

VELM_CONSTANT(kVelmColorProfileNameSRGB, "sRGB Profile.icc");
VELM_CONSTANT(kVelmColorProfileDisplayNameSRGB, "sRGB IEC61966-2.1");
VELM_CONSTANT(kVelmColorProfileNameAdobeRGB1998, "AdobeRGB1998.icc");
VELM_CONSTANT(kVelmColorProfileDisplayNameAdobeRGB1998, "Adobe RGB (1998)");
VELM_CONSTANT(kVelmColorProfileNameProPhoto, "ProPhoto.icm");
VELM_CONSTANT(kVelmColorProfileDisplayNameProPhoto, "ProPhoto RGB");
VELM_CONSTANT(kVelmColorProfileNameProPhoto22, "ProPhoto(2.2) RGB.icc");
VELM_CONSTANT(kVelmColorProfileDisplayNameProPhoto22, "ProPhoto(2.2) RGB");
VELM_CONSTANT(kVelmColorProfileSubFolder, "Profiles");

namespace {

constexpr VelmErrorStatus kErrNoStandardProPhoto22 = 1062;
constexpr VelmErrorStatus kErrNoStandardSRGB = 1067;

// Logs a null handle with 1005 and answers whether the handle is usable.
bool Usable(const void* handle, const char* file, int line) {
  if (handle != nullptr) return true;
  VelmTrail(kVelmErrBadParameter, file, line);
  return false;
}
#define VELM_USABLE(handle) Usable((handle), __FILE__, __LINE__)

}  // namespace

VelmErrorStatus VelmColorProfileInitialize(__VelmProduct* product) {
  VELM_TRY(LCMSColorProfile::Initialize(product));
  // No standard profile ships with the system here: the ones made at build time are put
  // into the factory folder, beside any that are there already.
  CFURLRef factory = LCMSColorProfile::sFactoryColorProfileFolder;
  if (!VelmFileMgrPathExists(factory)) VELM_TRAIL(VelmFileMgrCreateDirectory(factory));
  const std::unique_ptr<char, decltype(&std::free)> factoryPath(VelmFileMgrGetFileSystemRepresentationUTF8Copy(factory),
                                                                &std::free);
  if (factoryPath != nullptr) {
    if (const int err = LinuxColorProfiles::InstallStandardProfiles(factoryPath.get())) VELM_TRAIL(err);
  }
  CFDataRef iccCopy = nullptr;
  VelmColorProfileGetMonitorICC(&iccCopy);
  const auto icc = CFRef<CFDataRef>::Adopt(iccCopy);
  if (!icc) return VELM_TRAIL(kVelmErrCannotOperate);
  VELM_TRY(LCMSColorProfile::SetMonitorICCProfile(icc));
  const struct {
    VelmColorProfileStandardProfile code;
    VelmErrorStatus missing;
  } standards[] = {{kVelmColorProfileStandardProPhoto22, kErrNoStandardProPhoto22},
                   {kVelmColorProfileStandardSRGB, kErrNoStandardSRGB},
                   {kVelmColorProfileStandardAdobeRGB1998, kVelmErrBadParameter},
                   {kVelmColorProfileStandardProPhoto, kVelmErrBadParameter}};
  for (const auto& standard : standards) {
    const auto profile = CoreRef<IImageColorProfile>::Adopt(LCMSColorProfile::CreateStandard(standard.code));
    if (!profile) return VELM_TRAIL(standard.missing);
  }
  return kVelmNoErr;
}

// Linux has no system display colour space to ask: the Display P3 space stands for it.
VelmErrorStatus VelmColorProfileGetMonitorICC(CFDataRef* out) {
  if (out != nullptr) *out = LinuxColorProfiles::CreateDisplayP3ICCData();
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileSetMonitorICCProfile(CFDataRef icc) {
  VELM_TRY(LCMSColorProfile::SetMonitorICCProfile(icc));
  return kVelmNoErr;
}

__VelmColorProfile* VelmColorProfileCreateStandard(VelmColorProfileStandardProfile code) {
  return LCMSColorProfile::CreateStandard(code);
}

__VelmColorProfile* VelmColorProfileCreate(void) { return new LCMSColorProfile(); }

__VelmColorProfile* VelmColorProfileCreateWithInfo(CFDictionaryRef info) {
  auto* profile = new LCMSColorProfile();
  profile->Load(info);
  return profile;
}

__VelmColorProfile* VelmColorProfileCreateFromDisk(CFStringRef name) {
  auto profile = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  if (VELM_TRAIL(profile->LoadNamed(name)) != kVelmNoErr) return nullptr;
  return profile.release();
}

VelmErrorStatus VelmColorProfileCreateCopy(__VelmColorProfile* profile, __VelmColorProfile** out) {
  if (out != nullptr) *out = nullptr;
  if (!VELM_USABLE(profile) || !VELM_USABLE(out)) return kVelmErrBadParameter;
  VELM_TRY(profile->CreateCopy(*out));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileCreateWithName(CFStringRef displayName, __VelmColorProfile** out) {
  if (out != nullptr) *out = nullptr;
  if (!VELM_USABLE(displayName) || !VELM_USABLE(out)) return kVelmErrBadParameter;
  auto desc = CoreRef<CImageColorProfileDesc>::Adopt(LCMSColorProfile::GetColorProfileDescWithDisplayNameCopy(displayName));
  if (!desc || desc->GetName() == nullptr) return kVelmNoErr;
  const VelmColorProfileStandardProfile standard = LCMSColorProfile::GetStandardFromName(desc->GetName());
  if (standard > kVelmColorProfileStandardOther) {
    *out = LCMSColorProfile::CreateStandard(standard);
    return kVelmNoErr;
  }
  auto profile = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  VELM_TRY(profile->Load(desc.get()));
  *out = profile.release();
  return kVelmNoErr;
}

__VelmColorProfile* VelmColorProfileCreateDeviceNamed(CFStringRef name) {
  if (!VELM_USABLE(name)) return nullptr;
  return LCMSColorProfile::CreateDeviceNamed(name);
}

VelmErrorStatus VelmColorRegisterProfile(CFStringRef name, __VelmColorProfile* profile) {
  VELM_TRY(LCMSColorProfile::RegisterProfile(name, profile));
  return kVelmNoErr;
}

void VelmColorProfileRetain(__VelmColorProfile* profile) {
  if (VELM_USABLE(profile)) profile->AddRef();
}

void VelmColorProfileRelease(__VelmColorProfile* profile) {
  if (VELM_USABLE(profile)) profile->Release();
}

bool VelmColorProfileValid(__VelmColorProfile* profile) { return profile != nullptr && profile->IsValid(); }

bool VelmColorProfileIsValid(__VelmColorProfile* profile) { return profile != nullptr && profile->IsValid(); }

CFStringRef VelmColorProfileGetICCName(__VelmColorProfile* profile) {
  return VELM_USABLE(profile) ? profile->GetICCName() : nullptr;
}

void VelmColorProfileSetICCName(__VelmColorProfile* profile, CFStringRef name) {
  if (VELM_USABLE(profile)) profile->SetICCName(name);
}

void VelmColorProfileSetICCNameFromDesc(__VelmColorProfile* profile, __VelmColorProfileDesc* desc) {
  if (VELM_USABLE(profile) && VELM_USABLE(desc)) profile->SetICCName(desc->GetName());
}

CFStringRef VelmColorProfileGetDisplayNameCopy(__VelmColorProfile* profile) {
  return profile != nullptr ? profile->GetDisplayNameCopy() : nullptr;
}

CFDataRef VelmColorProfileGetICCData(__VelmColorProfile* profile) {
  return VELM_USABLE(profile) ? profile->CreateICCData() : nullptr;
}

CFDataRef VelmColorProfileCreateICCData(__VelmColorProfile* profile) {
  return VELM_USABLE(profile) ? profile->CreateICCData() : nullptr;
}

VelmErrorStatus VelmColorProfileSetICCData(__VelmColorProfile* profile, CFDataRef icc) {
  if (!VELM_USABLE(profile)) return kVelmErrBadParameter;
  VELM_TRY(profile->SetICCData(icc));
  return kVelmNoErr;
}

CFDictionaryRef VelmColorProfileGetInfoCopy(__VelmColorProfile* profile) {
  return VELM_USABLE(profile) ? profile->GetInfoCopy() : nullptr;
}

VelmColorProfileStandardProfile VelmColorProfileGetStandard(__VelmColorProfile* profile) {
  if (profile == nullptr) return kVelmColorProfileStandardNone;
  if (VelmColorProfileStandardProfile code = LCMSColorProfile::SingletonCode(profile)) return code;
  CFStringRef name = profile->GetICCName();
  return name != nullptr ? LCMSColorProfile::GetStandardFromName(name) : kVelmColorProfileStandardOther;
}

VelmColorProfileStandardProfile VelmColorProfileGetStandardFromName(CFStringRef name) {
  return LCMSColorProfile::GetStandardFromName(name);
}

VelmErrorStatus VelmColorProfileGetICCParams(CFDataRef icc, VelmColorSpaceType* space,
                                             VelmColorProfileStandardProfile* standard) {
  uint32_t deviceClass = 0;
  uint32_t colorSpace = 0;
  uint32_t deviceModel = 0;
  const VelmErrorStatus err = LCMSColorProfile::ParseICCHeader(icc, deviceClass, colorSpace, deviceModel);
  VelmColorSpaceType spaceValue = kVelmColorSpaceUnknown;
  VelmColorProfileStandardProfile standardValue = kVelmColorProfileStandardNone;
  LCMSColorProfile::ConvertICCColorSpaceToEnum(colorSpace, spaceValue);
  LCMSColorProfile::ConvertICCDeviceModelToEnum(deviceModel, standardValue);
  if (space != nullptr) *space = spaceValue;
  if (standard != nullptr) *standard = standardValue;
  return err;
}

// Colour transforms.

VelmErrorStatus VelmColorProfileApplyToImage(__VelmColorProfile* profile, __VelmImage* image) {
  return VelmColorProfileApplyToImage3(profile, image, 12, nullptr);
}

VelmErrorStatus VelmColorProfileApplyToImage2(__VelmColorProfile* profile, __VelmImage* image,
                                              __VelmProgress* progress) {
  return VelmColorProfileApplyToImage3(profile, image, 1, progress);
}

VelmErrorStatus VelmColorProfileApplyToImage3(__VelmColorProfile* profile, __VelmImage* image, int threads,
                                              __VelmProgress* progress) {
  if (!VELM_USABLE(profile)) return kVelmErrBadParameter;
  VELM_TRY(profile->ApplyToImage(image, threads, progress));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileApplyToImageRect(__VelmColorProfile* profile, __VelmImage* src, __VelmImage* dst,
                                                 _VelmRect rect) {
  if (!VELM_USABLE(profile)) return kVelmErrBadParameter;
  VELM_TRY(profile->ApplyToImageRect(src, dst, rect));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileConvertProfile(__VelmColorProfile* profile, __VelmColorProfile* target,
                                               __VelmImage* src, __VelmImage* dst, _VelmRect rect,
                                               VelmColorProfileRenderIntent intent) {
  return VelmColorProfileConvertProfile2(profile, target, src, dst, rect, 1, intent);
}

VelmErrorStatus VelmColorProfileConvertProfile2(__VelmColorProfile* profile, __VelmColorProfile* target,
                                                __VelmImage* src, __VelmImage* dst, _VelmRect rect, int threads,
                                                VelmColorProfileRenderIntent intent) {
  if (!VELM_USABLE(profile)) return kVelmErrBadParameter;
  VELM_TRY(profile->ConvertProfile(target, src, dst, rect, threads, intent));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileConvertColor(__VelmColorProfile* profile, __VelmColorProfile* target, uint8_t* r,
                                             uint8_t* g, uint8_t* b, VelmColorProfileRenderIntent intent) {
  if (!VELM_USABLE(profile)) return kVelmErrBadParameter;
  VELM_TRY(profile->ConvertColor(target, r, g, b, intent));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileConvertColorVelmVec3F(__VelmColorProfile* profile, __VelmColorProfile* target,
                                                      _VelmVec3F* rgb, VelmColorProfileRenderIntent intent) {
  if (!VELM_USABLE(profile)) return kVelmErrBadParameter;
  VELM_TRY(profile->ConvertColor(target, rgb, intent));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileConvertColorSoftProofVelmVec3F(__VelmColorProfile* profile,
                                                               __VelmColorProfile* target,
                                                               VelmColorProfileRenderIntent intent,
                                                               __VelmColorProfile* proof, bool absolute,
                                                               _VelmVec3F* rgb) {
  if (!VELM_USABLE(profile) || !VELM_USABLE(target)) return kVelmErrBadParameter;
  VELM_TRY(profile->ConvertColorSoftProof(target, intent, proof, absolute, rgb));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileValidColorTransform(__VelmColorProfile* profile, __VelmColorProfile* target,
                                                    __VelmImage* src, __VelmImage* dst, unsigned int intent,
                                                    bool* valid) {
  if (profile == nullptr) {
    if (valid != nullptr) *valid = false;
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  VELM_TRY(profile->ValidColorTransform(target, src, dst, intent, valid));
  return kVelmNoErr;
}

// Colour cubes.

VelmErrorStatus VelmColorProfiles(__VelmColorProfile* profile, VelmColorSpaceType space, unsigned int unused) {
  if (!VELM_USABLE(profile)) return kVelmErrBadParameter;
  VELM_TRY(profile->CreateRGBColorCube2(space, unused));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileCreateRGBColorCube(__VelmColorProfile* profile, VelmColorSpaceType space) {
  if (!VELM_USABLE(profile)) return kVelmErrBadParameter;
  VELM_TRY(profile->CreateRGBColorCube(space));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileCreateRGBColorCube4(__VelmColorProfile* profile, __VelmColorProfile* target,
                                                    VelmColorSpaceType space) {
  if (!VELM_USABLE(profile) || !VELM_USABLE(target)) return kVelmErrBadParameter;
  VELM_TRY(profile->CreateRGBColorCube(target, space));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileCreateRGBColorCube3(__VelmColorProfile* profile, VelmColorSpaceType space, int grid,
                                                    CFDataRef* out) {
  if (!VELM_USABLE(profile)) return kVelmErrBadParameter;
  return profile->CreateRGBColorCube(space, grid, out);
}

VelmErrorStatus VelmColorProfileCreateRGBColorCubeSoftProof(__VelmColorProfile* profile, __VelmColorProfile* target,
                                                            VelmColorProfileRenderIntent intent,
                                                            __VelmColorProfile* proof, VelmColorSpaceType space,
                                                            bool gamutCheck, bool absolute, int grid, CFDataRef* out) {
  if (!VELM_USABLE(profile) || !VELM_USABLE(target)) return kVelmErrBadParameter;
  VELM_TRY(profile->CreateRGBColorCubeSoftProof(space, target, intent, proof, gamutCheck, absolute, grid, out));
  return kVelmNoErr;
}

CFDataRef VelmColorProfileGetData(__VelmColorProfile* profile) {
  return VELM_USABLE(profile) ? profile->GetData() : nullptr;
}

void VelmColorProfileSetData(__VelmColorProfile* profile, CFDataRef data) {
  if (VELM_USABLE(profile)) profile->SetData(data);
}

int VelmColorProfileGetGridSize(__VelmColorProfile* profile) {
  return VELM_USABLE(profile) ? profile->GetGridSize() : 0;
}

void VelmColorProfileSetGridSize(__VelmColorProfile* profile, int gridSize) {
  if (VELM_USABLE(profile)) profile->SetGridSize(gridSize);
}

CFDataRef VelmColorProfileGetColorCube(__VelmColorProfile* profile) {
  return VELM_USABLE(profile) ? profile->GetColorCube() : nullptr;
}

// Descriptors.

void VelmColorProfileDescRetain(__VelmColorProfileDesc* desc) {
  if (VELM_USABLE(desc)) desc->AddRef();
}

void VelmColorProfileDescRelease(__VelmColorProfileDesc* desc) {
  if (VELM_USABLE(desc)) desc->Release();
}

CFStringRef VelmColorProfileDescGetName(__VelmColorProfileDesc* desc) {
  return VELM_USABLE(desc) ? desc->GetName() : nullptr;
}

CFStringRef VelmColorProfileDescGetDisplayName(__VelmColorProfileDesc* desc) {
  return VELM_USABLE(desc) ? desc->GetDisplayName() : nullptr;
}

void VelmColorProfileDescSetName(__VelmColorProfileDesc* desc, CFStringRef name) {
  if (VELM_USABLE(desc)) desc->SetName(name);
}

void VelmColorProfileDescSetDisplayName(__VelmColorProfileDesc* desc, CFStringRef name) {
  if (VELM_USABLE(desc)) desc->SetDisplayName(name);
}

int32_t VelmColorProfileDescGetType(__VelmColorProfileDesc* desc) { return VELM_USABLE(desc) ? desc->GetType() : 0; }

CFStringRef VelmColorProfileGetPathFromDesc(__VelmColorProfileDesc* desc) {
  return VELM_USABLE(desc) ? desc->GetPath() : nullptr;
}

VelmErrorStatus VelmColorProfileDescMakeFromPath(CFURLRef url, __VelmColorProfileDesc** out) {
  CImageColorProfileDesc* made = nullptr;
  const VelmErrorStatus err = LCMSColorProfile::MakeDescFromPath(url, made);
  auto desc = CoreRef<CImageColorProfileDesc>::Adopt(made);
  VELM_TRY(err);
  if (out != nullptr) *out = desc.release();
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileGetICCProfilesCopy(CFArrayRef* out) {
  if (!VELM_USABLE(out)) return kVelmErrBadParameter;
  VELM_TRY(LCMSColorProfile::GetICCProfilesCopy(*out));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileGetPrinterProfilesCopy(CFArrayRef* out) {
  if (!VELM_USABLE(out)) return kVelmErrBadParameter;
  VELM_TRY(LCMSColorProfile::GetPrinterProfilesCopy(*out));
  return kVelmNoErr;
}

__VelmColorProfileDesc* VelmColorProfileGetColorProfileDescWithDisplayNameCopy(CFStringRef displayName) {
  return LCMSColorProfile::GetColorProfileDescWithDisplayNameCopy(displayName);
}

__VelmColorProfileDesc* VelmColorProfileGetDefaultProfileDescCopy(void) {
  return LCMSColorProfile::GetColorProfileDescWithDisplayNameCopy(kVelmColorProfileDisplayNameSRGB);
}

VelmErrorStatus VelmColorProfileUserColorProfileValid(CFURLRef url, bool* valid) {
  if (!VELM_USABLE(url) || !VELM_USABLE(valid)) return kVelmErrBadParameter;
  VELM_TRY(LCMSColorProfile::IsUserColorProfileValid(url, *valid));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorProfileImportUserColorProfile(CFURLRef url, __VelmColorProfileDesc** out) {
  if (out != nullptr) *out = nullptr;
  if (!VELM_USABLE(url)) return kVelmErrBadParameter;
  CFURLRef copied = nullptr;
  VELM_TRY(LCMSColorProfile::ImportColorProfile(url, true, copied));
  auto destination = CFRef<CFURLRef>::Adopt(copied);
  if (out == nullptr) return kVelmNoErr;
  VELM_TRY(LCMSColorProfile::MakeDescFromPath(destination, *out));
  return kVelmNoErr;
}
