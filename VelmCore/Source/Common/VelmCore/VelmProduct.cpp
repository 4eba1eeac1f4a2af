/*
 * Flat C entry points over the product registry. The lookup functions forward to the shared
 * BaseProductMgr. The per-product functions first check for a null handle and then call the
 * BaseProduct method of the same purpose. The file keeps no state of its own: every call fetches
 * the shared manager again, and ownership of each result is whatever the underlying method hands
 * back. A null handle makes a getter return null, 0 or kVelmProductNone, and makes a status
 * function return kVelmErrBadParameter through VELM_TRAIL.
 */
#include "VelmProduct.h"

#include <CoreFoundation/CFRef.h>

#include "Base/BaseProduct.h"
#include "Base/BaseProductMgr.h"

namespace {

// Fetches the shared instance on every call instead of caching it, so nothing in this file holds a
// registry pointer of its own.
BaseProductMgr* Registry() { return BaseProductMgr::GetSharedInstance(); }

}  // namespace

// Expands to a bare if-return. It can therefore only open a function that returns VelmErrorStatus,
// and it stops that function before the product is dereferenced.
#define VELM_NEED_PRODUCT(product) \
  if ((product) == nullptr) return VELM_TRAIL(kVelmErrBadParameter)

// ---- Lookup ----

__VelmProduct* VelmProductGetProduct(CFStringRef key, CFStringRef version) {
  // Hands back whatever the registry answers, null included, without checking it.
  return Registry()->GetProduct(key, version);
}

__VelmProduct* VelmProductGetProductByID(VelmProductIDType productID, CFStringRef version) {
  // The scoped enum has no implicit conversion, so it is cast to its underlying UInt32. The number
  // is unchanged: kVelmProductQuorvane (2) goes to the registry as 2.
  return Registry()->GetProductByID(static_cast<UInt32>(productID), version);
}

__VelmProduct* VelmProductGetProductWithVCBPluginID(CFStringRef pluginID) {
  // Unlike the two lookups above, this one takes no version and passes only the plug-in id.
  return Registry()->GetProductWithVCBPluginID(pluginID);
}

// This and the active variant differ only in which registry method builds the array; the registry
// decides which products count as active.
CFArrayRef VelmProductGetProductsCopy(void) { return Registry()->GetProductsCopy(); }

CFArrayRef VelmProductGetActiveProductsCopy(void) { return Registry()->GetActiveProductsCopy(); }

// ---- Names and values ----

VelmProductIDType VelmProductGetID(__VelmProduct* product) {
  // A null handle gives kVelmProductNone. Otherwise GetID's number is cast back into the scoped
  // enum, so a number with no enumerator, such as 5, still comes back as VelmProductIDType(5).
  return product ? static_cast<VelmProductIDType>(product->GetID()) : VelmProductIDType::kVelmProductNone;
}

// Each use defines one complete exported function: it returns `none` for a null handle, else the
// method's result. For example, VelmProductGetSkies(nullptr) yields 0. The definitions keep the C
// linkage of their earlier declarations in VelmProduct.h.
#define VELM_PRODUCT_GETTER(type, function, method, none) \
  type function(__VelmProduct* product) { return product ? product->method() : (none); }

VELM_PRODUCT_GETTER(CFStringRef, VelmProductGetName, GetName, nullptr)
VELM_PRODUCT_GETTER(CFStringRef, VelmProductGetDisplayName, GetDisplayName, nullptr)
VELM_PRODUCT_GETTER(CFStringRef, VelmProductGetPrefName, GetPrefName, nullptr)
VELM_PRODUCT_GETTER(CFStringRef, VelmProductGetPrefFolder, GetPrefFolder, nullptr)
VELM_PRODUCT_GETTER(CFStringRef, VelmProductGetVCBPluginID, GetVCBPluginID, nullptr)
VELM_PRODUCT_GETTER(CFStringRef, VelmProductGetPresetExt, GetPresetExt, nullptr)
VELM_PRODUCT_GETTER(CFStringRef, VelmProductGetVersion, GetVersion, nullptr)
VELM_PRODUCT_GETTER(SInt32, VelmProductGetVersionBCD, GetVersionBCD, 0)
VELM_PRODUCT_GETTER(CFStringRef, VelmProductGetHelperServiceName, GetHelperServiceName, nullptr)
VELM_PRODUCT_GETTER(CFStringRef, VelmProductGetHelperServiceDisplayName, GetHelperServiceDisplayName, nullptr)
VELM_PRODUCT_GETTER(SInt32, VelmProductGetBorders, GetBorders, 0)
VELM_PRODUCT_GETTER(SInt32, VelmProductGetTextures, GetTextures, 0)
VELM_PRODUCT_GETTER(SInt32, VelmProductGetColorTables, GetColorTables, 0)
VELM_PRODUCT_GETTER(SInt32, VelmProductGetCustomBrushes, GetCustomBrushes, 0)
VELM_PRODUCT_GETTER(SInt32, VelmProductGetSunFlares, GetSunFlares, 0)
VELM_PRODUCT_GETTER(SInt32, VelmProductGetSkies, GetSkies, 0)
VELM_PRODUCT_GETTER(SInt32, VelmProductGetWatermarks, GetWatermarks, 0)
VELM_PRODUCT_GETTER(SInt32, VelmProductGetFilmGrains, GetFilmGrains, 0)
VELM_PRODUCT_GETTER(SInt32, VelmProductGetBackgrounds, GetBackgrounds, 0)

#undef VELM_PRODUCT_GETTER

SInt32 VelmProductGetBordersTexturesFlat(__VelmProduct*) { return 0; }

// Needs no product. It reads the main bundle on each call and returns its identifier under
// CoreFoundation's Get rule, and it returns null when there is no main bundle.
CFStringRef VelmProductGetBundleID(void) {
  CFBundleRef bundle = CFBundleGetMainBundle();
  return bundle ? CFBundleGetIdentifier(bundle) : nullptr;
}

// ---- Folders and files ----

VelmErrorStatus VelmProductGetKestoUrlCopy(bool user, bool unused, CFURLRef* out) {
  // Static on BaseProduct, so no handle is needed; both flags are passed through unchanged.
  return BaseProduct::GetKestoUrlCopy(user, unused, out);
}

VelmErrorStatus VelmProductGetSupportURLCopy(__VelmProduct* product, bool user, VelmProductSupportType type,
                                             CFStringRef subPath, bool create, CFURLRef* out) {
  // Only the product is checked here; a null out, subPath or type outside the enum goes to the
  // method as given.
  VELM_NEED_PRODUCT(product);
  return product->GetSupportUrlCopy(user, type, subPath, create, out);
}

VelmErrorStatus VelmProductGetSupportFileUrlCopy(__VelmProduct* product, bool user, VelmProductSupportType type,
                                                 CFStringRef subPath, CFStringRef fileName, bool create,
                                                 CFURLRef* out) {
  VELM_NEED_PRODUCT(product);
  return product->GetSupportFileUrlCopy(user, type, subPath, fileName, create, out);
}

VelmErrorStatus VelmProductCreatePresetPath(__VelmProduct* product, CFStringRef category, CFStringRef presetName,
                                            bool factory, CFURLRef* out) {
  VELM_NEED_PRODUCT(product);
  return product->CreatePresetPath(category, presetName, factory, out);
}

VelmErrorStatus VelmProductGetLogFilePathCopy(__VelmProduct* product, CFURLRef* out) {
  VELM_NEED_PRODUCT(product);
  return product->GetLogFilePathCopy(out);
}

VelmErrorStatus VelmProductGetLaunchURL(__VelmProduct* product, CFURLRef* out) {
  VELM_NEED_PRODUCT(product);
  return product->GetLaunchURL(out);
}

// Clearing *out before any check means the caller sees null after every early return, a null
// product included.
VelmErrorStatus VelmProductGetBundleURLCopy(__VelmProduct* product, CFURLRef* out) {
  if (out != nullptr) *out = nullptr;
  VELM_NEED_PRODUCT(product);
  // Unlike VelmProductGetLaunchURL, this function rejects a null out itself instead of leaving it
  // to the product.
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  CFURLRef url = nullptr;
  // Reuses GetLaunchURL, so on success this yields the same URL that VelmProductGetLaunchURL would
  // give.
  VELM_TRY(product->GetLaunchURL(&url));
  *out = CFRef<CFURLRef>(url).release();
  return kVelmNoErr;
}

// ---- Launch and IPC ----

VelmErrorStatus VelmProductLaunch(__VelmProduct* product, CFArrayRef arguments, int flags, UInt32* pid) {
  VELM_NEED_PRODUCT(product);
  return product->Launch(arguments, flags, pid);
}

VelmErrorStatus VelmProductGetIPCPort(__VelmProduct* product, UInt32* pid, UInt16* port) {
  VELM_NEED_PRODUCT(product);
  // The one-source form always passes the server-data source, whatever the product's sandbox
  // state.
  return product->GetIPCPort(kVelmProductIPCPortSrcServerData, pid, port);
}

VelmErrorStatus VelmProductGetIPCPort2(__VelmProduct* product, VelmProductIPCPortSrcType source, UInt32* pid,
                                       UInt16* port) {
  VELM_NEED_PRODUCT(product);
  return product->GetIPCPort(source, pid, port);
}

// Reports only a port; unlike VelmProductGetIPCPort2 there is no pid out.
VelmErrorStatus VelmProductGetHelperIPCPort(__VelmProduct* product, VelmProductIPCPortSrcType source,
                                            UInt16* port) {
  VELM_NEED_PRODUCT(product);
  return product->GetHelperIPCPort(source, port);
}

VelmErrorStatus VelmProductWriteHelperServerData(__VelmProduct* product, UInt16 port) {
  VELM_NEED_PRODUCT(product);
  // Passes a null version, which is the only difference from VelmProductWriteHelperServerData2.
  return product->WriteHelperServerData(port, nullptr);
}

VelmErrorStatus VelmProductWriteHelperServerData2(__VelmProduct* product, UInt16 port, CFStringRef version) {
  VELM_NEED_PRODUCT(product);
  return product->WriteHelperServerData(port, version);
}

VelmErrorStatus VelmProductReadHelperServerData(__VelmProduct* product, UInt16* port, UInt32* pid) {
  VELM_NEED_PRODUCT(product);
  CFStringRef versionCopy = nullptr;
  // The version is always requested, because the method reads port, pid and version together.
  const VelmErrorStatus status = product->ReadHelperServerDataCopy(port, pid, &versionCopy);
  // Adopting takes over the copied string so it is released when this scope ends; the caller of
  // this variant never sees it.
  const auto version = CFRef<CFStringRef>::Adopt(versionCopy);  // not wanted here
  // The status is returned as is, so a failed read still reaches the caller, with port and pid as
  // the method left them.
  return status;
}

VelmErrorStatus VelmProductReadHelperServerDataCopy2(__VelmProduct* product, UInt16* port, UInt32* pid,
                                                     CFStringRef* version) {
  VELM_NEED_PRODUCT(product);
  // The caller's version pointer goes straight through, so any string written to it belongs to the
  // caller.
  return product->ReadHelperServerDataCopy(port, pid, version);
}

VelmErrorStatus VelmProductDeleteHelperServerData(__VelmProduct* product) {
  VELM_NEED_PRODUCT(product);
  return product->DeleteHelperServerData();
}
