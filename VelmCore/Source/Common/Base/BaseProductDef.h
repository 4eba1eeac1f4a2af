#pragma once
// The compiled-in table of the maker's products: one row per product and version.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmProductConstants.h"

// One row. Flags hold 0 or 1. String fields point to constants of the product family or to
// constant literals; the table owns nothing.
struct _ProductDef {
  UInt32 productID;                // a VelmProductIDType value
  CFStringRef key;                 // the registry files the row under key and version
  SInt32 largeAndSmallSubFolders;  // a category folder between content and size folders
  SInt32 storedFlag1;
  SInt32 borders;
  SInt32 textures;
  SInt32 colorTables;
  SInt32 customBrushes;
  SInt32 backgrounds;
  SInt32 storedFlag2;
  SInt32 filmGrains;
  SInt32 sunFlares;
  SInt32 skies;
  SInt32 watermarks;
  CFStringRef name;
  CFStringRef vcbPluginID;         // or null
  CFStringRef version;             // null: the current version, kVelmProductVersionNumber
  CFStringRef presetExtension;     // without the leading dot, or null
  CFStringRef moduleLabel;         // or null
  bool appendVersion;              // the display name, data folder and executable carry the version
};

// The first of the rows; the row after the last product row has a null key. Filled on
// the first call (thread-safe), read-only afterwards.
VELM_EXPORT const _ProductDef* GetProductDefs();
