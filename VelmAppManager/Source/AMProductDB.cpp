/*
 * Reads the core's product registry into a list of records under a mutex, can append one Vantor
 * edition entry, and judges installation from files on disk. The edition and the plain flagship
 * share a bundle and are told apart by the readme under the bundle's Documentation folder.
 */
#include "AMProductDB.h"

#include <CoreFoundation/CFRef.h>

#include <QMutexLocker>

#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmProduct.h"
#include "VelmQtStringUtils.h"

const QString AMProductDB::kFlagshipName = QStringLiteral("Velm Lumatrix");
const QString AMProductDB::kVantorFormat = QStringLiteral("Velm Lumatrix Vantor %1");
const QString AMProductDB::kVantorFilename = QStringLiteral("vantor readme.txt");
const QString AMProductDB::kDocumentationFolder = QStringLiteral("Documentation");

namespace {

// The first flagship version that has a Vantor edition.
constexpr int kFirstVantorVersion = 2024;

QString ProductDBText(CFStringRef text) { return VelmQtStringUtils::createQStringFromCFStringRef(text); }

}  // namespace

AMProductDB* AMProductDB::sharedInstance() {
  // Made on the first call under C++ static initialization and never deleted.
  static AMProductDB* const instance = new AMProductDB();
  return instance;
}

AMProductDB::AMProductDB() = default;
AMProductDB::~AMProductDB() = default;

int AMProductDB::loadFromVelmCore() {
  auto products = CFRef<CFArrayRef>::Adopt(VelmProductGetProductsCopy());
  // The lock is taken only after the registry copy, so the core call never runs under the mutex.
  // The list is cleared first, so a registry without products leaves it empty and returns no
  // error.
  QMutexLocker lock(&fMutex);
  fProducts.clear();
  if (!products) return kVelmNoErr;
  int result = kVelmNoErr;
  const CFIndex count = CFArrayGetCount(products.get());
  for (CFIndex i = 0; i < count; ++i) {
    auto* product = static_cast<__VelmProduct*>(const_cast<void*>(CFArrayGetValueAtIndex(products.get(), i)));
    t_Product record;

    CFURLRef bundle = nullptr;
    if (VelmProductGetBundleURLCopy(product, &bundle) == kVelmNoErr && bundle) {
      // Adopt takes over the reference the Copy call returned, so it is released at the end of the
      // block. The launch URL below is not adopted.
      auto held = CFRef<CFURLRef>::Adopt(bundle);
      record.bundlePath.setPath(held.get(), true, 0);
    }
    CFURLRef launch = nullptr;  // borrowed from the product
    if (VelmProductGetLaunchURL(product, &launch) == kVelmNoErr && launch) record.launchPath.setPath(launch, true, 0);

    record.displayName = ProductDBText(VelmProductGetDisplayName(product));
    record.versionBCD = VelmProductGetVersionBCD(product);
    bool ok = false;
    record.version = ProductDBText(VelmProductGetVersion(product)).toInt(&ok, 10);
    if (!ok) record.version = 0;
    record.pluginId = ProductDBText(VelmProductGetVCBPluginID(product));
    record.productId = static_cast<int>(VelmProductGetID(product));

    if (record.launchPath.exists()) {
      // A success after an earlier failure sets result back to kVelmNoErr.
      result = VELM_TRAIL(AMUtils::getExecutableBuildNumber(record.launchPath, record.build));
    }
    fProducts.push_back(record);
  }
  return result;
}

bool AMProductDB::isFlagship(const t_Product& product) {
  return product.displayName.startsWith(kFlagshipName, Qt::CaseInsensitive);
}

int AMProductDB::checkForVantor() {
  QMutexLocker lock(&fMutex);
  for (const t_Product& product : fProducts) {
    // Because an existing edition entry ends the call, repeated calls add nothing.
    if (product.isVantor) return kVelmNoErr;  // the edition entry is there already
  }
  for (const t_Product& product : fProducts) {
    // A flagship record of version 2023 is skipped. One of version 2025 gets an edition named
    // "Velm Lumatrix Vantor 2025". Only the first such record gets one.
    if (!isFlagship(product) || product.version < kFirstVantorVersion) continue;
    t_Product edition = product;
    edition.displayName = kVantorFormat.arg(product.version);
    edition.isVantor = true;
    fProducts.push_back(edition);
    break;
  }
  return kVelmNoErr;
}

std::vector<AMProductDB::t_Product> AMProductDB::getProducts() {
  QMutexLocker lock(&fMutex);
  return fProducts;
}

void AMProductDB::addProduct(const t_Product& product) {
  QMutexLocker lock(&fMutex);
  fProducts.push_back(product);
}

void AMProductDB::getVantorPath(const t_Product& product, VelmQtPath& out) {
  VelmQtPath path = product.bundlePath.pathOnly();
  path.append(kDocumentationFolder, true);
  path.append(kVantorFilename, false);
  out = path;
}

bool AMProductDB::isInstalled(const t_Product& product) {
  VelmQtPath bundle(product.bundlePath);
  const bool bundleExists = !bundle.isEmpty() && bundle.exists();
  if (!isFlagship(product)) return bundleExists;
  VelmQtPath readme;
  getVantorPath(product, readme);
  // An empty bundle path counts as no readme. For a flagship record whose bundle and readme both
  // exist, the plain entry gives false and the edition entry gives true.
  const bool readmeExists = !product.bundlePath.isEmpty() && readme.exists();
  return product.isVantor ? readmeExists : bundleExists && !readmeExists;
}
