#pragma once
// Typed values in CoreFoundation dictionaries, numbers and arrays.
//
// Numbers are stored with a fixed number type per function; geometry values as raw
// data objects holding the value's bytes in memory order (8, 12 or 16 bytes). Getters
// return borrowed objects; an absent key (or a value of another kind) reads as 0, false,
// null or a zero-filled record. Null dictionaries, keys and values are ignored.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmGeometryTypes.h"

VELM_EXTERN_C_BEGIN

VELM_EXPORT void VelmUtilsCFDictionarySetValueBool(CFMutableDictionaryRef dict, CFStringRef key, bool value);
VELM_EXPORT bool VelmUtilsCFDictionaryGetValueBool(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueInt(CFMutableDictionaryRef dict, CFStringRef key, int value);
VELM_EXPORT int VelmUtilsCFDictionaryGetValueInt(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueLongLong(CFMutableDictionaryRef dict, CFStringRef key,
                                                       long long value);
VELM_EXPORT long long VelmUtilsCFDictionaryGetValueLongLong(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueFloat(CFMutableDictionaryRef dict, CFStringRef key, float value);
VELM_EXPORT float VelmUtilsCFDictionaryGetValueFloat(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueDouble(CFMutableDictionaryRef dict, CFStringRef key, double value);
VELM_EXPORT double VelmUtilsCFDictionaryGetValueDouble(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValuePointer(CFMutableDictionaryRef dict, CFStringRef key,
                                                      const void* value);
VELM_EXPORT void* VelmUtilsCFDictionaryGetValuePointer(CFDictionaryRef dict, CFStringRef key);

VELM_EXPORT void VelmUtilsCFDictionarySetValueCFStringRef(CFMutableDictionaryRef dict, CFStringRef key,
                                                          CFStringRef value);
VELM_EXPORT CFStringRef VelmUtilsCFDictionaryGetValueCFStringRef(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueCFDataRef(CFMutableDictionaryRef dict, CFStringRef key,
                                                        CFDataRef value);
VELM_EXPORT void VelmUtilsCFDictionarySetCFDictionary(CFMutableDictionaryRef dict, CFStringRef key,
                                                      CFDictionaryRef value);
VELM_EXPORT CFDictionaryRef VelmUtilsCFDictionaryGetCFDictionary(CFDictionaryRef dict, CFStringRef key);

VELM_EXPORT void VelmUtilsCFDictionarySetValueVelmPoint(CFMutableDictionaryRef dict, CFStringRef key,
                                                        _VelmPoint value);
VELM_EXPORT _VelmPoint VelmUtilsCFDictionaryGetValueVelmPoint(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueVelmPointF(CFMutableDictionaryRef dict, CFStringRef key,
                                                         _VelmPointF value);
VELM_EXPORT _VelmPointF VelmUtilsCFDictionaryGetValueVelmPointF(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueVelmVec2(CFMutableDictionaryRef dict, CFStringRef key,
                                                       _VelmVec2 value);
VELM_EXPORT _VelmVec2 VelmUtilsCFDictionaryGetValueVelmVec2(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueVelmVec2F(CFMutableDictionaryRef dict, CFStringRef key,
                                                        _VelmVec2F value);
VELM_EXPORT _VelmVec2F VelmUtilsCFDictionaryGetValueVelmVec2F(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueVelmVec3(CFMutableDictionaryRef dict, CFStringRef key,
                                                       _VelmVec3 value);
VELM_EXPORT _VelmVec3 VelmUtilsCFDictionaryGetValueVelmVec3(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueVelmVec3F(CFMutableDictionaryRef dict, CFStringRef key,
                                                        _VelmVec3F value);
VELM_EXPORT _VelmVec3F VelmUtilsCFDictionaryGetValueVelmVec3F(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueVelmVec4(CFMutableDictionaryRef dict, CFStringRef key,
                                                       _VelmVec4 value);
VELM_EXPORT _VelmVec4 VelmUtilsCFDictionaryGetValueVelmVec4(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueVelmVec4F(CFMutableDictionaryRef dict, CFStringRef key,
                                                        _VelmVec4F value);
VELM_EXPORT _VelmVec4F VelmUtilsCFDictionaryGetValueVelmVec4F(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueVelmRect(CFMutableDictionaryRef dict, CFStringRef key,
                                                       _VelmRect value);
VELM_EXPORT _VelmRect VelmUtilsCFDictionaryGetValueVelmRect(CFDictionaryRef dict, CFStringRef key);
VELM_EXPORT void VelmUtilsCFDictionarySetValueVelmRectF(CFMutableDictionaryRef dict, CFStringRef key,
                                                        _VelmRectF value);
VELM_EXPORT _VelmRectF VelmUtilsCFDictionaryGetValueVelmRectF(CFDictionaryRef dict, CFStringRef key);

// Stores value under a signed 32-bit number made from intKey.
VELM_EXPORT void VelmUtilsCFDictionarySetKeyInt(CFMutableDictionaryRef dict, int intKey, CFTypeRef value);

// A new mutable dictionary retaining its keys and values.
VELM_EXPORT CFMutableDictionaryRef VelmUtilsCFDictionaryCreateMutable2(void);
// A new mutable array of the dictionary's keys; null for a null dictionary.
VELM_EXPORT CFMutableArrayRef VelmUtilsCFDictionaryGetKeysCopy(CFDictionaryRef dict);
// Equal counts and, for every key of a, an equal value in b. Two nulls are equal.
VELM_EXPORT bool VelmUtilsCFDictionaryEqual(CFDictionaryRef a, CFDictionaryRef b);

VELM_EXPORT CFNumberRef VelmUtilsCFNumberCreateSInt32(SInt32 value);
VELM_EXPORT void VelmUtilsCFArrayAppendValueUInt32(CFMutableArrayRef array, UInt32 value);
// Removes the first element equal to value; nothing when there is none.
VELM_EXPORT void VelmUtilsCFArrayRemoveValue(CFMutableArrayRef array, CFTypeRef value);

// 0 for null.
VELM_EXPORT SInt32 VelmUtilsGetIntValue(CFNumberRef number);
VELM_EXPORT double VelmUtilsGetDoubleValue(CFNumberRef number);
// A string's integer value, a number's 32-bit value, 0 for anything else.
VELM_EXPORT SInt32 VelmUtilsCFValueGetInt(CFTypeRef value);

// Callbacks that retain and release CBaseCore objects held in arrays and dictionary values.
VELM_EXPORT const CFArrayCallBacks* VelmUtilsGetArrayCallbacks(void);
VELM_EXPORT const CFDictionaryValueCallBacks* VelmUtilsGetDictionaryValueCallbacks(void);

VELM_EXTERN_C_END
