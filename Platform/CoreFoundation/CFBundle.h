#pragma once
// Bundles: a folder "Name.app/Contents/{Info.plist, MacOS/<executable>, Resources/,
// Frameworks/, PlugIns/}". A folder without "Contents" is a flat bundle: no info
// dictionary, resources in the folder itself. Bundles live as long as the process, so
// CFRetain and CFRelease do nothing to them.
#include "CFBase.h"
#include "CFURL.h"

CF_EXTERN_C_BEGIN

typedef struct __CFBundle* CFBundleRef;

CF_EXPORT const CFStringRef kCFBundleInfoDictionaryVersionKey;  // "CFBundleInfoDictionaryVersion"
CF_EXPORT const CFStringRef kCFBundleExecutableKey;             // "CFBundleExecutable"
CF_EXPORT const CFStringRef kCFBundleIdentifierKey;             // "CFBundleIdentifier"
CF_EXPORT const CFStringRef kCFBundleVersionKey;                // "CFBundleVersion"
CF_EXPORT const CFStringRef kCFBundleNameKey;                   // "CFBundleName"
CF_EXPORT const CFStringRef kCFBundleDevelopmentRegionKey;      // "CFBundleDevelopmentRegion"
CF_EXPORT const CFStringRef kCFBundleLocalizationsKey;          // "CFBundleLocalizations"

CF_EXPORT CFTypeID CFBundleGetTypeID(void);
// The bundle of the running program, found from /proc/self/exe: an executable in
// X.app/Contents/MacOS/ belongs to X.app; any other is a flat bundle of its own folder.
CF_EXPORT CFBundleRef CFBundleGetMainBundle(void);
// The bundle at a folder URL (the same object for the same folder); NULL when the URL
// names no folder.
CF_EXPORT CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
// Among the main bundle and the bundles created so far.
CF_EXPORT CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);

CF_EXPORT CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// The parsed Info.plist, or NULL for a bundle without one.
CF_EXPORT CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CF_EXPORT CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
// Always 0: versions are read from "CFBundleShortVersionString" and "CFBundleVersion".
CF_EXPORT UInt32 CFBundleGetVersionNumber(CFBundleRef bundle);

CF_EXPORT CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// NULL when the executable does not exist.
CF_EXPORT CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopySupportFilesDirectoryURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopySharedFrameworksURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle);
// The resource "name.type" (or name alone when type is NULL or empty) in the resources
// folder or its subDirName, then in the "<language>.lproj" folders of the preferred
// languages, the development region and "Base.lproj". NULL when it does not exist or a
// part is "..".
CF_EXPORT CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                           CFStringRef subDirName);

// Loading the executable (dlopen) and looking up its symbols (dlsym). The main bundle's
// executable is the running program.
CF_EXPORT Boolean CFBundleLoadExecutable(CFBundleRef bundle);
CF_EXPORT Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
CF_EXPORT void CFBundleUnloadExecutable(CFBundleRef bundle);
CF_EXPORT void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);
CF_EXPORT void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName);

CF_EXTERN_C_END
