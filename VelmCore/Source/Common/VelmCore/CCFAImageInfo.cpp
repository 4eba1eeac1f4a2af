/*
 * Implements setting and copying of a raw-capture record. createCopy copies the four values, then
 * gives the copy either this record's image reference or a new duplicate made by
 * VelmImageCreateCopy.
 */
#include "CCFAImageInfo.h"

#include "Image/CImageRec.h"
#include "VelmImage.h"

CCFAImageInfo::CCFAImageInfo() = default;

CCFAImageInfo::~CCFAImageInfo() = default;

void CCFAImageInfo::setImage(__VelmImage* newImage) { image = CoreRef<__VelmImage>(newImage); }

VelmErrorStatus CCFAImageInfo::createCopy(CCFAImageInfo*& out, bool shareImage) const {
  auto* copy = new CCFAImageInfo;
  out = copy;
  copy->orientation = orientation;
  copy->version = version;
  copy->pattern = pattern;
  copy->fixHotPixels = fixHotPixels;
  // A record without an image is returned with only its four values copied.
  if (!image) return kVelmNoErr;
  if (shareImage) {
    copy->image = image;
    return kVelmNoErr;
  }
  __VelmImage* duplicate = nullptr;
  VELM_TRY(VelmImageCreateCopy(image.get(), &duplicate));
  copy->image = CoreRef<__VelmImage>::Adopt(duplicate);
  return kVelmNoErr;
}
