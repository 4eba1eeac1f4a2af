#include "LCMSColorCube.h"

#include "LCMSColorProfile.h"
#include "VelmCore/VelmImage.h"

VelmErrorStatus LCMSColorCube::CreateRGBColorCube(IImageColorProfile* source, IImageColorProfile* target,
                                                  VelmColorSpaceType space) {
  if (source == nullptr || target == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  fSourceProfile = CoreRef<IImageColorProfile>(source);
  fTargetProfile = CoreRef<IImageColorProfile>(target);
  if (!source->IsValid() || !target->IsValid()) return VELM_TRAIL(kVelmErrCannotMakeValue);
  CFDataRef cube = nullptr;
  VELM_TRY(LCMSColorProfile::CreateColorCubeFloatImpl(source, target, space, fGridSize, INTENT_RELATIVE_COLORIMETRIC,
                                                      cube));
  SetData(CFRef<CFDataRef>::Adopt(cube));
  return kVelmNoErr;
}

const uint8_t* LCMSColorCube::GetColorCubeDataPtr() {
  return LCMSColorProfile::IsFloatCubeOf(fCubeData, fGridSize) ? CFDataGetBytePtr(fCubeData) : nullptr;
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
