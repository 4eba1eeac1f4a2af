#pragma once
// The interface of a colour cube: a lattice of samples of the conversion between two RGB
// profiles. The flat handle __VelmColorCube is the object itself.
#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmImageTypes.h"

class IImageColorProfile;

class IImageColorCube : public CBaseCore {
 public:
  // Holds both profiles and computes the float cube source -> target with the grid size.
  virtual VelmErrorStatus CreateRGBColorCube(IImageColorProfile* source, IImageColorProfile* target,
                                             VelmColorSpaceType space) = 0;
  // The cube data (borrowed) and its replacement (retained).
  virtual CFDataRef GetData() = 0;
  virtual void SetData(CFDataRef data) = 0;
  // The float entries, or null when there is no data or it does not hold gridSize^3 of them.
  virtual const uint8_t* GetColorCubeDataPtr() = 0;
  // One 8-bit colour through the profiles (not through the cube data).
  virtual VelmErrorStatus ConvertRGBToRGB(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG,
                                          uint8_t& outB) = 0;
  virtual int GetGridSize() = 0;
  virtual void SetGridSize(int gridSize) = 0;
  virtual unsigned int GetMode() = 0;
  virtual void SetMode(unsigned int mode) = 0;
  // Converts the whole image in place from the source to the target profile.
  virtual VelmErrorStatus ApplyToImage(__VelmImage* image) = 0;
};
