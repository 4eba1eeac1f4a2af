#pragma once
// One entry of the cloud catalogue, shared by reference between the catalogue model, the
// list rows, the install manager and the updatable-products list. The atomic reference
// count governs the lifetime across the GUI thread, the install thread and the pool threads.
//
// Threads: year and isAppManager are set before the entry is published and never change.
// The catalogue record and the icon change after it (a merge replaces the record, an icon
// download sets the icon), so they are private to the entry's own mutex: they are read only
// as copies made under it (productRecord, icon) and written only through setProductRecord,
// setIcon and setIconFor. The mutex is held for the copy alone and nothing is called under it, so it
// nests inside any other lock (the catalogue model takes it under its own).
//
// Two entries are the same product when their names are equal without regard to case and
// their years are equal (identity): a new catalogue's entry of a product is that product, so
// whatever is kept per product (install records, rows, cache entries) is kept by identity,
// never by the entry's address.
#include <QImage>
#include <QMutex>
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

  // A copy of the catalogue record.
  VelmAppMgrAPI::t_Product productRecord() const;
  void setProductRecord(const VelmAppMgrAPI::t_Product& product);
  // A copy of the icon: null until the catalogue model has loaded it. An icon is kept at
  // most AMIconCache::kIconSide pixels either way (a larger one scaled down, its aspect kept).
  QImage icon() const;
  void setIcon(const QImage& icon);
  // Sets the icon only while the record still names url, so that an icon read or fetched
  // for an older record never replaces a newer one's; true when set.
  bool setIconFor(const QString& url, const QImage& icon);

  // The product's identity as one text: the case-folded name and the year. Equal for two
  // entries of one product, whatever the letter case of their names.
  QString identity() const;
  static QString identity(const QString& name, int year);
  // Whether other is an entry of the same product (false for null).
  bool sameProduct(const AMProduct* other) const;

  int year = 0;            // the catalogue year of the entry
  bool isAppManager = false;

 private:
  mutable QMutex fMutex;
  VelmAppMgrAPI::t_Product fProduct;  // under fMutex
  QImage fIcon;                       // under fMutex
};
