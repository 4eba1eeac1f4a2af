#include "CCFAImageInfo.h"

#include "Image/CImageRec.h"
#include "VelmImage.h"

CCFAImageInfo::~CCFAImageInfo() { setImage(nullptr); }

void CCFAImageInfo::setImage(__VelmImage* newImage) {
  if (newImage) newImage->AddRef();
  if (image) image->Release();
  image = newImage;
}

VelmErrorStatus CCFAImageInfo::createCopy(CCFAImageInfo*& out, bool shareImage) const {
  auto* copy = new CCFAImageInfo;
  out = copy;
  copy->orientation = orientation;
  copy->version = version;
  copy->pattern = pattern;
  copy->fixHotPixels = fixHotPixels;
  if (!image) return kVelmNoErr;
  if (shareImage) {
    copy->setImage(image);
    return kVelmNoErr;
  }
  __VelmImage* duplicate = nullptr;
  VELM_TRY(VelmImageCreateCopy(image, &duplicate));
  copy->image = duplicate;  // the creation's reference
  return kVelmNoErr;
}
