/*
 * Implements a colour cube that is sampled only when first read. CreateRGBColorCube checks the
 * profiles and stores a pending transform and grid size under fMutex. GetData turns that pending
 * state into cube data on the first read and then clears it. SetData drops both the pending state
 * and the data. ConvertRGBToRGB and ApplyToImage skip the cube and convert through the stored
 * profiles directly.
 */
#include "LCMSColorCube.h"

#include <utility>

#include "LCMSColorProfile.h"
#include "VelmCore/VelmImage.h"

VelmErrorStatus LCMSColorCube::CreateRGBColorCube(IImageColorProfile* source, IImageColorProfile* target,
                                                  VelmColorSpaceType space) {
  if (source == nullptr || target == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  // The profiles are kept before the validity check, so a call that fails at the next line still
  // replaces the ones ConvertRGBToRGB and ApplyToImage use.
  fSourceProfile = CoreRef<IImageColorProfile>(source);
  fTargetProfile = CoreRef<IImageColorProfile>(target);
  if (!source->IsValid() || !target->IsValid()) return VELM_TRAIL(kVelmErrCannotMakeValue);
  LCMSTransformHolder transform;
  // fGridSize is read now, so a later SetGridSize does not change the pending grid.
  // GetColorCubeDataPtr, however, checks the data against the current fGridSize.
  VELM_TRY(LCMSPrepareFloatCubeTransform(source, target, space, fGridSize, INTENT_RELATIVE_COLORIMETRIC, transform));
  const std::lock_guard<std::mutex> lock(fMutex);
  ClearPending();
  // Old data is dropped so that the next read yields the new cube and never the previous one.
  fCubeData = CFRef<CFDataRef>();
  fPendingTransform = std::move(transform);
  // A pending grid above zero is what tells GetData that a cube still has to be sampled.
  fPendingGrid = fGridSize;
  fPendingSpace = space;
  fPendingSource = fSourceProfile;
  fPendingTarget = fTargetProfile;
  return kVelmNoErr;
}

CFDataRef LCMSColorCube::GetData() {
  const std::lock_guard<std::mutex> lock(fMutex);
  if (fPendingGrid > 0) {
    // The prepare step may leave the transform unmade; it is made here on the first read. If it is
    // still not made, nothing is sampled below.
    if (!fPendingTransform)
      VELM_TRAIL(LCMSCreateFloatCubeTransform(fPendingSource.get(), fPendingTarget.get(), fPendingSpace,
                                              fPendingGrid, INTENT_RELATIVE_COLORIMETRIC, fPendingTransform));
    CFDataRef cube = nullptr;
    // A cube that cannot be sampled (no memory, a profile whose tables cannot be read)
    // reads as no data, as when it was not made.
    if (fPendingTransform &&
        VELM_TRAIL(LCMSSampleFloatCube(static_cast<cmsHTRANSFORM>(fPendingTransform.get()), fPendingGrid, cube)) ==
            kVelmNoErr)
      fCubeData = CFRef<CFDataRef>::Adopt(cube);
    // The pending state is cleared whether or not sampling worked, so a failed cube is not
    // retried. Later reads return fCubeData, which creation emptied.
    ClearPending();
  }
  return fCubeData.get();
}

void LCMSColorCube::ClearPending() {
  fPendingTransform.reset();
  fPendingGrid = 0;
  fPendingSource = nullptr;
  fPendingTarget = nullptr;
}

void LCMSColorCube::SetData(CFDataRef data) {
  const std::lock_guard<std::mutex> lock(fMutex);
  ClearPending();
  fCubeData = CFRef<CFDataRef>(data);
}

const uint8_t* LCMSColorCube::GetColorCubeDataPtr() {
  CFDataRef data = GetData();
  // Gives null when there is no data or when the data does not match the current grid size.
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
  // The image is both source and destination, converted over its whole bounds.
  VELM_TRY(LCMSColorProfile::TransformImpl(fSourceProfile.get(), fTargetProfile.get(), image, image,
                                           VelmImageGetBounds(image), INTENT_RELATIVE_COLORIMETRIC, nullptr));
  return kVelmNoErr;
}
