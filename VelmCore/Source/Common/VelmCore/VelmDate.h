#pragma once
// Flat interface of dates: reference-counted handles over CBaseDate.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmDateComponents.h"

class CBaseDate;
typedef CBaseDate __VelmDate;

VELM_EXTERN_C_BEGIN

// A new date with count 1 in *out. Null arguments: 1005 (logged). Components out of
// range: 1029, not logged, *out null.
VELM_EXPORT int VelmDateCreate(const VelmDateComponents* components, __VelmDate** out);
// A new date with the UTC components of a Unix time. Null out: 1005; a time without a
// valid calendar date: 1003; both logged, *out null.
VELM_EXPORT int VelmDateCreateWithUnixTime(long seconds, __VelmDate** out);
// Zeroes and fills components. Null arguments: 1005 (logged).
VELM_EXPORT int VelmDateGetComponents(__VelmDate* date, VelmDateComponents* components);
// A new string "year:month:day hour:minute:second", or null for a null date.
VELM_EXPORT CFStringRef VelmDateShow(__VelmDate* date);
// Null dates are ignored (0).
VELM_EXPORT int VelmDateRetain(__VelmDate* date);
VELM_EXPORT int VelmDateRelease(__VelmDate* date);

VELM_EXTERN_C_END
