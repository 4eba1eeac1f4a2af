#pragma once
// Value types of the product functions: support types, port sources and the answer for a
// port source that does not exist.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmErrorStatus.h"

// Folders below the product support folder, the common content folder or the maker folder.
typedef SInt32 VelmProductSupportType;
enum : VelmProductSupportType {
  kVelmProductSupportProduct = 1,         // the product support folder itself
  kVelmProductSupportContent = 2,         // the common content folder itself
  kVelmProductSupportPresets = 3,
  kVelmProductSupportFilmGrains = 4,
  kVelmProductSupportBordersSmall = 5,
  kVelmProductSupportBordersLarge = 6,
  kVelmProductSupportTexturesSmall = 7,
  kVelmProductSupportTexturesLarge = 8,
  kVelmProductSupportBackgrounds = 9,
  kVelmProductSupportFactoryPresets = 10,
  kVelmProductSupportTonerPresets = 11,
  kVelmProductSupportTutorial = 12,
  kVelmProductSupportDuotonePresets = 13,
  kVelmProductSupportPhotoFilterPresets = 14,
  kVelmProductSupportFavorites = 15,
  kVelmProductSupportLensPresets = 16,
  kVelmProductSupportNone17 = 17,         // no folder
  kVelmProductSupportCommon = 18,         // the maker's "Common <version>"
  kVelmProductSupportNone19 = 19,         // no folder
  kVelmProductSupportColorTables = 20,
  kVelmProductSupportBrushes = 21,
  kVelmProductSupportWatermarks = 22,
  kVelmProductSupportSunFlaresSmall = 23,
  kVelmProductSupportSunFlaresLarge = 24,
  kVelmProductSupportSkiesSmall = 25,
  kVelmProductSupportSkiesLarge = 26
};

// Where a product's IPC port is looked up.
typedef SInt32 VelmProductIPCPortSrcType;
enum : VelmProductIPCPortSrcType {
  kVelmProductIPCPortSrcAuto = 1,        // DNS-SD when sandboxed, else the server-data file
  kVelmProductIPCPortSrcServerData = 2,  // "ServerData.plist"
  kVelmProductIPCPortSrcDNSSD = 3
};

// The answer for a port source outside 1 to 3.
constexpr VelmErrorStatus kVelmProductBadPortSource = static_cast<VelmErrorStatus>(0xFFFFFFFF);
