#pragma once
// Property-list data: XML without the document-type line, serialising in XML (100) or
// binary (200) form, and parsing either form.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"

VELM_EXTERN_C_BEGIN

// New XML data of the property list, the document-type declaration removed (the XML
// declaration is then followed by an empty line); null when it cannot be serialised.
VELM_EXPORT CFDataRef VelmUtilsCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef plist);
// New data of the property list in the given format; 1073 when it cannot be serialised.
VELM_EXPORT VelmErrorStatus VelmUtilsCreatePropertyListData(CFPropertyListRef plist, CFPropertyListFormat format,
                                                            CFDataRef* out);
// Parses one property list of either format from the bytes (not copied); 1074 when they
// do not parse. options are the parser's mutability options.
VELM_EXPORT VelmErrorStatus VelmUtilsCreatePropertyList(const void* bytes, CFIndex length, CFOptionFlags options,
                                                        CFPropertyListRef* out);
VELM_EXPORT VelmErrorStatus VelmUtilsCreatePropertyListFromData(CFDataRef data, CFOptionFlags options,
                                                                CFPropertyListRef* out);
// A new property list, or null with the problem's description in *outError (a new
// string, when outError is not null).
VELM_EXPORT CFPropertyListRef VelmUtilsCreatePropertyListFromXMLData(CFAllocatorRef allocator, CFDataRef data,
                                                                     CFOptionFlags options, CFStringRef* outError);
// The same, but only a dictionary is handed out; any other root gives null.
VELM_EXPORT CFDictionaryRef VelmUtilsCreateDictionaryFromXMLData(CFAllocatorRef allocator, CFDataRef data,
                                                                 CFOptionFlags options, CFStringRef* outError);

VELM_EXTERN_C_END
