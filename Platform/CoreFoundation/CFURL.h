#pragma once
// URLs of any scheme; file URLs made from POSIX paths.
#include "CFArray.h"
#include "CFBase.h"
#include "CFData.h"
#include "CFError.h"
#include "CFString.h"

CF_EXTERN_C_BEGIN

typedef const struct __CFURL* CFURLRef;

typedef enum : CFIndex {
  kCFURLPOSIXPathStyle = 0,
  kCFURLHFSPathStyle = 1,
  kCFURLWindowsPathStyle = 2
} CFURLPathStyle;

CF_EXPORT CFTypeID CFURLGetTypeID(void);
// NULL when the string is not a valid URL (characters that must be escaped, bad escapes).
CF_EXPORT CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);
CF_EXPORT CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* URLBytes, CFIndex length,
                                        CFStringEncoding encoding, CFURLRef baseURL);
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                                 CFURLPathStyle pathStyle, Boolean isDirectory);
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPathRelativeToBase(CFAllocatorRef allocator, CFStringRef filePath,
                                                               CFURLPathStyle pathStyle, Boolean isDirectory,
                                                               CFURLRef baseURL);
CF_EXPORT CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer,
                                                           CFIndex bufLen, Boolean isDirectory);
// Writes the NUL-terminated path; FALSE when it does not fit in maxBufLen bytes.
CF_EXPORT Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                                   CFIndex maxBufLen);
CF_EXPORT CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL);
CF_EXPORT CFStringRef CFURLGetString(CFURLRef anURL);
CF_EXPORT CFURLRef CFURLGetBaseURL(CFURLRef anURL);
CF_EXPORT Boolean CFURLCanBeDecomposed(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyScheme(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyNetLocation(CFURLRef anURL);
// The path as it stands in the URL (escapes kept).
CF_EXPORT CFStringRef CFURLCopyPath(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyStrictPath(CFURLRef anURL, Boolean* isAbsolute);
// The decoded path; a directory's trailing "/" is dropped except for "/".
CF_EXPORT CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
CF_EXPORT Boolean CFURLHasDirectoryPath(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyHostName(CFURLRef anURL);
// -1 when the URL names no port.
CF_EXPORT SInt32 CFURLGetPortNumber(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyUserName(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyPassword(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyQueryString(CFURLRef anURL, CFStringRef charactersToLeaveEscaped);
CF_EXPORT CFStringRef CFURLCopyFragment(CFURLRef anURL, CFStringRef charactersToLeaveEscaped);
CF_EXPORT CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
CF_EXPORT CFStringRef CFURLCopyPathExtension(CFURLRef url);
CF_EXPORT CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url,
                                                         CFStringRef pathComponent, Boolean isDirectory);
CF_EXPORT CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url);
CF_EXPORT CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef allocator, CFURLRef url,
                                                         CFStringRef extension);
CF_EXPORT CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef allocator, CFURLRef url);
// Escapes what a URL may not hold, plus legalURLCharactersToBeEscaped, except
// charactersToLeaveUnescaped; hex digits upper case.
CF_EXPORT CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                              CFStringRef charactersToLeaveUnescaped,
                                                              CFStringRef legalURLCharactersToBeEscaped,
                                                              CFStringEncoding encoding);
// Decodes every escape except those of charactersToLeaveEscaped (NULL: decode none,
// "": decode all). An invalid escape gives NULL.
CF_EXPORT CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                                 CFStringRef charactersToLeaveEscaped);
CF_EXPORT CFStringRef CFURLCreateStringByReplacingPercentEscapesUsingEncoding(CFAllocatorRef allocator,
                                                                              CFStringRef origString,
                                                                              CFStringRef charsToLeaveEscaped,
                                                                              CFStringEncoding encoding);

// Bookmarks of file URLs. No process here runs in an application sandbox: a bookmark
// records the item's absolute file URL, and security-scoped access is always granted.
typedef CFOptionFlags CFURLBookmarkCreationOptions;
enum : CFOptionFlags {
  kCFURLBookmarkCreationMinimalBookmarkMask = (1UL << 9),
  kCFURLBookmarkCreationSuitableForBookmarkFile = (1UL << 10),
  kCFURLBookmarkCreationWithSecurityScope = (1UL << 11),
  kCFURLBookmarkCreationSecurityScopeAllowOnlyReadAccess = (1UL << 12)
};
typedef CFOptionFlags CFURLBookmarkResolutionOptions;
enum : CFOptionFlags {
  kCFURLBookmarkResolutionWithoutUIMask = (1UL << 8),
  kCFURLBookmarkResolutionWithoutMountingMask = (1UL << 9),
  kCFURLBookmarkResolutionWithSecurityScope = (1UL << 10)
};

// NULL with a POSIX-domain error (ENOENT, EINVAL) for a URL that is not a file URL or
// names nothing. Resource properties and relative URLs are not supported and ignored.
CF_EXPORT CFDataRef CFURLCreateBookmarkData(CFAllocatorRef allocator, CFURLRef url,
                                            CFURLBookmarkCreationOptions options,
                                            CFArrayRef resourcePropertiesToInclude, CFURLRef relativeToURL,
                                            CFErrorRef* error);
// NULL with a POSIX-domain error for data that is no bookmark (EINVAL) or whose item is
// gone (ENOENT). isStale, when given, is set to FALSE.
CF_EXPORT CFURLRef CFURLCreateByResolvingBookmarkData(CFAllocatorRef allocator, CFDataRef bookmark,
                                                      CFURLBookmarkResolutionOptions options,
                                                      CFURLRef relativeToURL,
                                                      CFArrayRef resourcePropertiesToInclude, Boolean* isStale,
                                                      CFErrorRef* error);
// TRUE for a file URL; stopping does nothing.
CF_EXPORT Boolean CFURLStartAccessingSecurityScopedResource(CFURLRef url);
CF_EXPORT void CFURLStopAccessingSecurityScopedResource(CFURLRef url);

CF_EXTERN_C_END
