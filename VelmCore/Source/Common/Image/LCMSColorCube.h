#pragma once
// The colour cube over Little CMS: holds its source and target profiles (one reference
// each) and the float cube computed between them. CreateRGBColorCube makes the transform
// (so it fails as an eager cube would); the lattice goes through it the first time the
// data is read (GetData, GetColorCubeDataPtr), with the grid size of the creation, unless
// SetData gave other data first. Used by one thread at a time; no locks.
#include <CoreFoundation/CFRef.h>

#include "VelmCore/CBaseCore.h"
#include "IImageColorCube.h"
#include "IImageColorProfile.h"
#include "LCMSColorProfile.h"

class LCMSColorCube : public IImageColorCube {
 public:
  LCMSColorCube() = default;
  ~LCMSColorCube() override = default;

  VelmErrorStatus CreateRGBColorCube(IImageColorProfile* source, IImageColorProfile* target,
                                     VelmColorSpaceType space) override;
  CFDataRef GetData() override;
  void SetData(CFDataRef data) override;
  const uint8_t* GetColorCubeDataPtr() override;
  VelmErrorStatus ConvertRGBToRGB(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG,
                                  uint8_t& outB) override;
  int GetGridSize() override { return fGridSize; }
  void SetGridSize(int gridSize) override { fGridSize = gridSize; }
  unsigned int GetMode() override { return fMode; }
  void SetMode(unsigned int mode) override { fMode = mode; }
  VelmErrorStatus ApplyToImage(__VelmImage* image) override;

 private:
  unsigned int fMode = 0;
  int fGridSize = 32;
  CFRef<CFDataRef> fCubeData;
  // The cube still to be sampled: its transform and grid size.
  LCMSTransformHolder fPendingTransform;
  int fPendingGrid = 0;
  CoreRef<IImageColorProfile> fSourceProfile;
  CoreRef<IImageColorProfile> fTargetProfile;
};
