#pragma once
// The configuration model: a node whose children are configuration bundles, with the
// version the program writes and the version last read.
#include <QString>

#include "VelmConfigBundle.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmNode.h"

VELM_EXPORT extern const QString kVelmConfigModelTypeID;  // "VelmConfigModel"

class VelmConfigModel : public VelmNode {
 public:
  VelmConfigModel();

  int loadInfo(IVelmNodeLoadDelegate* delegate, const QJsonObject& info) override;
  int createInfo(IVelmNodeCreateDelegate* delegate, QJsonObject& info) override;

  // Qt's file error code (not logged) when the file cannot be opened; 1005 for bad JSON.
  int loadPath(const QString& path);
  // Each bundle of other gives its values to the same-named bundle here.
  void updateModel(VelmConfigModel* other);
  VelmConfigBundle* bundleNamed(const QString& name) const;

  int version() const { return fVersion; }
  int loadedVersion() const { return fLoadedVersion; }

 private:
  int fVersion = 1;
  int fLoadedVersion = 1;
};
