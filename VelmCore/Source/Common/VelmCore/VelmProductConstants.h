/*
 * Declares the numeric product ids as a scoped enum outside the C-linkage block and, inside that
 * block, the exported string constants of the product family. Ids reach code through
 * VelmProductGetID, which returns one, and VelmProductGetProductByID, which takes one as a UInt32.
 * Each string constant is an extern const pointer: a single object per process that every includer
 * shares, not a per-file copy. Plug-in identifier strings are the key that
 * VelmProductGetProductWithVCBPluginID looks up.
 */
#pragma once
// Product ids and the exported string constants of the product family: product names,
// versions, plug-in identifiers, preset extensions, module labels and content folder names.
// The constants are CoreFoundation strings that live for the whole process.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"

// Product ids. Scoped, because every product's id and its name constant share one name
// (VelmProductIDType::kVelmProductQuorvane is 2, kVelmProductQuorvane is "Velm Quorvane").
enum class VelmProductIDType : UInt32 {
  // The value VelmProductGetID returns for a null product handle.
  kVelmProductNone = 0,
  // The ids are not contiguous: 5, 6 and 8 have no enumerator. The numbers cross the C interface
  // as plain UInt32, so changing one changes which product VelmProductGetProductByID is asked for.
  kVelmProductTesselLumatrix = 1,
  kVelmProductQuorvane = 2,
  kVelmProductTesselSovenn = 3,
  kVelmProductTesselMirodane = 4,
  // Tessel Ambrel (7) and Ambrel (20) are separate ids, just as their name constants are separate
  // strings.
  kVelmProductTesselAmbrel = 7,
  kVelmProductKalvoren = 9,
  kVelmProductTesselHesprin = 10,
  // The free Tessel Sovenn has its own id, 11, apart from Tessel Sovenn's 3.
  kVelmProductTesselSovennFree = 11,
  kVelmProductYarvel = 12,
  kVelmProductBrastic = 13,
  kVelmProductZorrent = 14,
  kVelmProductIbrelle = 15,
  kVelmProductJastrone = 16,
  kVelmProductPravoni = 17,
  kVelmProductFennrick = 18,
  kVelmProductCirravel = 19,
  kVelmProductAmbrel = 20,
  kVelmProductAppManager = 21,
  // 22 is the largest id. A new product needs an unused number, since two enumerators with equal
  // values would name the same product.
  kVelmProductRuddemar = 22
};

// C linkage keeps the constant names unmangled, so C callers link to the same symbols as C++
// callers.
VELM_EXTERN_C_BEGIN

// Versions.
VELM_EXPORT extern const CFStringRef kVelmProductVersionNumber;
VELM_EXPORT extern const CFStringRef kVelmPreviousProductVersionNumber;

// Product names.
VELM_EXPORT extern const CFStringRef kVelmProductQuorvane;
// The declaration order here differs from the id order, so a name's position says nothing about
// its id.
VELM_EXPORT extern const CFStringRef kVelmProductTesselLumatrix;
VELM_EXPORT extern const CFStringRef kVelmProductTesselSovenn;
VELM_EXPORT extern const CFStringRef kVelmProductJastrone;
VELM_EXPORT extern const CFStringRef kVelmProductTesselMirodane;
VELM_EXPORT extern const CFStringRef kVelmProductPravoni;
VELM_EXPORT extern const CFStringRef kVelmProductFennrick;
VELM_EXPORT extern const CFStringRef kVelmProductTesselAmbrel;
VELM_EXPORT extern const CFStringRef kVelmProductAmbrel;
VELM_EXPORT extern const CFStringRef kVelmProductCirravel;
VELM_EXPORT extern const CFStringRef kVelmProductRuddemar;
VELM_EXPORT extern const CFStringRef kVelmProductBrastic;
VELM_EXPORT extern const CFStringRef kVelmProductKalvoren;
VELM_EXPORT extern const CFStringRef kVelmProductTesselHesprin;
VELM_EXPORT extern const CFStringRef kVelmProductTesselSovennFree;
VELM_EXPORT extern const CFStringRef kVelmProductYarvel;
VELM_EXPORT extern const CFStringRef kVelmProductZorrent;
VELM_EXPORT extern const CFStringRef kVelmProductIbrelle;
VELM_EXPORT extern const CFStringRef kVelmProductAppManager;
// From here to the end of the group, the names (Tessel Tovallo, Tessel Nistral, Derrivan, Tessel
// Ulvane, Obrinel) have no enumerator in VelmProductIDType.
VELM_EXPORT extern const CFStringRef kVelmProductTesselTovallo;
VELM_EXPORT extern const CFStringRef kVelmProductTesselNistral;
VELM_EXPORT extern const CFStringRef kVelmProductDerrivan;
VELM_EXPORT extern const CFStringRef kVelmProductTesselUlvane;
VELM_EXPORT extern const CFStringRef kVelmProductObrinel;

// Plug-in identifiers.
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDQuorvane;
// Some plug-in identifiers, such as Process, Export, Empty and KalvorenLight, have no matching
// product name constant.
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDProcess;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDBrastic;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDTesselSovenn;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDTesselTovallo;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDTesselMirodane;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDTesselNistral;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDTesselAmbrel;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDDerrivan;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDKalvoren;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDTesselHesprin;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDExport;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDEmpty;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDKalvorenLight;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDYarvel;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDObrinel;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDJastrone;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDFennrick;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDCirravel;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDAmbrel;
VELM_EXPORT extern const CFStringRef kVelmVCBPluginIDRuddemar;

// Preset extensions (without the leading dot).
VELM_EXPORT extern const CFStringRef kVelmPresetExtKalvoren;
// Because the extension has no leading dot, a file name is built by adding "." between the preset
// name and the extension.
VELM_EXPORT extern const CFStringRef kVelmPresetExtBrastic;
VELM_EXPORT extern const CFStringRef kVelmPresetExtTesselSovenn;
VELM_EXPORT extern const CFStringRef kVelmPresetExtTesselMirodane;
VELM_EXPORT extern const CFStringRef kVelmPresetExtTesselNistral;
VELM_EXPORT extern const CFStringRef kVelmPresetExtTesselAmbrel;
VELM_EXPORT extern const CFStringRef kVelmPresetExtDerrivan;
// Quillane and ColorFillLayer have extensions but no product name constant.
VELM_EXPORT extern const CFStringRef kVelmPresetExtQuillane;
VELM_EXPORT extern const CFStringRef kVelmPresetExtTesselHesprin;
VELM_EXPORT extern const CFStringRef kVelmPresetExtColorFillLayer;
VELM_EXPORT extern const CFStringRef kVelmPresetExtJastrone;
VELM_EXPORT extern const CFStringRef kVelmPresetExtFennrick;
VELM_EXPORT extern const CFStringRef kVelmPresetExtCirravel;
VELM_EXPORT extern const CFStringRef kVelmPresetExtAmbrel;
VELM_EXPORT extern const CFStringRef kVelmPresetExtRuddemar;

// Module button labels.
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameQuorvane;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameBrastic;
// Several labels drop the Tessel part of the matching product name, for example
// kVelmModuleButtonNameSovenn beside kVelmProductTesselSovenn.
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameSovenn;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameMirodane;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameTovallo;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameNistral;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameAmbrel;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameKalvoren;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameObrinel;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameJastrone;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameFennrick;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameCirravel;
VELM_EXPORT extern const CFStringRef kVelmModuleButtonNameRuddemar;

// Content and folder names.
VELM_EXPORT extern const CFStringRef kVelmProductBackgrounds;
VELM_EXPORT extern const CFStringRef kVelmProductBorders;
VELM_EXPORT extern const CFStringRef kVelmProductColorTables;
VELM_EXPORT extern const CFStringRef kVelmProductCustomBrushes;
VELM_EXPORT extern const CFStringRef kVelmProductWatermarks;
VELM_EXPORT extern const CFStringRef kVelmProductFilmGrains;
VELM_EXPORT extern const CFStringRef kVelmProductTextures;
VELM_EXPORT extern const CFStringRef kVelmProductSunFlare;
VELM_EXPORT extern const CFStringRef kVelmProductSky;
VELM_EXPORT extern const CFStringRef kVelmProductAIStyleAdvisor;
VELM_EXPORT extern const CFStringRef kVelmProductPresets;
// The DE and ES variants are separate constants; nothing declared here chooses between them.
VELM_EXPORT extern const CFStringRef kVelmProductPresetsDE;
VELM_EXPORT extern const CFStringRef kVelmProductFactoryPresets;
VELM_EXPORT extern const CFStringRef kVelmProductFactoryPresetsDE;
// Small and Large are separate names, matching the support types that split borders, textures, sun
// flares and skies into small and large folders.
VELM_EXPORT extern const CFStringRef kVelmProductSmall;
VELM_EXPORT extern const CFStringRef kVelmProductLarge;
VELM_EXPORT extern const CFStringRef kVelmProductContent;
VELM_EXPORT extern const CFStringRef kVelmProductGlobal;
VELM_EXPORT extern const CFStringRef kVelmProductUser;
VELM_EXPORT extern const CFStringRef kVelmProductTonerPresets;
VELM_EXPORT extern const CFStringRef kVelmProductTutorial;
VELM_EXPORT extern const CFStringRef kVelmProductDuotonePresets;
VELM_EXPORT extern const CFStringRef kVelmProductPhotoFilterPresets;
VELM_EXPORT extern const CFStringRef kVelmProductLensBlurPresets;
VELM_EXPORT extern const CFStringRef kVelmProductColorFillLayerPresets;
VELM_EXPORT extern const CFStringRef kVelmProductFavorites;
VELM_EXPORT extern const CFStringRef kVelmProductFavoritesDE;
VELM_EXPORT extern const CFStringRef kVelmProductFavoritesES;
VELM_EXPORT extern const CFStringRef kVelmProductLensPresets;
VELM_EXPORT extern const CFStringRef kVelmProductKestoExtras;
VELM_EXPORT extern const CFStringRef kVelmProductUserExtras;
VELM_EXPORT extern const CFStringRef kVelmProductCommon;
VELM_EXPORT extern const CFStringRef kVelmProductRawPresets;

// The application-group container identifier of a sandboxed process.
VELM_EXPORT extern const CFStringRef kVelmProductGroupContainer;

// Closes the C-linkage block that begins after the enum, so the enum itself stays C++ only.
VELM_EXTERN_C_END
