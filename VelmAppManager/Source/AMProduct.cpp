/*
 * Implements the catalogue entry: the record and the icon sit behind one mutex and are handed out
 * only as copies. An icon is fitted by the icon cache before the lock is taken, so scaling never
 * runs under it.
 */
#include "AMProduct.h"

#include <QMutexLocker>

#include "AMIconCache.h"

const QString AMProduct::kAppManagerSku = QStringLiteral("QZTK-APPMGR1");

AMProduct::AMProduct() = default;

AMProduct::AMProduct(const VelmAppMgrAPI::t_Product& product)
    : isAppManager(product.sku == kAppManagerSku), fProduct(product) {}

AMProduct::~AMProduct() = default;

VelmAppMgrAPI::t_Product AMProduct::productRecord() const {
  QMutexLocker lock(&fMutex);
  return fProduct;
}

void AMProduct::setProductRecord(const VelmAppMgrAPI::t_Product& product) {
  QMutexLocker lock(&fMutex);
  fProduct = product;
}

QString AMProduct::identity(const QString& name, int year) {
  return name.toCaseFolded() + QLatin1Char('\n') + QString::number(year);
}

QString AMProduct::identity() const { return identity(productRecord().name, year); }

bool AMProduct::sameProduct(const AMProduct* other) const {
  if (!other) return false;
  if (other == this) return true;
  // The year is compared first as a cheap test, and identity settles the name, so "Foo" and "FOO"
  // of one year both give "foo\n" and the year.
  return other->year == year && other->identity() == identity();
}

QImage AMProduct::icon() const {
  QMutexLocker lock(&fMutex);
  return fIcon;
}

void AMProduct::setIcon(const QImage& icon) {
  const QImage kept = AMIconCache::fitted(icon);
  QMutexLocker lock(&fMutex);
  fIcon = kept;
}

bool AMProduct::setIconFor(const QString& url, const QImage& icon) {
  const QImage kept = AMIconCache::fitted(icon);
  QMutexLocker lock(&fMutex);
  // The URL is checked under the same lock as the store, so a setProductRecord cannot come between
  // the check and the write.
  if (fProduct.iconUrl != url) return false;
  fIcon = kept;
  return true;
}
