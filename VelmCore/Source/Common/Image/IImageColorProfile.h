#pragma once
// The interface of a colour profile of the image engine: one ICC profile, the names under
// which the engine knows it, an optional standard-profile code and an optional block of
// colour-cube samples. The flat handle __VelmColorProfile is the object itself.
#include <CoreFoundation/CoreFoundation.h>

#include <lcms2.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmColorProfile.h"
#include "VelmCore/VelmGeometryTypes.h"
#include "VelmCore/VelmImageTypes.h"
#include "VelmCore/VelmProgress.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmErrorStatus.h"

class CImageColorProfileDesc;

class VELM_EXPORT IImageColorProfile : public CBaseCore {
 public:
  // Opens the descriptor's file; the profile takes the descriptor's names.
  virtual VelmErrorStatus Load(CImageColorProfileDesc* desc) = 0;
  // Colour-cube samples made for this profile (borrowed) and their grid size.
  virtual CFDataRef GetData() = 0;
  virtual void SetData(CFDataRef data) = 0;
  virtual int GetGridSize() = 0;
  virtual void SetGridSize(int gridSize) = 0;
  // The cube data when it holds gridSize^3 float RGB entries, else null (borrowed).
  virtual CFDataRef GetColorCube() = 0;
  virtual bool IsValid() = 0;
  virtual void SetICCName(CFStringRef name) = 0;
  // The ICC name, or the display name when there is none (borrowed).
  virtual CFStringRef GetICCName() = 0;
  virtual CFStringRef GetDisplayNameCopy() = 0;
  // The profile serialised as ICC (new), or null.
  virtual CFDataRef CreateICCData() = 0;
  virtual VelmErrorStatus SetICCData(CFDataRef data) = 0;
  // Reads {"icc": data} or {"raw": cube data, "grid_size": n}; always 0.
  virtual VelmErrorStatus Load(CFDictionaryRef info) = 0;
  virtual VelmErrorStatus LoadStandard(VelmColorProfileStandardProfile code) = 0;
  virtual VelmErrorStatus LoadNamed(CFStringRef name) = 0;
  // Colour cubes from this profile: to the display profile (made once), to target (made
  // once), soft-proofed (a new cube for the caller), and the interface's generic
  // operation, which is not implemented (1025).
  virtual VelmErrorStatus CreateRGBColorCube(VelmColorSpaceType space) = 0;
  virtual VelmErrorStatus CreateRGBColorCube(IImageColorProfile* target, VelmColorSpaceType space) = 0;
  virtual VelmErrorStatus CreateRGBColorCube2(VelmColorSpaceType space, unsigned int unused) = 0;
  virtual VelmErrorStatus CreateRGBColorCubeSoftProof(VelmColorSpaceType space, IImageColorProfile* target,
                                                      VelmColorProfileRenderIntent intent, IImageColorProfile* proof,
                                                      bool gamutCheck, bool absolute, int grid, CFDataRef* out) = 0;
  virtual VelmErrorStatus CreateRGBColorCube(VelmColorSpaceType, int, CFDataRef*) { return kVelmErrNotSupported; }
  // {"raw", "grid_size"} with cube data, else {"icc"} when the profile serialises, else empty.
  virtual CFDictionaryRef GetInfoCopy() = 0;
  // Image conversions from this profile: rect of src into dst towards the display profile,
  // a whole image in place towards it, and rect of src into dst towards target.
  virtual VelmErrorStatus ApplyToImageRect(__VelmImage* src, __VelmImage* dst, _VelmRect rect) = 0;
  virtual VelmErrorStatus ApplyToImage(__VelmImage* image, int threads, __VelmProgress* progress) = 0;
  // out = a new profile with the same standard code or ICC data; null (status 0) for a
  // profile without ICC data.
  virtual VelmErrorStatus CreateCopy(IImageColorProfile*& out) = 0;
  virtual VelmErrorStatus ConvertProfile(IImageColorProfile* target, __VelmImage* src, __VelmImage* dst,
                                         _VelmRect rect, int threads, VelmColorProfileRenderIntent intent) = 0;
  // One colour from this profile to target, in place; floats are clamped to 0..1.
  virtual VelmErrorStatus ConvertColor(IImageColorProfile* target, uint8_t* r, uint8_t* g, uint8_t* b,
                                       VelmColorProfileRenderIntent intent) = 0;
  virtual VelmErrorStatus ConvertColor(IImageColorProfile* target, _VelmVec3F* rgb,
                                       VelmColorProfileRenderIntent intent) = 0;
  // How a colour of this profile looks on proof (null: the display) when printed on target.
  virtual VelmErrorStatus ConvertColorSoftProof(IImageColorProfile* target, VelmColorProfileRenderIntent intent,
                                                IImageColorProfile* proof, bool absolute, _VelmVec3F* rgb) = 0;
  // Whether Little CMS makes the transform to target for the images' formats (dst null: src's).
  virtual VelmErrorStatus ValidColorTransform(IImageColorProfile* target, __VelmImage* src, __VelmImage* dst,
                                              unsigned int lcmsIntent, bool* valid) = 0;
  // The Little CMS profile (borrowed), or null.
  virtual cmsHPROFILE GetNativeProfileRef() = 0;
};
