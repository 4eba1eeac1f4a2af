/*
 * Keeps a retained array of prepared images whose geometry follows the last update() call;
 * acquire() takes them from the front and falls back to creating one of that geometry.
 */
#include "ImagePool.h"

#include "CImageRec.h"
#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmRect.h"

ImagePool::ImagePool()
    : images(CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks))) {}

ImagePool::~ImagePool() = default;

int ImagePool::Count() const { return images ? static_cast<int>(CFArrayGetCount(images)) : 0; }

VelmErrorStatus ImagePool::update(int count, const _VelmRect& newBounds, int newDepth, int newPlanes,
                                  VelmColorSpaceType colorSpace, int newTransparency) {
  if (!images) return VELM_TRAIL(kVelmErrOutOfMemory);
  // Any change of geometry, depth, planes, colour space or transparency empties the pool, so it
  // never mixes images of two layouts.
  if (!VelmRectEqual(newBounds, bounds) || newDepth != depth || newPlanes != planes || colorSpace != colorSpaceType ||
      newTransparency != transparency) {
    bounds = newBounds;
    depth = newDepth;
    planes = newPlanes;
    colorSpaceType = colorSpace;
    transparency = newTransparency;
    CFArrayRemoveAllValues(images);
  }
  // Only adds: a pool already holding count or more images keeps all of them.
  for (int missing = count - Count(); missing > 0; --missing) {
    __VelmImage* made = nullptr;
    VELM_TRY(VelmImageCreateWithParams2(bounds, depth, planes, static_cast<VelmColorSpaceType>(colorSpaceType),
                                        transparency, kVelmImageDataSourceDefault, &made));
    const auto image = CoreRef<__VelmImage>::Adopt(made);
    VelmImageSetKeepResident(image.get(), 1);
    VelmImageFill(image.get(), 255);
    CFArrayAppendValue(images, image.get());
  }
  return kVelmNoErr;
}

VelmErrorStatus ImagePool::acquire(__VelmImage** out) {
  if (!out) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  if (Count() > 0) {
    auto* image = static_cast<__VelmImage*>(const_cast<void*>(CFArrayGetValueAtIndex(images, 0)));
    *out = CoreRef<__VelmImage>(image).release();
    CFArrayRemoveValueAtIndex(images, 0);
    // Undoes the keep-resident flag set in update().
    VelmImageSetKeepResident(image, 0);
    return kVelmNoErr;
  }
  return VelmImageCreateWithParams2(bounds, depth, planes, static_cast<VelmColorSpaceType>(colorSpaceType),
                                    transparency, kVelmImageDataSourceDefault, out);
}
