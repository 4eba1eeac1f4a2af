#pragma once
// One entry of the cloud catalogue, shared by reference between the catalogue model, the
// list rows, the install manager and the updatable-products list. The catalogue model
// fills the fields (under its own mutex); the atomic reference count governs the lifetime
// across the GUI thread, the install thread and the pool threads.
//
// year and isAppManager are set before the entry is published and never change. product
// and icon change after it under the model mutex (a merge replaces the record, an icon
// download sets the icon): other code reads them only through the model's productRecord
// and icon, which copy them under that mutex.
//
// Two entries are the same product when their names are equal without regard to case and
// their years are equal.
#include <QImage>
#include <QString>

#include "VelmCore/CBaseCore.h"
#include "VelmAppMgrAPI.h"

class AMProduct : public CBaseCore {
 public:
  // The catalogue code ("sku") of the application manager itself.
  static const QString kAppManagerSku;  // "QZTK-APPMGR1"

  AMProduct();
  // product as the service returned it; isAppManager follows its sku.
  explicit AMProduct(const VelmAppMgrAPI::t_Product& product);
  ~AMProduct() override;

  VelmAppMgrAPI::t_Product product;
  QImage icon;             // null until the catalogue model has loaded it
  int year = 0;            // the catalogue year of the entry
  bool isAppManager = false;
};
