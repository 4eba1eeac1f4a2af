#pragma once
// The process-wide table of bundle identifiers by product key, built in code on first use
// and read-only afterwards. Values are constant CFStrings (borrowed by readers).
#include <QHash>

#include "BundleIdentifierKey.h"

class BundleIdentifierMap : public QHash<BundleIdentifierKey, CFStringRef> {
 public:
  static BundleIdentifierMap& instance();

  BundleIdentifierMap();
  virtual ~BundleIdentifierMap();

  // Kept for callers; does nothing.
  void testMap() const;
};
