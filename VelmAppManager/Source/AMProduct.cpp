#include "AMProduct.h"

const QString AMProduct::kAppManagerSku = QStringLiteral("QZTK-APPMGR1");

AMProduct::AMProduct() = default;

AMProduct::AMProduct(const VelmAppMgrAPI::t_Product& product)
    : product(product), isAppManager(product.sku == kAppManagerSku) {}

AMProduct::~AMProduct() = default;
