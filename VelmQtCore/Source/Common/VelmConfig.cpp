/*
 * Holds the process's configuration model and the path of the user's file. initialize has to run
 * first: it registers the bundle factory, loads the defaults from the resource and merges the
 * user's file only when its loaded version equals the defaults'. The typed getters and setters
 * find a bundle by name and pass the key on to it. save archives the whole model as indented JSON,
 * replaces the user file and only then runs the change callbacks.
 */
#include "VelmConfig.h"

#include <CoreFoundation/CFRef.h>

#include <QFileDevice>
#include <QJsonDocument>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmQtPathUtils.h"
#include "VelmQtStringUtils.h"
#include "VelmQtWholeFile.h"

VelmConfig* VelmConfig::sInstance = nullptr;

namespace {

const QString kDefaultModelResource = QStringLiteral(":/Quorvane/VelmConfig");
const QString kUserFileName = QStringLiteral("/VelmConfig.json");

}  // namespace

VelmConfig::VelmConfig() : fModel(CoreRef<VelmConfigModel>::Adopt(new VelmConfigModel())) {}

VelmConfig::~VelmConfig() = default;

VelmConfig* VelmConfig::sharedInstance() {
  // A function-local static is initialised once even under concurrent first calls, and sInstance
  // is set as a side effect.
  static VelmConfig* const made = [] { return sInstance = new VelmConfig(); }();
  return made;
}

int VelmConfig::initialize(CFStringRef productName) {
  // Registered before any load so the model's loader can build bundle nodes of this type id.
  VelmNode::registerNode(kVelmConfigBundleTypeID, &createNodeInstance2<VelmConfigBundle>);
  VELM_TRY(fModel->loadPath(kDefaultModelResource));

  CFURLRef folder = productName ? VelmQtPathUtils::getUserAppDataPathForProduct(productName) : nullptr;
  fUserFile.setPath(folder, true, 0);
  // With no user folder the path stays empty and only the defaults are kept.
  if (fUserFile.isEmpty()) return kVelmNoErr;  // unknown product: defaults only
  fUserFile.append(kUserFileName, false);
  if (fUserFile.exists()) {
    CoreRef<VelmConfigModel> user = CoreRef<VelmConfigModel>::Adopt(new VelmConfigModel());
    // A user file that fails to load, or whose version differs from the defaults, is ignored
    // entirely rather than partly merged.
    if (user->loadPath(fUserFile.path()) == kVelmNoErr && user->loadedVersion() == fModel->loadedVersion())
      fModel->updateModel(user.get());
  }
  return kVelmNoErr;
}

VelmConfigBundle* VelmConfig::bundle(const QString& name) const { return fModel->bundleNamed(name); }

int VelmConfig::valueBool(const QString& bundleName, const QString& key, bool& out) {
  VelmConfigBundle* found = bundle(bundleName);
  // An unknown bundle fails here; an unknown key inside a known bundle does not, since the bundle
  // reads false or 0.
  if (found == nullptr) return VELM_TRAIL(kVelmConfigErrMissingElement);
  return found->valueBool(key, out);
}

int VelmConfig::setValueBool(const QString& bundleName, const QString& key, bool value) {
  VelmConfigBundle* found = bundle(bundleName);
  if (found == nullptr) return VELM_TRAIL(kVelmConfigErrMissingElement);
  return found->setValueBool(key, value);
}

int VelmConfig::valueInt(const QString& bundleName, const QString& key, int& out) {
  VelmConfigBundle* found = bundle(bundleName);
  if (found == nullptr) return VELM_TRAIL(kVelmConfigErrMissingElement);
  return found->valueInt(key, out);
}

int VelmConfig::setValueInt(const QString& bundleName, const QString& key, int value) {
  VelmConfigBundle* found = bundle(bundleName);
  if (found == nullptr) return VELM_TRAIL(kVelmConfigErrMissingElement);
  return found->setValueInt(key, value);
}

unsigned VelmConfig::bundleCount() const { return static_cast<unsigned>(fModel->childCount()); }

VelmConfigBundle* VelmConfig::bundleAtIndex(unsigned index) const {
  return dynamic_cast<VelmConfigBundle*>(fModel->nodeAtIndex(static_cast<int>(index)));
}

VelmConfigItem* VelmConfig::configItem(const QString& bundleName, const QString& key) const {
  VelmConfigBundle* found = bundle(bundleName);
  return found ? found->itemForKey(key) : nullptr;
}

int VelmConfig::registerCallback(const QString& name, Callback callback) {
  QMutexLocker lock(&fCallbackLock);
  // A second registration under the same name is ignored but still reports success.
  if (!fCallbacks.contains(name)) fCallbacks.insert(name, callback);
  return kVelmNoErr;
}

void VelmConfig::broadcastConfigChange() {
  QMutexLocker lock(&fCallbackLock);
  // QMap iterates in key order, so callbacks run sorted by their registered names, under the lock.
  for (Callback callback : std::as_const(fCallbacks))
    if (callback) callback(this);
}

int VelmConfig::createArchive(IVelmNodeCreateDelegate* delegate, QByteArray& out) {
  QJsonObject info;
  VELM_TRY(fModel->createInfo(delegate, info));
  out = QJsonDocument(info).toJson(QJsonDocument::Indented);
  return kVelmNoErr;
}

int VelmConfig::save() {
  QByteArray bytes;
  VELM_TRY(createArchive(nullptr, bytes));
  // Written to a temporary file beside the target and renamed over it; failures answer Qt's
  // file error codes (the writer logs the system's reason).
  VelmQtWholeFile file(fUserFile.path());
  if (!file.open(QIODevice::WriteOnly)) return static_cast<int>(QFileDevice::OpenError);
  if (file.write(bytes) != bytes.size() || !file.commit()) return VELM_TRAIL(static_cast<int>(QFileDevice::WriteError));
  // Callbacks run only after the file was committed, so a failed write notifies no one.
  broadcastConfigChange();
  return kVelmNoErr;
}
