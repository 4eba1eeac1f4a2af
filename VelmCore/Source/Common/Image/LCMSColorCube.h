#pragma once
// The colour cube over Little CMS: holds its source and target profiles (one reference
// each) and the float cube computed between them. CreateRGBColorCube checks the profiles
// (LCMSPrepareFloatCubeTransform: it fails as an eager cube would, and makes the transform
// only for profiles other than plain RGB ones); the transform is made, if it was not, and
// the lattice goes through it the first time the data is read (GetData,
// GetColorCubeDataPtr), with the grid size of the creation, unless SetData gave other data
// first. Applying the cube to an image makes its own transform and reads no data.
//
// Threads: any number may read the data at once (GetData, GetColorCubeDataPtr): fMutex
// guards the data and the cube still to be sampled, so the first read samples it once and
// every reader gets the same data, valid until it is replaced. The setters and
// CreateRGBColorCube replace it: they must not run while a reader uses the data it got.
#include <CoreFoundation/CFRef.h>

#include <mutex>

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
  // Guards fCubeData and the pending cube below.
  std::mutex fMutex;
  CFRef<CFDataRef> fCubeData;
  // With fMutex held.
  void ClearPending();

  // The cube still to be sampled (grid size above 0): its grid size, colour space,
  // profiles and transform, if made yet.
  LCMSTransformHolder fPendingTransform;
  int fPendingGrid = 0;
  VelmColorSpaceType fPendingSpace = kVelmColorSpaceRGB;
  CoreRef<IImageColorProfile> fPendingSource;
  CoreRef<IImageColorProfile> fPendingTarget;
  CoreRef<IImageColorProfile> fSourceProfile;
  CoreRef<IImageColorProfile> fTargetProfile;
};
