#include "VelmColorCube.h"

#include "Image/LCMSColorCube.h"

__VelmColorCube* VelmColorCubeCreate(void) { return new LCMSColorCube(); }

__VelmColorCube* VelmColorCubeCreateFromProfiles(__VelmColorProfile* source, __VelmColorProfile* target,
                                                 VelmColorSpaceType space) {
  auto cube = CoreRef<LCMSColorCube>::Adopt(new LCMSColorCube());
  if (VELM_TRAIL(cube->CreateRGBColorCube(source, target, space)) != kVelmNoErr) return nullptr;
  return cube.release();
}

void VelmColorCubeRetain(__VelmColorCube* cube) {
  if (cube != nullptr) cube->AddRef();
}

void VelmColorCubeRelease(__VelmColorCube* cube) {
  if (cube != nullptr) cube->Release();
}

const uint8_t* VelmColorCubeGetDataPtr(__VelmColorCube* cube) {
  return cube != nullptr ? cube->GetColorCubeDataPtr() : nullptr;
}

CFDataRef VelmColorCubeGetDataRef(__VelmColorCube* cube) { return cube != nullptr ? cube->GetData() : nullptr; }

void VelmColorCubeSetData(__VelmColorCube* cube, CFDataRef data) {
  if (cube != nullptr) cube->SetData(data);
}

int VelmColorCubeGetGridSize(__VelmColorCube* cube) { return cube != nullptr ? cube->GetGridSize() : 0; }

void VelmColorCubeSetGridSize(__VelmColorCube* cube, int gridSize) {
  if (cube != nullptr) cube->SetGridSize(gridSize);
}

unsigned int VelmColorCubeGetMode(__VelmColorCube* cube) { return cube != nullptr ? cube->GetMode() : 0; }

void VelmColorCubeSetMode(__VelmColorCube* cube, unsigned int mode) {
  if (cube != nullptr) cube->SetMode(mode);
}

VelmErrorStatus VelmColorCubeConvertRGBToRGB(__VelmColorCube* cube, uint8_t r, uint8_t g, uint8_t b, uint8_t* outR,
                                             uint8_t* outG, uint8_t* outB) {
  if (cube == nullptr) return kVelmErrBadParameter;
  if (outR == nullptr || outG == nullptr || outB == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(cube->ConvertRGBToRGB(r, g, b, *outR, *outG, *outB));
  return kVelmNoErr;
}

VelmErrorStatus VelmColorCubeApplyToImage(__VelmColorCube* cube, __VelmImage* image) {
  if (cube == nullptr) return kVelmErrBadParameter;
  VELM_TRY(cube->ApplyToImage(image));
  return kVelmNoErr;
}
