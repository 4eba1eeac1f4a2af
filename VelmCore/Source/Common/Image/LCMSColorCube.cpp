#include "LCMSColorCube.h"

#include <utility>

#include "LCMSColorProfile.h"
#include "VelmCore/VelmImage.h"

VelmErrorStatus LCMSColorCube::CreateRGBColorCube(IImageColorProfile* source, IImageColorProfile* target,
                                                  VelmColorSpaceType space) {
  if (source == nullptr || target == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  fSourceProfile = CoreRef<IImageColorProfile>(source);
  fTargetProfile = CoreRef<IImageColorProfile>(target);
  if (!source->IsValid() || !target->IsValid()) return VELM_TRAIL(kVelmErrCannotMakeValue);
  LCMSTransformHolder transform;
  VELM_TRY(LCMSCreateFloatCubeTransform(source, target, space, fGridSize, INTENT_RELATIVE_COLORIMETRIC, transform));
  SetData(nullptr);
  fPendingTransform = std::move(transform);
  fPendingGrid = fGridSize;
  return kVelmNoErr;
}

CFDataRef LCMSColorCube::GetData() {
  if (fPendingTransform) {
    CFDataRef cube = nullptr;
    // A cube that cannot be sampled (no memory) reads as no data, as when it was not made.
    if (VELM_TRAIL(LCMSSampleFloatCube(static_cast<cmsHTRANSFORM>(fPendingTransform.get()), fPendingGrid, cube)) ==
        kVelmNoErr)
      fCubeData = CFRef<CFDataRef>::Adopt(cube);
    fPendingTransform.reset();
  }
  return fCubeData.get();
}

void LCMSColorCube::SetData(CFDataRef data) {
  fPendingTransform.reset();
  fCubeData = CFRef<CFDataRef>(data);
}

const uint8_t* LCMSColorCube::GetColorCubeDataPtr() {
  CFDataRef data = GetData();
  return LCMSColorProfile::IsFloatCubeOf(data, fGridSize) ? CFDataGetBytePtr(data) : nullptr;
}

VelmErrorStatus LCMSColorCube::ConvertRGBToRGB(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG,
                                               uint8_t& outB) {
  if (!fSourceProfile) return VELM_TRAIL(kVelmErrCannotOperate);
  VELM_TRY(fSourceProfile->ConvertColor(fTargetProfile.get(), &r, &g, &b, 0));
  outR = r;
  outG = g;
  outB = b;
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorCube::ApplyToImage(__VelmImage* image) {
  if (image == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (!fSourceProfile || !fTargetProfile) return VELM_TRAIL(kVelmErrCannotOperate);
  VELM_TRY(LCMSColorProfile::TransformImpl(fSourceProfile.get(), fTargetProfile.get(), image, image,
                                           VelmImageGetBounds(image), INTENT_RELATIVE_COLORIMETRIC, nullptr));
  return kVelmNoErr;
}
