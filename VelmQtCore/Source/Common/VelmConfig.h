#pragma once
// The layered configuration of an application: a default model of named bundles of typed
// items from the compiled-in resource ":/Quorvane/VelmConfig", with the values the user
// changed read over it from "VelmConfig.json" in the product's user data folder. save
// writes the whole model back (the file is replaced whole) and then calls every
// registered change callback in name order.
#include <CoreFoundation/CoreFoundation.h>

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>

#include "VelmCore/CBaseCore.h"
#include "VelmConfigModel.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmQtPath.h"

class VelmConfig : public CBaseCore {
 public:
  typedef void (*Callback)(VelmConfig* config);

  VelmConfig();
  ~VelmConfig() override;

  // Made on first use (thread-safe), never destroyed.
  static VelmConfig* sharedInstance();
  static VelmConfig* sInstance;

  // Loads the default model, then the user's file over it when its version matches.
  int initialize(CFStringRef productName);

  // 1016 for an unknown bundle.
  int valueBool(const QString& bundle, const QString& key, bool& out);
  int setValueBool(const QString& bundle, const QString& key, bool value);
  int valueInt(const QString& bundle, const QString& key, int& out);
  int setValueInt(const QString& bundle, const QString& key, int value);

  unsigned bundleCount() const;
  VelmConfigBundle* bundleAtIndex(unsigned index) const;
  VelmConfigItem* configItem(const QString& bundle, const QString& key) const;

  // The first registration of a name stays. Callbacks must not register callbacks.
  int registerCallback(const QString& name, Callback callback);
  void broadcastConfigChange();

  int createArchive(IVelmNodeCreateDelegate* delegate, QByteArray& out);
  // Qt's file error code when the user file cannot be written.
  int save();

  VelmConfigModel* model() const { return fModel.get(); }
  const VelmQtPath& userFile() const { return fUserFile; }

 private:
  VelmConfigBundle* bundle(const QString& name) const;

  CoreRef<VelmConfigModel> fModel;
  VelmQtPath fUserFile;
  QMap<QString, Callback> fCallbacks;
  QMutex fCallbackLock;
};
