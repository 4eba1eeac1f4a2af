#pragma once
// Raw-capture information travelling with an image: the colour filter array pattern, the
// orientation and the hot-pixel flag of a sensor capture, and the image holding the raw
// samples (one reference). The engine stores and copies the values, never reads them.
//
// Threads: no lock; a record is filled by one thread before it is shared.
#include "CBaseCore.h"
#include "VelmErrorStatus.h"
#include "VelmImageTypes.h"

class CCFAImageInfo : public CBaseCore {
 public:
  static constexpr int32_t kCurrentVersion = 2;

  CCFAImageInfo();
  ~CCFAImageInfo() override;

  // Retains the new image, releases the old.
  void setImage(__VelmImage* newImage);
  bool isValid() const { return static_cast<bool>(image); }
  // out receives a new record (one reference) at once, with this record's values and either
  // the same image or a copy of it; a failed copy is returned and leaves out without image.
  VelmErrorStatus createCopy(CCFAImageInfo*& out, bool shareImage) const;

  // ---- fields, in order ----
  int32_t orientation = 0;
  int32_t version = kCurrentVersion;
  int32_t pattern = 0;
  bool fixHotPixels = true;
  CoreRef<__VelmImage> image;
};

typedef CCFAImageInfo __VelmCFAImageInfo;
