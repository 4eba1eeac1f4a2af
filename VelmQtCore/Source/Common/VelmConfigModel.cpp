/*
 * Reads and writes a configuration tree whose children are bundles. loadInfo records the stored
 * version before the base node loads the rest, and createInfo writes the program's version after
 * the base node's fields. loadPath parses a JSON file and passes its top object to loadInfo with
 * no delegate. updateModel walks another model's children and hands each bundle to the bundle here
 * with the same class id, skipping children that are not bundles or have no match.
 */
#include "VelmConfigModel.h"

#include <QFile>
#include <QJsonDocument>

#include "VelmCore/VelmErrorStatus.h"

const QString kVelmConfigModelTypeID = QStringLiteral("VelmConfigModel");

namespace {

const QString kModelKeyVersion = QStringLiteral("version");

}  // namespace

VelmConfigModel::VelmConfigModel() {
  fTypeId = kVelmConfigModelTypeID;
  fChildTypeId = kVelmConfigBundleTypeID;
  fEnabled = true;
  fHasChildren = true;
}

int VelmConfigModel::loadInfo(IVelmNodeLoadDelegate* delegate, const QJsonObject& info) {
  // A missing or non-numeric version reads as 0, so loadedVersion then differs from version(),
  // which is 1.
  fLoadedVersion = info.value(kModelKeyVersion).toInt(0);
  return VELM_TRAIL(VelmNode::loadInfo(delegate, info));
}

int VelmConfigModel::createInfo(IVelmNodeCreateDelegate* delegate, QJsonObject& info) {
  VELM_TRY(VelmNode::createInfo(delegate, info));
  info.insert(kModelKeyVersion, fVersion);
  return kVelmNoErr;
}

int VelmConfigModel::loadPath(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return static_cast<int>(file.error());
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  // A file holding a valid JSON array or scalar is refused here too, because loadInfo takes an
  // object.
  if (error.error != QJsonParseError::NoError || !document.isObject()) return VELM_TRAIL(kVelmErrBadParameter);
  return loadInfo(nullptr, document.object());
}

VelmConfigBundle* VelmConfigModel::bundleNamed(const QString& name) const {
  return dynamic_cast<VelmConfigBundle*>(nodeWithClassID(name));
}

void VelmConfigModel::updateModel(VelmConfigModel* other) {
  if (other == nullptr) return;
  for (int i = 0; i < other->childCount(); ++i) {
    auto* theirs = dynamic_cast<VelmConfigBundle*>(other->nodeAtIndex(i));
    if (VelmConfigBundle* mine = theirs ? bundleNamed(theirs->classId()) : nullptr) mine->update(theirs);
  }
}
