#include "ImagePool.h"

#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmRect.h"

ImagePool::ImagePool() : images(CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks)) {}

ImagePool::~ImagePool() {
  if (images) CFRelease(images);
}

int ImagePool::Count() const { return images ? static_cast<int>(CFArrayGetCount(images)) : 0; }

VelmErrorStatus ImagePool::update(int count, const _VelmRect& newBounds, int newDepth, int newPlanes,
                                  VelmColorSpaceType colorSpace, int newTransparency) {
  if (!images) return VELM_TRAIL(kVelmErrOutOfMemory);
  if (!VelmRectEqual(newBounds, bounds) || newDepth != depth || newPlanes != planes || colorSpace != colorSpaceType ||
      newTransparency != transparency) {
    bounds = newBounds;
    depth = newDepth;
    planes = newPlanes;
    colorSpaceType = colorSpace;
    transparency = newTransparency;
    CFArrayRemoveAllValues(images);
  }
  for (int missing = count - Count(); missing > 0; --missing) {
    __VelmImage* image = nullptr;
    VELM_TRY(VelmImageCreateWithParams2(bounds, depth, planes, static_cast<VelmColorSpaceType>(colorSpaceType),
                                        transparency, kVelmImageDataSourceDefault, &image));
    VelmImageSetKeepResident(image, 1);
    VelmImageFill(image, 255);
    CFArrayAppendValue(images, image);
    VelmImageRelease(image);
  }
  return kVelmNoErr;
}

VelmErrorStatus ImagePool::acquire(__VelmImage** out) {
  if (!out) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  if (Count() > 0) {
    auto* image = static_cast<__VelmImage*>(const_cast<void*>(CFArrayGetValueAtIndex(images, 0)));
    *out = VelmImageRetain(image);
    CFArrayRemoveValueAtIndex(images, 0);
    VelmImageSetKeepResident(image, 0);
    return kVelmNoErr;
  }
  return VelmImageCreateWithParams2(bounds, depth, planes, static_cast<VelmColorSpaceType>(colorSpaceType),
                                    transparency, kVelmImageDataSourceDefault, out);
}
