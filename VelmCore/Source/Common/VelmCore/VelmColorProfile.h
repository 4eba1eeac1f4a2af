#pragma once
// The colour profile functions: standard, named, imported and registered ICC profiles,
// their ICC data and information dictionaries, and the descriptors of installed and
// printer profiles.
//
// VelmColorProfileInitialize sets up the profile folders and the display and standard
// profiles once, before other threads use profiles. Functions whose names hold Create or
// Copy hand out one reference (profiles and descriptors: VelmColorProfileRelease,
// VelmColorProfileDescRelease; CoreFoundation objects: CFRelease). A null profile handle
// is logged with 1005 and answered with 1005, null or 0 unless said otherwise.
#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include "VelmImageTypes.h"
#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmGeometryTypes.h"
#include "VelmProduct.h"
#include "VelmProgress.h"

class IImageColorProfile;
typedef IImageColorProfile __VelmColorProfile;
class CImageColorProfileDesc;
typedef CImageColorProfileDesc __VelmColorProfileDesc;

// Four-character codes, the first character in the most significant byte. 1 answers a
// name outside the table.
typedef uint32_t VelmColorProfileStandardProfile;
enum : VelmColorProfileStandardProfile {
  kVelmColorProfileStandardNone = 0,
  kVelmColorProfileStandardOther = 1,
  kVelmColorProfileStandardSRGB = 0x73726762,            // 'srgb'
  kVelmColorProfileStandardAdobeRGB1998 = 0x31393938,    // '1998'
  kVelmColorProfileStandardProPhoto = 0x70726F70,        // 'prop'
  kVelmColorProfileStandardProPhoto22 = 0x70703232,      // 'pp22'
  kVelmColorProfileStandardDisplay = 0x64697370          // 'disp'
};

// 1 is perceptual; every other value relative colorimetric.
typedef int32_t VelmColorProfileRenderIntent;
enum : VelmColorProfileRenderIntent {
  kVelmColorProfileRenderIntentPerceptual = 1,
  kVelmColorProfileRenderIntentRelativeColorimetric = 2
};

VELM_EXTERN_C_BEGIN

VELM_EXPORT extern const CFStringRef kVelmColorProfileNameSRGB;
VELM_EXPORT extern const CFStringRef kVelmColorProfileDisplayNameSRGB;
VELM_EXPORT extern const CFStringRef kVelmColorProfileNameAdobeRGB1998;
VELM_EXPORT extern const CFStringRef kVelmColorProfileDisplayNameAdobeRGB1998;
VELM_EXPORT extern const CFStringRef kVelmColorProfileNameProPhoto;
VELM_EXPORT extern const CFStringRef kVelmColorProfileDisplayNameProPhoto;
VELM_EXPORT extern const CFStringRef kVelmColorProfileNameProPhoto22;
VELM_EXPORT extern const CFStringRef kVelmColorProfileDisplayNameProPhoto22;
VELM_EXPORT extern const CFStringRef kVelmColorProfileSubFolder;

// Set-up and the display profile.
VELM_EXPORT VelmErrorStatus VelmColorProfileInitialize(__VelmProduct* product);
// The ICC data of the Display P3 colour space (new, owned by the caller).
VELM_EXPORT VelmErrorStatus VelmColorProfileGetMonitorICC(CFDataRef* out);
VELM_EXPORT VelmErrorStatus VelmColorProfileSetMonitorICCProfile(CFDataRef icc);

// Creation.
VELM_EXPORT __VelmColorProfile* VelmColorProfileCreateStandard(VelmColorProfileStandardProfile code);
VELM_EXPORT __VelmColorProfile* VelmColorProfileCreate(void);
VELM_EXPORT __VelmColorProfile* VelmColorProfileCreateWithInfo(CFDictionaryRef info);
VELM_EXPORT __VelmColorProfile* VelmColorProfileCreateFromDisk(CFStringRef name);
VELM_EXPORT VelmErrorStatus VelmColorProfileCreateCopy(__VelmColorProfile* profile, __VelmColorProfile** out);
VELM_EXPORT VelmErrorStatus VelmColorProfileCreateWithName(CFStringRef displayName, __VelmColorProfile** out);
VELM_EXPORT __VelmColorProfile* VelmColorProfileCreateDeviceNamed(CFStringRef name);
VELM_EXPORT VelmErrorStatus VelmColorRegisterProfile(CFStringRef name, __VelmColorProfile* profile);
VELM_EXPORT void VelmColorProfileRetain(__VelmColorProfile* profile);
VELM_EXPORT void VelmColorProfileRelease(__VelmColorProfile* profile);

// Queries and names.
VELM_EXPORT bool VelmColorProfileValid(__VelmColorProfile* profile);
VELM_EXPORT bool VelmColorProfileIsValid(__VelmColorProfile* profile);
VELM_EXPORT CFStringRef VelmColorProfileGetICCName(__VelmColorProfile* profile);
VELM_EXPORT void VelmColorProfileSetICCName(__VelmColorProfile* profile, CFStringRef name);
VELM_EXPORT void VelmColorProfileSetICCNameFromDesc(__VelmColorProfile* profile, __VelmColorProfileDesc* desc);
VELM_EXPORT CFStringRef VelmColorProfileGetDisplayNameCopy(__VelmColorProfile* profile);
VELM_EXPORT CFDataRef VelmColorProfileGetICCData(__VelmColorProfile* profile);
VELM_EXPORT CFDataRef VelmColorProfileCreateICCData(__VelmColorProfile* profile);
VELM_EXPORT VelmErrorStatus VelmColorProfileSetICCData(__VelmColorProfile* profile, CFDataRef icc);
VELM_EXPORT CFDictionaryRef VelmColorProfileGetInfoCopy(__VelmColorProfile* profile);
VELM_EXPORT VelmColorProfileStandardProfile VelmColorProfileGetStandard(__VelmColorProfile* profile);
VELM_EXPORT VelmColorProfileStandardProfile VelmColorProfileGetStandardFromName(CFStringRef name);
// Reads a version 2.1 ICC header: space 2 for RGB, 3 for CMYK, else 0; standard 'prop'
// for device model "ROMM", 'srgb' for "sRGB", else 0. 1015 for a missing or other header.
VELM_EXPORT VelmErrorStatus VelmColorProfileGetICCParams(CFDataRef icc, VelmColorSpaceType* space,
                                                         VelmColorProfileStandardProfile* standard);

// Colour transforms. Images go through the image functions; intents are mapped (1
// perceptual, else relative colorimetric); images of 1000 rows or more are converted in up
// to 8 bands on the shared thread pool when threads > 1.
// The whole image in place, to the display profile (12 threads, or 1 with progress).
VELM_EXPORT VelmErrorStatus VelmColorProfileApplyToImage(__VelmColorProfile* profile, __VelmImage* image);
VELM_EXPORT VelmErrorStatus VelmColorProfileApplyToImage2(__VelmColorProfile* profile, __VelmImage* image,
                                                          __VelmProgress* progress);
VELM_EXPORT VelmErrorStatus VelmColorProfileApplyToImage3(__VelmColorProfile* profile, __VelmImage* image,
                                                          int threads, __VelmProgress* progress);
// rect of src into dst, to the display profile, on the calling thread.
VELM_EXPORT VelmErrorStatus VelmColorProfileApplyToImageRect(__VelmColorProfile* profile, __VelmImage* src,
                                                             __VelmImage* dst, _VelmRect rect);
// rect of src into dst, from profile to target.
VELM_EXPORT VelmErrorStatus VelmColorProfileConvertProfile(__VelmColorProfile* profile, __VelmColorProfile* target,
                                                           __VelmImage* src, __VelmImage* dst, _VelmRect rect,
                                                           VelmColorProfileRenderIntent intent);
VELM_EXPORT VelmErrorStatus VelmColorProfileConvertProfile2(__VelmColorProfile* profile, __VelmColorProfile* target,
                                                            __VelmImage* src, __VelmImage* dst, _VelmRect rect,
                                                            int threads, VelmColorProfileRenderIntent intent);
// One colour in place; float results are clamped to 0..1.
VELM_EXPORT VelmErrorStatus VelmColorProfileConvertColor(__VelmColorProfile* profile, __VelmColorProfile* target,
                                                         uint8_t* r, uint8_t* g, uint8_t* b,
                                                         VelmColorProfileRenderIntent intent);
VELM_EXPORT VelmErrorStatus VelmColorProfileConvertColorVelmVec3F(__VelmColorProfile* profile,
                                                                  __VelmColorProfile* target, _VelmVec3F* rgb,
                                                                  VelmColorProfileRenderIntent intent);
// How a colour looks on proof (null: the display) when printed on target; absolute keeps
// the paper white.
VELM_EXPORT VelmErrorStatus VelmColorProfileConvertColorSoftProofVelmVec3F(__VelmColorProfile* profile,
                                                                           __VelmColorProfile* target,
                                                                           VelmColorProfileRenderIntent intent,
                                                                           __VelmColorProfile* proof, bool absolute,
                                                                           _VelmVec3F* rgb);
// valid = whether Little CMS makes the transform for the images' formats (intent unmapped).
VELM_EXPORT VelmErrorStatus VelmColorProfileValidColorTransform(__VelmColorProfile* profile,
                                                                __VelmColorProfile* target, __VelmImage* src,
                                                                __VelmImage* dst, unsigned int intent, bool* valid);

// Colour cubes of a profile: float RGB entries sampled on a grid^3 lattice.
// To the display profile, made once and kept by the profile.
VELM_EXPORT VelmErrorStatus VelmColorProfileCreateRGBColorCube(__VelmColorProfile* profile, VelmColorSpaceType space);
// To target, made once and kept by the profile.
VELM_EXPORT VelmErrorStatus VelmColorProfileCreateRGBColorCube4(__VelmColorProfile* profile,
                                                                __VelmColorProfile* target, VelmColorSpaceType space);
// Not implemented: 1025.
VELM_EXPORT VelmErrorStatus VelmColorProfileCreateRGBColorCube3(__VelmColorProfile* profile, VelmColorSpaceType space,
                                                                int grid, CFDataRef* out);
// A soft-proofed cube for the caller (*out, one reference); with gamutCheck colours outside
// target's gamut read (1, 0, 0).
VELM_EXPORT VelmErrorStatus VelmColorProfileCreateRGBColorCubeSoftProof(
    __VelmColorProfile* profile, __VelmColorProfile* target, VelmColorProfileRenderIntent intent,
    __VelmColorProfile* proof, VelmColorSpaceType space, bool gamutCheck, bool absolute, int grid, CFDataRef* out);
VELM_EXPORT CFDataRef VelmColorProfileGetData(__VelmColorProfile* profile);
VELM_EXPORT void VelmColorProfileSetData(__VelmColorProfile* profile, CFDataRef data);
VELM_EXPORT int VelmColorProfileGetGridSize(__VelmColorProfile* profile);
VELM_EXPORT void VelmColorProfileSetGridSize(__VelmColorProfile* profile, int gridSize);
// The cube data when it holds grid^3 float entries, else null.
VELM_EXPORT CFDataRef VelmColorProfileGetColorCube(__VelmColorProfile* profile);

// Descriptors of installed and printer profiles.
VELM_EXPORT void VelmColorProfileDescRetain(__VelmColorProfileDesc* desc);
VELM_EXPORT void VelmColorProfileDescRelease(__VelmColorProfileDesc* desc);
VELM_EXPORT CFStringRef VelmColorProfileDescGetName(__VelmColorProfileDesc* desc);
VELM_EXPORT CFStringRef VelmColorProfileDescGetDisplayName(__VelmColorProfileDesc* desc);
VELM_EXPORT void VelmColorProfileDescSetName(__VelmColorProfileDesc* desc, CFStringRef name);
VELM_EXPORT void VelmColorProfileDescSetDisplayName(__VelmColorProfileDesc* desc, CFStringRef name);
VELM_EXPORT int32_t VelmColorProfileDescGetType(__VelmColorProfileDesc* desc);
VELM_EXPORT CFStringRef VelmColorProfileGetPathFromDesc(__VelmColorProfileDesc* desc);
VELM_EXPORT VelmErrorStatus VelmColorProfileDescMakeFromPath(CFURLRef url, __VelmColorProfileDesc** out);
VELM_EXPORT VelmErrorStatus VelmColorProfileGetICCProfilesCopy(CFArrayRef* out);
VELM_EXPORT VelmErrorStatus VelmColorProfileGetPrinterProfilesCopy(CFArrayRef* out);
VELM_EXPORT __VelmColorProfileDesc* VelmColorProfileGetColorProfileDescWithDisplayNameCopy(CFStringRef displayName);
VELM_EXPORT __VelmColorProfileDesc* VelmColorProfileGetDefaultProfileDescCopy(void);
VELM_EXPORT VelmErrorStatus VelmColorProfileUserColorProfileValid(CFURLRef url, bool* valid);
VELM_EXPORT VelmErrorStatus VelmColorProfileImportUserColorProfile(CFURLRef url, __VelmColorProfileDesc** out);

VELM_EXTERN_C_END

// The profile's cube to the display profile (library-internal).
VelmErrorStatus VelmColorProfiles(__VelmColorProfile* profile, VelmColorSpaceType space, unsigned int unused);
