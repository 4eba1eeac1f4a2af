#pragma once
// The process-wide registry of products: one record per row of the product table, filed
// by key and version and kept in table order for the life of the process. Created on first
// use (thread-safe); after that every lookup only reads.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "BaseProduct.h"
#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmErrorStatus.h"

class BaseProductMgr : public CBaseCore {
 public:
  // The registry, built on the first call.
  static BaseProductMgr* GetSharedInstance();

  // Builds the map and the list from the product table; 0.
  VelmErrorStatus Initialize();

  // "<key><version>"; a null version is the current one. Owned by the caller.
  static CFStringRef createProductMapKey(CFStringRef name, CFStringRef version);

  // Borrowed records, or null. A null version is the current one.
  BaseProduct* GetProduct(CFStringRef key, CFStringRef version) const;
  // The first record of the id whose version matches ignoring case.
  BaseProduct* GetProductByID(UInt32 productID, CFStringRef version) const;
  // The first record whose plug-in identifier equals pluginID exactly.
  BaseProduct* GetProductWithVCBPluginID(CFStringRef pluginID) const;
  // New arrays that retain their records: every product, or those whose all-users support
  // folder exists.
  CFMutableArrayRef GetProductsCopy() const;
  CFMutableArrayRef GetActiveProductsCopy() const;

  CFIndex GetCount() const { return CFArrayGetCount(fProductList.get()); }
  BaseProduct* GetProductAtIndex(CFIndex index) const;

 private:
  BaseProductMgr();

  CFRef<CFMutableDictionaryRef> fProductMap;
  CFRef<CFMutableArrayRef> fProductList;
};
