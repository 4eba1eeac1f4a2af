#pragma once
// The colour profile of the image engine over Little CMS 2, and the process-wide profile
// machinery: the factory and user profile folders, the display profile, the standard
// profiles (sRGB built in; Adobe RGB (1998), ProPhoto and ProPhoto 2.2 as files of the
// profile folders), profile descriptors, the printer profiles of the system and the
// registered-name cache.
//
// It also converts images and colours to other profiles and computes colour cubes.
//
// Initialize, SetMonitorICCProfile and the folder URLs are written without locking: run
// the set-up before other threads use profiles. The standard singletons and the
// registered names are guarded by one process-wide mutex; ICC data and cube data are
// read and replaced under the object's own mutex. Otherwise a profile is used by one
// thread at a time. Image conversions of 1000 rows or more with more than one thread run
// as up to 8 bands on the shared thread pool (task queue "ColorProfile"), sharing one
// Little CMS transform, while the caller waits; each band reads and writes its own rows
// through the image functions, which lock the image record per call.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <lcms2.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CImageColorProfileDesc.h"
#include "IImageColorProfile.h"
#include "VelmCore/VelmColorProfile.h"
#include "VelmCore/VelmCoreExport.h"

// Owns a Little CMS transform.
struct LCMSTransformDeleter {
  void operator()(void* transform) const {
    if (transform != nullptr) cmsDeleteTransform(transform);
  }
};
using LCMSTransformHolder = std::unique_ptr<void, LCMSTransformDeleter>;

class VELM_EXPORT LCMSColorProfile : public IImageColorProfile {
 public:
  LCMSColorProfile();
  ~LCMSColorProfile() override;

  VelmErrorStatus Load(CImageColorProfileDesc* desc) override;
  CFDataRef GetData() override;
  void SetData(CFDataRef data) override;
  int GetGridSize() override;
  void SetGridSize(int gridSize) override;
  CFDataRef GetColorCube() override;
  bool IsValid() override;
  void SetICCName(CFStringRef name) override;
  CFStringRef GetICCName() override;
  CFStringRef GetDisplayNameCopy() override;
  CFDataRef CreateICCData() override;
  VelmErrorStatus SetICCData(CFDataRef data) override;
  VelmErrorStatus Load(CFDictionaryRef info) override;
  VelmErrorStatus LoadStandard(VelmColorProfileStandardProfile code) override;
  VelmErrorStatus LoadNamed(CFStringRef name) override;
  VelmErrorStatus CreateRGBColorCube(VelmColorSpaceType space) override;
  VelmErrorStatus CreateRGBColorCube(IImageColorProfile* target, VelmColorSpaceType space) override;
  VelmErrorStatus CreateRGBColorCube2(VelmColorSpaceType space, unsigned int unused) override;
  VelmErrorStatus CreateRGBColorCubeSoftProof(VelmColorSpaceType space, IImageColorProfile* target,
                                              VelmColorProfileRenderIntent intent, IImageColorProfile* proof,
                                              bool gamutCheck, bool absolute, int grid, CFDataRef* out) override;
  using IImageColorProfile::CreateRGBColorCube;
  CFDictionaryRef GetInfoCopy() override;
  VelmErrorStatus ApplyToImageRect(__VelmImage* src, __VelmImage* dst, _VelmRect rect) override;
  VelmErrorStatus ApplyToImage(__VelmImage* image, int threads, __VelmProgress* progress) override;
  VelmErrorStatus CreateCopy(IImageColorProfile*& out) override;
  VelmErrorStatus ConvertProfile(IImageColorProfile* target, __VelmImage* src, __VelmImage* dst, _VelmRect rect,
                                 int threads, VelmColorProfileRenderIntent intent) override;
  VelmErrorStatus ConvertColor(IImageColorProfile* target, uint8_t* r, uint8_t* g, uint8_t* b,
                               VelmColorProfileRenderIntent intent) override;
  VelmErrorStatus ConvertColor(IImageColorProfile* target, _VelmVec3F* rgb,
                               VelmColorProfileRenderIntent intent) override;
  VelmErrorStatus ConvertColorSoftProof(IImageColorProfile* target, VelmColorProfileRenderIntent intent,
                                        IImageColorProfile* proof, bool absolute, _VelmVec3F* rgb) override;
  VelmErrorStatus ValidColorTransform(IImageColorProfile* target, __VelmImage* src, __VelmImage* dst,
                                      unsigned int lcmsIntent, bool* valid) override;
  cmsHPROFILE GetNativeProfileRef() override;
  // The float cube (grid^3 entries) from this profile to target, relative colorimetric, into
  // *out (one reference for the caller); 0 and nothing without a Little CMS profile.
  virtual VelmErrorStatus CreateRGBColorCube(LCMSColorProfile* target, VelmColorSpaceType space, int grid,
                                             CFDataRef* out);

  void Lock() { fMutex.lock(); }
  void Unlock() { fMutex.unlock(); }
  VelmColorProfileStandardProfile GetStandardCode() const { return fStandardCode; }

  // Set-up: the factory and user profile folders of the product, then the colour engine.
  static VelmErrorStatus Initialize(__VelmProduct* product);
  // Replaces the display profile with a new one made from the ICC data.
  static VelmErrorStatus SetMonitorICCProfile(CFDataRef icc);
  // The display profile (borrowed), or null.
  static LCMSColorProfile* GetMonitorProfile();
  // The standard profile of code with one reference for the caller, or null. 'srgb',
  // '1998', 'prop' and 'pp22' are process-wide singletons; 'disp' is the display profile.
  static IImageColorProfile* CreateStandard(VelmColorProfileStandardProfile code);
  // The singleton's code when profile is one of the four standard singletons, else 0.
  static VelmColorProfileStandardProfile SingletonCode(const IImageColorProfile* profile);
  // Drops the singletons' own references, so the next CreateStandard loads them again (tests).
  static void ResetStandardSingletons();

  // Profile folders: factory and user (1001 when either is unset), then the platform one.
  static VelmErrorStatus GetVelmProfilePaths(std::vector<CFRef<CFURLRef>>& out);
  static VelmErrorStatus GetProfilePaths(std::vector<CFRef<CFURLRef>>& out);
  // The folders as file-system paths ending in "/".
  static VelmErrorStatus GetProfilePathsCopy(std::vector<std::string>& out);

  // Descriptors.
  static VelmErrorStatus MakeDescFromPath(CFURLRef url, CImageColorProfileDesc*& out);
  static CImageColorProfileDesc* MakeSRGBDesc();
  static VelmErrorStatus GetICCProfilesCopy(CFArrayRef& out);
  static VelmErrorStatus GetPrinterProfilesCopy(CFArrayRef& out);
  static VelmErrorStatus UpdateDisplayNameFromDesc(CImageColorProfileDesc* desc);
  static CImageColorProfileDesc* GetColorProfileDescWithNameCopy(CFStringRef name);
  static CImageColorProfileDesc* GetColorProfileDescWithDisplayNameCopy(CFStringRef displayName);
  static VelmErrorStatus IsUserColorProfileValid(CFURLRef url, bool& valid);
  static VelmErrorStatus ImportColorProfile(CFURLRef url, bool toUserFolder, CFURLRef& out);

  // Registered names: one profile per name, names compared without case.
  static VelmErrorStatus RegisterProfile(CFStringRef name, IImageColorProfile* profile);
  static IImageColorProfile* CreateDeviceNamed(CFStringRef name);

  // The 'desc' tag's English text (new), or null when there is none.
  static VelmErrorStatus GetDescriptionTagCopy(cmsHPROFILE profile, CFStringRef& out);
  // "sRGB IEC61966-2.1", "sRGB built-in" or "sRGB", without case.
  static bool IsSRGB(CFStringRef name);
  static VelmColorProfileStandardProfile GetStandardFromName(CFStringRef name);
  // The raw header fields of version 2.1 ICC data.
  static VelmErrorStatus ParseICCHeader(CFDataRef data, uint32_t& deviceClass, uint32_t& colorSpace,
                                        uint32_t& deviceModel);
  static bool ConvertICCColorSpaceToEnum(uint32_t colorSpace, VelmColorSpaceType& out);
  static bool ConvertICCDeviceModelToEnum(uint32_t deviceModel, VelmColorProfileStandardProfile& out);
  // 1 selects the perceptual intent, anything else relative colorimetric.
  static cmsUInt32Number intentToLCMSIntent(VelmColorProfileRenderIntent intent);

  // ---- colour cubes ----
  // Grid sizes a cube can have.
  static constexpr int kMinGridSize = 2;
  static constexpr int kMaxGridSize = 256;
  // The cube of srcProfile -> dstProfile sampled on a grid^3 lattice (red fastest, then
  // green, then blue): float RGB in and out (12 bytes an entry), or 16-bit RGB in and
  // 8-bit RGB out (3 bytes an entry). out receives a new data object.
  static VelmErrorStatus CreateColorCubeFloatImpl(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                                  VelmColorSpaceType space, int grid, unsigned int lcmsIntent,
                                                  CFDataRef& out);
  static VelmErrorStatus CreateColorCubeImpl(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                             VelmColorSpaceType space, int grid, unsigned int lcmsIntent,
                                             CFDataRef& out);
  // Whether data holds the float cube of grid.
  static bool IsFloatCubeOf(CFDataRef data, int grid);

  // ---- colour transforms ----
  // The Little CMS pixel format of an image (0: none for its plane count).
  static VelmErrorStatus GetCmsFormatFromImage(__VelmImage* image, cmsUInt32Number& format);
  // rect of src converted from srcProfile to dstProfile into the same rect of dst, row by
  // row on the calling thread (progress every 32 rows), or in up to 8 bands of the shared
  // thread pool when rect is 1000 rows or more and threads > 1.
  static VelmErrorStatus TransformImpl(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                       __VelmImage* src, __VelmImage* dst, _VelmRect rect, unsigned int lcmsIntent,
                                       __VelmProgress* progress);
  static VelmErrorStatus TransformImpl(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                       __VelmImage* src, __VelmImage* dst, _VelmRect rect, unsigned int lcmsIntent,
                                       int threads, __VelmProgress* progress);
  // The soft-proof chain source -> target -> target -> proof (float RGB), in source's context.
  static cmsHTRANSFORM createNormalTransform(IImageColorProfile* source, IImageColorProfile* target,
                                             cmsUInt32Number lcmsIntent, IImageColorProfile* proof);
  // The standard code a profile was loaded as (0 for none or null).
  static VelmColorProfileStandardProfile StandardCodeOf(IImageColorProfile* profile);

  static CFRef<CFURLRef> sFactoryColorProfileFolder;
  static CFRef<CFURLRef> sUserColorProfileFolder;
  static CFRef<CFURLRef> sPlatformColorProfileFolder;
  static CoreRef<LCMSColorProfile> sDisplayProfile;

 private:
  // Closes the current profile and takes opened (owned) in its place.
  void ReplaceProfile(cmsHPROFILE opened);
  void SetDisplayName(CFStringRef name);

  cmsHPROFILE fProfile = nullptr;
  int fGridSize = 32;
  CFRef<CFStringRef> fDisplayName;
  CFRef<CFStringRef> fICCName;
  CFRef<CFDataRef> fCubeData;
  VelmColorProfileStandardProfile fStandardCode = kVelmColorProfileStandardNone;
  std::recursive_mutex fMutex;
};

// The float cube of LCMSColorProfile::CreateColorCubeFloatImpl in two steps, for a cube
// sampled only when it is read: the transform (with the same checks and failures), then
// the lattice of grid through it into out, a new data object (the same bytes).
VelmErrorStatus LCMSCreateFloatCubeTransform(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                             VelmColorSpaceType space, int grid, unsigned int lcmsIntent,
                                             LCMSTransformHolder& out);
VelmErrorStatus LCMSSampleFloatCube(cmsHTRANSFORM transform, int grid, CFDataRef& out);
// The checks of LCMSCreateFloatCubeTransform without its cost where they tell enough: for
// two RGB device profiles (input, display, output or colour space class) that both hold
// the intent's tables, the arguments are checked and out stays empty, the transform to be
// made when the cube is sampled; for any other pair the transform is made now, failing as
// it fails. Building the transform reverses the target's tone curves, which costs about a
// hundredth of converting a 50-megapixel image.
VelmErrorStatus LCMSPrepareFloatCubeTransform(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                              VelmColorSpaceType space, int grid, unsigned int lcmsIntent,
                                              LCMSTransformHolder& out);
