#pragma once
// The interface of a colour profile of the image engine: one ICC profile, the names under
// which the engine knows it, an optional standard-profile code and an optional block of
// colour-cube samples. The flat handle __VelmColorProfile is the object itself.
#include <CoreFoundation/CoreFoundation.h>

#include <lcms2.h>

#include "CBaseCore.h"
#include "VelmColorProfile.h"
#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"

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
  // {"raw", "grid_size"} with cube data, else {"icc"} when the profile serialises, else empty.
  virtual CFDictionaryRef GetInfoCopy() = 0;
  // out = a new profile with the same standard code or ICC data; null (status 0) for a
  // profile without ICC data.
  virtual VelmErrorStatus CreateCopy(IImageColorProfile*& out) = 0;
  // The Little CMS profile (borrowed), or null.
  virtual cmsHPROFILE GetNativeProfileRef() = 0;
};
