/*
 * Forwards each tile call to the CImageTile member of the same name after a VELM_MISSING check on
 * the handle, which logs a null tile and answers a zero, null or false default. Creation gives the
 * caller a tile holding one reference, which Retain and Release then move. Plane count, texture id
 * and coherence state are read and written as plain fields. The dirty flags are read as fields but
 * set through the tile's methods. The dump calls turn a path, or UTF-8 text, into a folder URL
 * before dumping.
 */
#include "VelmTile.h"

#include <CoreFoundation/CFRef.h>

#include "Image/ImageDump.h"
#include "VelmMissingArgument.h"

__VelmTile* VelmTileCreate(void) { return new CImageTile; }

__VelmTile* VelmTileCreateWithInfo(CFDictionaryRef info) { return new CImageTile(info); }

__VelmTile* VelmTileCreateWithParams(int x, int y, int width, int height, int planes, int depth, bool allocate) {
  // Adopted so that the tile is freed when Realloc fails and null is returned; otherwise its one
  // reference goes to the caller.
  auto tile = CoreRef<CImageTile>::Adopt(new CImageTile(x, y, width, height, planes, depth));
  if (allocate && tile->Realloc() != kVelmNoErr) return nullptr;
  return tile.release();
}

void VelmTileRetain(__VelmTile* tile) {
  if (!VELM_MISSING(tile)) tile->AddRef();
}

void VelmTileRelease(__VelmTile* tile) {
  if (!VELM_MISSING(tile)) tile->Release();
}

VelmErrorStatus VelmTileRealloc(__VelmTile* tile) {
  if (VELM_MISSING(tile)) return kVelmErrBadParameter;
  return tile->Realloc();
}

CFDictionaryRef VelmTileGetInfoCopy(__VelmTile* tile) {
  if (VELM_MISSING(tile)) return nullptr;
  // The tile's dictionary is owned here and freed on return; the caller gets an immutable copy, or
  // null when the tile gave none.
  CFRef<CFMutableDictionaryRef> info = CFRef<CFMutableDictionaryRef>::Adopt(tile->GetInfoCopy());
  return info ? CFDictionaryCreateCopy(nullptr, info.get()) : nullptr;
}

CFMutableDataRef VelmTileGetData(__VelmTile* tile) { return VELM_MISSING(tile) ? nullptr : tile->GetData(); }
void VelmTileSetData(__VelmTile* tile, CFMutableDataRef data) {
  if (!VELM_MISSING(tile)) tile->SetData(data);
}
uint8_t* VelmTileGetDataPtr(__VelmTile* tile) { return VELM_MISSING(tile) ? nullptr : tile->GetDataPtr(); }

// A null tile answers an empty rectangle at the origin.
_VelmRect VelmTileGetBounds(__VelmTile* tile) { return VELM_MISSING(tile) ? _VelmRect{0, 0, 0, 0} : tile->GetBounds(); }
void VelmTileSetBounds(__VelmTile* tile, int x, int y, int width, int height) {
  if (!VELM_MISSING(tile)) tile->SetBounds(x, y, width, height);
}
int VelmTileGetX(__VelmTile* tile) { return VELM_MISSING(tile) ? 0 : tile->GetX(); }
void VelmTileSetX(__VelmTile* tile, int x) {
  if (!VELM_MISSING(tile)) tile->SetX(x);
}
int VelmTileGetY(__VelmTile* tile) { return VELM_MISSING(tile) ? 0 : tile->GetY(); }
void VelmTileSetY(__VelmTile* tile, int y) {
  if (!VELM_MISSING(tile)) tile->SetY(y);
}
int VelmTileGetWidth(__VelmTile* tile) { return VELM_MISSING(tile) ? 0 : tile->GetWidth(); }
int VelmTileGetHeight(__VelmTile* tile) { return VELM_MISSING(tile) ? 0 : tile->GetHeight(); }
int VelmTileGetDepth(__VelmTile* tile) { return VELM_MISSING(tile) ? 0 : tile->GetDepth(); }
void VelmTileSetDepth(__VelmTile* tile, int depth) {
  if (!VELM_MISSING(tile)) tile->SetDepth(depth);
}
int VelmTileGetRowBytes(__VelmTile* tile) { return VELM_MISSING(tile) ? 0 : tile->GetRowBytes(); }
void VelmTileSetRowBytes(__VelmTile* tile, int rowBytes) {
  if (!VELM_MISSING(tile)) tile->SetRowBytes(rowBytes);
}
int VelmTileGetColBytes(__VelmTile* tile) { return VELM_MISSING(tile) ? 0 : tile->GetColBytes(); }
void VelmTileSetColBytes(__VelmTile* tile, int colBytes) {
  if (!VELM_MISSING(tile)) tile->SetColBytes(colBytes);
}
// Planes is a plain field; nothing here checks a new value against the pixel memory already
// allocated.
int VelmTileGetNumPlanes(__VelmTile* tile) { return VELM_MISSING(tile) ? 0 : tile->planes; }
void VelmTileSetNumPlanes(__VelmTile* tile, int planes) {
  if (!VELM_MISSING(tile)) tile->planes = planes;
}

void VelmTileAcquireUse(__VelmTile* tile) {
  if (!VELM_MISSING(tile)) tile->AcquireUse();
}
void VelmTileReleaseUse(__VelmTile* tile) {
  if (!VELM_MISSING(tile)) tile->ReleaseUse();
}
bool VelmTileInUse(__VelmTile* tile) { return !VELM_MISSING(tile) && tile->InUse(); }
bool VelmTileGetDirty(__VelmTile* tile) { return !VELM_MISSING(tile) && tile->dirty; }
// Unlike the getter, the setter goes through SetDirty rather than the field, so the coherence
// state changes with it.
void VelmTileSetDirty(__VelmTile* tile, bool dirty) {
  if (!VELM_MISSING(tile)) tile->SetDirty(dirty);
}
bool VelmTileIsTextureDirty(__VelmTile* tile) { return !VELM_MISSING(tile) && tile->textureDirty; }
void VelmTileSetTextureDirty(__VelmTile* tile, bool dirty) {
  if (!VELM_MISSING(tile)) tile->SetTextureDirty(dirty);
}
int VelmTileGetTextureID(__VelmTile* tile) { return VELM_MISSING(tile) ? 0 : tile->textureID; }
void VelmTileSetTextureID(__VelmTile* tile, int textureID) {
  if (!VELM_MISSING(tile)) tile->textureID = textureID;
}
uint32_t VelmTileGetCoherenceState(__VelmTile* tile) { return VELM_MISSING(tile) ? 0 : tile->coherenceState; }
void VelmTileSetCoherenceState(__VelmTile* tile, uint32_t state) {
  if (!VELM_MISSING(tile)) tile->coherenceState = state;
}

void VelmTileDump(__VelmTile* tile, CFStringRef prefix, CFURLRef folder) {
  if (!VELM_MISSING(tile)) tile->Dump(prefix, folder);
}

void VelmTileDumpPath(__VelmTile* tile, CFStringRef prefix, CFStringRef path) {
  if (VELM_MISSING(tile)) return;
  // The folder URL is owned here; when the path yields none, nothing is dumped.
  CFRef<CFURLRef> folder = CFRef<CFURLRef>::Adopt(ImageDumpCopyFolder(path));
  if (folder) tile->Dump(prefix, folder.get());
}

void VelmTileDumpPathUTF8(__VelmTile* tile, const char* prefix, const char* path) {
  // Nothing happens when the UTF-8 texts cannot be converted; a null tile is then checked by
  // VelmTileDumpPath.
  CFRef<CFStringRef> prefixString, pathString;
  if (ImageDumpStringsFromUTF8(prefix, path, prefixString, pathString))
    VelmTileDumpPath(tile, prefixString.get(), pathString.get());
}
