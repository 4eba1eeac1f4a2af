/*
 * Builds the product registry from the compiled-in product table and answers lookups over it.
 * Initialize walks the table rows and files a BaseProduct for each one in two places: the map,
 * keyed by key and version, and the list, kept in table order. GetProduct goes through the map.
 * The ID, plug-in and active lookups scan the list, so the first matching row in table order wins.
 * The shared instance runs Initialize once, and later calls only read.
 */
#include "BaseProductMgr.h"

#include "BaseProductDef.h"
#include "CBaseCoreFile.h"
#include "VelmCore/VelmProductConstants.h"

// The map compares its keys as CF types, so two equal key strings made by separate calls find the
// same entry. Values and list items use the CBaseCore callbacks.
BaseProductMgr::BaseProductMgr()
    : fProductMap(CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
          kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &CBaseCore::sDictionaryValueCallbacks))),
      fProductList(
          CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(kCFAllocatorDefault, 0, &CBaseCore::sArrayCallbacks))) {}

BaseProductMgr* BaseProductMgr::GetSharedInstance() {
  // Built once under the one-time initialisation of a local static; never torn down, so
  // product handles stay valid for the whole process.
  static BaseProductMgr* const shared = [] {
    auto* registry = new BaseProductMgr();
    registry->Initialize();
    return registry;
  }();
  return shared;
}

VelmErrorStatus BaseProductMgr::Initialize() {
  const _ProductDef* rows = GetProductDefs();
  // The loop ends at the all-zero row that GetProductDefs appends, because that row's key is null.
  for (const _ProductDef* row = rows; row != nullptr && row->key != nullptr; ++row) {
    auto product = CoreRef<BaseProduct>::Adopt(new BaseProduct());
    product->Load(*row);
    // Key and version are joined with no separator. For example, the row with key "Velm Sarvelle"
    // and version "10" is filed as "Velm Sarvelle10".
    auto key = CFRef<CFStringRef>::Adopt(createProductMapKey(row->key, row->version));
    // If a later row has the same key and version, it replaces the earlier one in the map, but the
    // list still holds both.
    CFDictionarySetValue(fProductMap.get(), key.get(), product.get());
    // The list keeps table order, which is the order used by GetProductAtIndex and every scanning
    // lookup.
    CFArrayAppendValue(fProductList.get(), product.get());
  }
  return kVelmNoErr;
}

CFStringRef BaseProductMgr::createProductMapKey(CFStringRef name, CFStringRef version) {
  return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@%@"), name,
                                  version ? version : kVelmProductVersionNumber);
}

BaseProduct* BaseProductMgr::GetProduct(CFStringRef key, CFStringRef version) const {
  if (key == nullptr) return nullptr;
  // The key is built the same way Initialize built it, so a null version finds the rows filed
  // under the current version.
  auto mapKey = CFRef<CFStringRef>::Adopt(createProductMapKey(key, version));
  if (!mapKey) return nullptr;
  return static_cast<BaseProduct*>(const_cast<void*>(CFDictionaryGetValue(fProductMap.get(), mapKey.get())));
}

BaseProduct* BaseProductMgr::GetProductAtIndex(CFIndex index) const {
  // Out-of-range indexes, including negative ones, give null instead of reaching
  // CFArrayGetValueAtIndex.
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<BaseProduct*>(const_cast<void*>(CFArrayGetValueAtIndex(fProductList.get(), index)));
}

BaseProduct* BaseProductMgr::GetProductByID(UInt32 productID, CFStringRef version) const {
  // The version is compared ignoring case. A record whose own version is null never matches, even
  // when the wanted version is the current one.
  const CFStringRef wanted = version ? version : kVelmProductVersionNumber;
  for (CFIndex i = 0, n = GetCount(); i < n; ++i) {
    BaseProduct* product = GetProductAtIndex(i);
    CFStringRef own = product->GetVersion();
    if (product->GetID() == productID && own != nullptr &&
        CFStringCompare(own, wanted, kCFCompareCaseInsensitive) == kCFCompareEqualTo) {
      return product;
    }
  }
  return nullptr;
}

BaseProduct* BaseProductMgr::GetProductWithVCBPluginID(CFStringRef pluginID) const {
  if (pluginID == nullptr) return nullptr;
  for (CFIndex i = 0, n = GetCount(); i < n; ++i) {
    BaseProduct* product = GetProductAtIndex(i);
    CFStringRef own = product->GetVCBPluginID();
    // The comparison is exact and case-sensitive. Several table rows share one plug-in identifier,
    // so the earliest row in table order is returned.
    if (own != nullptr && CFStringCompare(own, pluginID, 0) == kCFCompareEqualTo) return product;
  }
  return nullptr;
}

CFMutableArrayRef BaseProductMgr::GetProductsCopy() const {
  // The caller owns the returned array. It lists the same records as the registry, in table order.
  CFMutableArrayRef all = CFArrayCreateMutable(kCFAllocatorDefault, 0, &CBaseCore::sArrayCallbacks);
  if (all == nullptr) return nullptr;
  for (CFIndex i = 0, n = GetCount(); i < n; ++i) CFArrayAppendValue(all, GetProductAtIndex(i));
  return all;
}

CFMutableArrayRef BaseProductMgr::GetActiveProductsCopy() const {
  CFMutableArrayRef active = CFArrayCreateMutable(kCFAllocatorDefault, 0, &CBaseCore::sArrayCallbacks);
  if (active == nullptr) return nullptr;
  for (CFIndex i = 0, n = GetCount(); i < n; ++i) {
    BaseProduct* product = GetProductAtIndex(i);
    CFURLRef folder = nullptr;
    // A product counts as active only when the support-folder call succeeds, gives a URL and
    // PathExists finds that path. PathExists also applies its rule for removable volumes.
    if (product->GetSupportURLInternal(false, false, &folder) == kVelmNoErr && folder != nullptr &&
        CBaseCoreFile::PathExists(folder)) {
      CFArrayAppendValue(active, product);
    }
  }
  return active;
}
