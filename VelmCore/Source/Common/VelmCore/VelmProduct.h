#pragma once
// The product functions: the flat interface to the product registry.
//
// A product handle is borrowed from the registry and valid for the life of the process;
// callers never retain or release it. Functions whose names end in Copy (and
// VelmProductCreatePresetPath) hand out one reference; other strings and URLs are borrowed
// from the product. A null version means the current one, kVelmProductVersionNumber. A null
// product handle gives null, 0 or status 1005.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmProductConstants.h"
#include "VelmProductTypes.h"

class BaseProduct;
typedef BaseProduct __VelmProduct;

VELM_EXTERN_C_BEGIN

// Lookup.
VELM_EXPORT __VelmProduct* VelmProductGetProduct(CFStringRef key, CFStringRef version);
VELM_EXPORT __VelmProduct* VelmProductGetProductByID(VelmProductIDType productID, CFStringRef version);
VELM_EXPORT __VelmProduct* VelmProductGetProductWithVCBPluginID(CFStringRef pluginID);
VELM_EXPORT CFArrayRef VelmProductGetProductsCopy(void);
VELM_EXPORT CFArrayRef VelmProductGetActiveProductsCopy(void);

// Names and values.
VELM_EXPORT VelmProductIDType VelmProductGetID(__VelmProduct* product);
VELM_EXPORT CFStringRef VelmProductGetName(__VelmProduct* product);
VELM_EXPORT CFStringRef VelmProductGetDisplayName(__VelmProduct* product);
VELM_EXPORT CFStringRef VelmProductGetPrefName(__VelmProduct* product);
VELM_EXPORT CFStringRef VelmProductGetPrefFolder(__VelmProduct* product);
VELM_EXPORT CFStringRef VelmProductGetVCBPluginID(__VelmProduct* product);
VELM_EXPORT CFStringRef VelmProductGetPresetExt(__VelmProduct* product);
VELM_EXPORT CFStringRef VelmProductGetVersion(__VelmProduct* product);
VELM_EXPORT SInt32 VelmProductGetVersionBCD(__VelmProduct* product);
VELM_EXPORT CFStringRef VelmProductGetHelperServiceName(__VelmProduct* product);
VELM_EXPORT CFStringRef VelmProductGetHelperServiceDisplayName(__VelmProduct* product);
VELM_EXPORT SInt32 VelmProductGetBorders(__VelmProduct* product);
VELM_EXPORT SInt32 VelmProductGetTextures(__VelmProduct* product);
VELM_EXPORT SInt32 VelmProductGetColorTables(__VelmProduct* product);
VELM_EXPORT SInt32 VelmProductGetCustomBrushes(__VelmProduct* product);
VELM_EXPORT SInt32 VelmProductGetSunFlares(__VelmProduct* product);
VELM_EXPORT SInt32 VelmProductGetSkies(__VelmProduct* product);
VELM_EXPORT SInt32 VelmProductGetWatermarks(__VelmProduct* product);
VELM_EXPORT SInt32 VelmProductGetFilmGrains(__VelmProduct* product);
VELM_EXPORT SInt32 VelmProductGetBackgrounds(__VelmProduct* product);
// Always 0.
VELM_EXPORT SInt32 VelmProductGetBordersTexturesFlat(__VelmProduct* product);
// The bundle identifier of the running process's main bundle, or null.
VELM_EXPORT CFStringRef VelmProductGetBundleID(void);

// Folders and files.
VELM_EXPORT VelmErrorStatus VelmProductGetKestoUrlCopy(bool user, bool unused, CFURLRef* out);
VELM_EXPORT VelmErrorStatus VelmProductGetSupportURLCopy(__VelmProduct* product, bool user,
                                                         VelmProductSupportType type, CFStringRef subPath,
                                                         bool create, CFURLRef* out);
VELM_EXPORT VelmErrorStatus VelmProductGetSupportFileUrlCopy(__VelmProduct* product, bool user,
                                                             VelmProductSupportType type, CFStringRef subPath,
                                                             CFStringRef fileName, bool create, CFURLRef* out);
VELM_EXPORT VelmErrorStatus VelmProductCreatePresetPath(__VelmProduct* product, CFStringRef category,
                                                        CFStringRef presetName, bool factory, CFURLRef* out);
VELM_EXPORT VelmErrorStatus VelmProductGetLogFilePathCopy(__VelmProduct* product, CFURLRef* out);
VELM_EXPORT VelmErrorStatus VelmProductGetLaunchURL(__VelmProduct* product, CFURLRef* out);
VELM_EXPORT VelmErrorStatus VelmProductGetBundleURLCopy(__VelmProduct* product, CFURLRef* out);

// Launch and IPC. Process ids are what the files record: check one before acting on it.
VELM_EXPORT VelmErrorStatus VelmProductLaunch(__VelmProduct* product, CFArrayRef arguments, int flags, UInt32* pid);
// Always the server-data file "ServerData.plist".
VELM_EXPORT VelmErrorStatus VelmProductGetIPCPort(__VelmProduct* product, UInt32* pid, UInt16* port);
VELM_EXPORT VelmErrorStatus VelmProductGetIPCPort2(__VelmProduct* product, VelmProductIPCPortSrcType source,
                                                   UInt32* pid, UInt16* port);
VELM_EXPORT VelmErrorStatus VelmProductGetHelperIPCPort(__VelmProduct* product, VelmProductIPCPortSrcType source,
                                                        UInt16* port);
VELM_EXPORT VelmErrorStatus VelmProductWriteHelperServerData(__VelmProduct* product, UInt16 port);
VELM_EXPORT VelmErrorStatus VelmProductWriteHelperServerData2(__VelmProduct* product, UInt16 port,
                                                              CFStringRef version);
VELM_EXPORT VelmErrorStatus VelmProductReadHelperServerData(__VelmProduct* product, UInt16* port, UInt32* pid);
VELM_EXPORT VelmErrorStatus VelmProductReadHelperServerDataCopy2(__VelmProduct* product, UInt16* port, UInt32* pid,
                                                                 CFStringRef* version);
VELM_EXPORT VelmErrorStatus VelmProductDeleteHelperServerData(__VelmProduct* product);

VELM_EXTERN_C_END
