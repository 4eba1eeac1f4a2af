#pragma once
// Flat interface of single tiles (CImageTile): for callers that build, fill, dump and mirror
// tiles themselves, into video memory for instance, with a texture name and a coherence
// state. Each function forwards to the tile operation of the same name. A null tile is
// logged with 1005 and answered with 1005 or the getter's default (0, null or false).
//
// Threads: no lock is taken; the tile's use lock (AcquireUse / ReleaseUse) is the caller's.
#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include "Image/CImageTile.h"
#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmGeometryTypes.h"

typedef CImageTile __VelmTile;

VELM_EXTERN_C_BEGIN

VELM_EXPORT __VelmTile* VelmTileCreate(void);
// The dictionary form ("tile_width", "tile_height", "tile_x", "tile_y", "depth", "rowbytes",
// "colbytes", "raw", "--content--").
VELM_EXPORT __VelmTile* VelmTileCreateWithInfo(CFDictionaryRef info);
// With allocate the pixel memory is made at once (zeroed CoreFoundation data); null when it
// cannot be had.
VELM_EXPORT __VelmTile* VelmTileCreateWithParams(int x, int y, int width, int height, int planes, int depth,
                                                 bool allocate);
VELM_EXPORT void VelmTileRetain(__VelmTile* tile);
VELM_EXPORT void VelmTileRelease(__VelmTile* tile);
VELM_EXPORT VelmErrorStatus VelmTileRealloc(__VelmTile* tile);
// An immutable copy of the dictionary form.
VELM_EXPORT CFDictionaryRef VelmTileGetInfoCopy(__VelmTile* tile);
VELM_EXPORT CFMutableDataRef VelmTileGetData(__VelmTile* tile);
VELM_EXPORT void VelmTileSetData(__VelmTile* tile, CFMutableDataRef data);
VELM_EXPORT uint8_t* VelmTileGetDataPtr(__VelmTile* tile);

VELM_EXPORT _VelmRect VelmTileGetBounds(__VelmTile* tile);
VELM_EXPORT void VelmTileSetBounds(__VelmTile* tile, int x, int y, int width, int height);
VELM_EXPORT int VelmTileGetX(__VelmTile* tile);
VELM_EXPORT void VelmTileSetX(__VelmTile* tile, int x);
VELM_EXPORT int VelmTileGetY(__VelmTile* tile);
VELM_EXPORT void VelmTileSetY(__VelmTile* tile, int y);
VELM_EXPORT int VelmTileGetWidth(__VelmTile* tile);
VELM_EXPORT int VelmTileGetHeight(__VelmTile* tile);
// Layout fields; the setters change only the field.
VELM_EXPORT int VelmTileGetDepth(__VelmTile* tile);
VELM_EXPORT void VelmTileSetDepth(__VelmTile* tile, int depth);
VELM_EXPORT int VelmTileGetRowBytes(__VelmTile* tile);
VELM_EXPORT void VelmTileSetRowBytes(__VelmTile* tile, int rowBytes);
VELM_EXPORT int VelmTileGetColBytes(__VelmTile* tile);
VELM_EXPORT void VelmTileSetColBytes(__VelmTile* tile, int colBytes);
VELM_EXPORT int VelmTileGetNumPlanes(__VelmTile* tile);
VELM_EXPORT void VelmTileSetNumPlanes(__VelmTile* tile, int planes);

VELM_EXPORT void VelmTileAcquireUse(__VelmTile* tile);
VELM_EXPORT void VelmTileReleaseUse(__VelmTile* tile);
VELM_EXPORT bool VelmTileInUse(__VelmTile* tile);
// Setting a flag to true also makes its copy the newest in the coherence state.
VELM_EXPORT bool VelmTileGetDirty(__VelmTile* tile);
VELM_EXPORT void VelmTileSetDirty(__VelmTile* tile, bool dirty);
VELM_EXPORT bool VelmTileIsTextureDirty(__VelmTile* tile);
VELM_EXPORT void VelmTileSetTextureDirty(__VelmTile* tile, bool dirty);
VELM_EXPORT int VelmTileGetTextureID(__VelmTile* tile);
VELM_EXPORT void VelmTileSetTextureID(__VelmTile* tile, int textureID);
VELM_EXPORT uint32_t VelmTileGetCoherenceState(__VelmTile* tile);
VELM_EXPORT void VelmTileSetCoherenceState(__VelmTile* tile, uint32_t state);

// Raw dump of the pixel memory (see VelmImageDump for the prefix and the default folder).
VELM_EXPORT void VelmTileDump(__VelmTile* tile, CFStringRef prefix, CFURLRef folder);
VELM_EXPORT void VelmTileDumpPath(__VelmTile* tile, CFStringRef prefix, CFStringRef path);
VELM_EXPORT void VelmTileDumpPathUTF8(__VelmTile* tile, const char* prefix, const char* path);

VELM_EXTERN_C_END
