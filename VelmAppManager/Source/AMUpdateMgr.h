#pragma once
// Which products have an update: installed products whose catalogue entry (same name and
// year) has an installer URL and a higher build than the installed one, then the
// application manager itself when the catalogue offers a build above the running one.
// Stateless; callable from any thread: it reads copies of the installed entries and of the
// catalogue records, each made under its model's lock.
#include <QObject>

#include <vector>

#include "AMProduct.h"
#include "VelmCore/CBaseCore.h"

class AMInstalledModel;
class AMProductModel;

class AMUpdateMgr : public QObject, public CBaseCore {
  Q_OBJECT

 public:
  // The updates in installed-model order, the manager's own entry last, each held for the
  // caller.
  static std::vector<CoreRef<AMProduct>> createUpdatableList();
  // The same over the given models (null: the shared ones) and the given build of the
  // running program.
  static std::vector<CoreRef<AMProduct>> createUpdatableList(AMInstalledModel* installed, AMProductModel* catalogue,
                                                             int runningBuild);

 private:
  AMUpdateMgr() = default;
  ~AMUpdateMgr() override = default;
};
