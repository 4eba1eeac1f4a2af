#pragma once
// Conversions of CoreFoundation strings to byte strings, and string searches.
//
// Byte strings handed out are allocated with malloc and freed by the caller with free:
// UTF-8 ends with one NUL, UTF-16 with two zero units.
#include <CoreFoundation/CoreFoundation.h>

#include <string>

#include "VelmCoreExport.h"

VELM_EXTERN_C_BEGIN

// UTF-8 text; characters UTF-8 cannot hold (lone surrogates) become "*". Null for null.
VELM_EXPORT char* VelmUtilsGetUTF8StringCopy(CFStringRef string);
// UTF-16 units followed by two zero units. Null for null.
VELM_EXPORT UniChar* VelmUtilsGetUniCharStringCopy(CFStringRef string);
// The number of units before the first zero unit; 0 for null.
VELM_EXPORT CFIndex VelmUtilsGetUniCharStringLength(const UniChar* units);

// Searches; null arguments find nothing.
VELM_EXPORT bool VelmUtilsCFStringEndsWith(CFStringRef string, CFStringRef suffix, bool caseSensitive);
VELM_EXPORT CFIndex VelmUtilsCFStringIndexOf(CFStringRef string, CFStringRef text, bool caseSensitive);
VELM_EXPORT CFIndex VelmUtilsCFStringLastIndexOf(CFStringRef string, CFStringRef text, bool caseSensitive);
VELM_EXPORT bool VelmUtilsCFStringContains(CFStringRef string, CFStringRef text, bool caseSensitive);
// Always without regard to case.
VELM_EXPORT bool VelmUtilsCFStringContainsString(CFStringRef string, CFStringRef text);

// Removes the last n units, or all of them when n is at least the length.
VELM_EXPORT void VelmUtilsCFStringChop(CFMutableStringRef string, CFIndex n);
// A new string in Unicode normalisation form C; null for null.
VELM_EXPORT CFStringRef VelmUtilsCreatePrecomposedStringWithCanonicalMapping(CFStringRef string);

VELM_EXTERN_C_END

// The whole UTF-8 text as a standard string; empty for null.
VELM_EXPORT std::string VelmUtilsCFStringToStdString(CFStringRef string);
