#pragma once
// Property lists: strings, numbers, booleans, data, dates, arrays and dictionaries with
// string keys, written and read as XML or binary ("bplist00").
#include "CFBase.h"
#include "CFError.h"

CF_EXTERN_C_BEGIN

typedef enum : CFIndex {
  kCFPropertyListOpenStepFormat = 1,
  kCFPropertyListXMLFormat_v1_0 = 100,
  kCFPropertyListBinaryFormat_v1_0 = 200
} CFPropertyListFormat;

typedef CFOptionFlags CFPropertyListMutabilityOptions;
enum : CFPropertyListMutabilityOptions {
  kCFPropertyListImmutable = 0,
  kCFPropertyListMutableContainers = 1,
  kCFPropertyListMutableContainersAndLeaves = 2
};

// Error codes, in kCFErrorDomainCocoa.
enum : CFIndex {
  kCFPropertyListReadCorruptError = 3840,
  kCFPropertyListReadUnknownVersionError = 3841,
  kCFPropertyListReadStreamError = 3842,
  kCFPropertyListWriteStreamError = 3851
};

// Parses XML or binary data (the format is detected and reported through format when it
// is not NULL). Malformed data gives NULL and, when error is not NULL, a new error whose
// description says what is wrong. Containers nest at most 512 levels, and binary data
// whose shared objects would expand it beyond what CFPropertyListCreateData writes is
// refused.
CF_EXPORT CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data,
                                                         CFOptionFlags options, CFPropertyListFormat* format,
                                                         CFErrorRef* error);
// Serialises in XML or binary form; NULL (and an error) when plist is not valid for the
// format, or when objects it shares would expand it far beyond what it holds (every
// reference is written out in full; the binary form also shares equal values, and is not
// written when reading it back would expand so). XML dictionaries are written with their
// keys sorted.
CF_EXPORT CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                             CFPropertyListFormat format, CFOptionFlags options,
                                             CFErrorRef* error);
// A copy of every container (and, by option, leaf) down the tree; NULL when plist is not
// valid or would not be written (see CFPropertyListCreateData).
CF_EXPORT CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                                         CFOptionFlags mutabilityOption);
// True when plist holds only property-list types, dictionary keys are strings, nothing
// refers to itself and nesting stays within 512 levels.
CF_EXPORT Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format);

// Legacy calls: XML data of plist (NULL when invalid), and parsing of XML or binary data
// with the problem, if any, handed out as a new string in *errorString.
CF_EXPORT CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList);
CF_EXPORT CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                            CFOptionFlags mutabilityOption,
                                                            CFStringRef* errorString);

CF_EXTERN_C_END
