#pragma once
// The Installed section: one row per entry of the installed-product model, and one per
// installation of a product not installed that the install manager took over from an earlier
// run (takenOverFirstInstalls: a row of that work, not of an installed product) or that runs
// for a product the catalogue does not list when the list is built (firstInstallsUnderWay),
// newest year first, the flagship first within a year, then by name. Rebuilt on every change
// of the installed-product model and at each such take-over while it is the active model.
//
// Threads: GUI thread; the installed-product model's and the install manager's signals arrive
// queued. The rows are built from the model's copies of its entries, which its scans on other
// threads never touch, and from entries of the install manager's records, held.
#include "AMContentsListModel.h"
#include "VelmCore/CBaseCore.h"

class AMInstalled;
class AMInstalledModel;

// The Installed list's order: higher years first, then names containing "Lumatrix"
// (without regard to case), then the names in QString order.
bool AppSort(AMInstalled* a, AMInstalled* b);

class AMInstalledListModel : public AMContentsListModel {
  Q_OBJECT

 public:
  // Reads and follows installed (one reference held); null stands for the shared model.
  explicit AMInstalledListModel(AMContentsListWidget* list, AMInstalledModel* installed = nullptr);

  void clear() override;
  void buildList() override;

 public slots:
  void onModelUpdated();

 protected:
  ~AMInstalledListModel() override;

 private:
  const CoreRef<AMInstalledModel> fInstalled;
};
