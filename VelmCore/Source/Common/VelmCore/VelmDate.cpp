/*
 * Creates and reads reference-counted CBaseDate handles. The creators null *out first, build the
 * date under a CoreRef, and release it into *out only after setup succeeded, so an early return
 * through VELM_TRY leaves *out null.
 */
#include "VelmDate.h"

#include "Base/CBaseDate.h"
#include "VelmErrorStatus.h"

int VelmDateCreate(const VelmDateComponents* components, __VelmDate** out) {
  if (components == nullptr || out == nullptr) {
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  *out = nullptr;
  // The range check comes before any allocation and returns 1029 untraced, unlike the
  // null-argument case.
  if (!CBaseDate::isValid(*components)) {
    return kVelmErrDateOutOfRange;
  }
  CoreRef<CBaseDate> date = CoreRef<CBaseDate>::Adopt(new CBaseDate);
  VELM_TRY(date->setComponents(*components));
  *out = date.release();
  return kVelmNoErr;
}

int VelmDateCreateWithUnixTime(long seconds, __VelmDate** out) {
  if (out == nullptr) {
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  *out = nullptr;
  CoreRef<CBaseDate> date = CoreRef<CBaseDate>::Adopt(new CBaseDate);
  VELM_TRY(date->setUnixTime(seconds));
  *out = date.release();
  return kVelmNoErr;
}

int VelmDateGetComponents(__VelmDate* date, VelmDateComponents* components) {
  if (date == nullptr || components == nullptr) {
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  *components = VelmDateComponents{};
  return date->getComponents(*components);
}

CFStringRef VelmDateShow(__VelmDate* date) { return date != nullptr ? date->show() : nullptr; }

int VelmDateRetain(__VelmDate* date) { return date != nullptr ? date->AddRef() : 0; }

int VelmDateRelease(__VelmDate* date) { return date != nullptr ? date->Release() : 0; }
