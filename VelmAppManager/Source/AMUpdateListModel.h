#pragma once
// The Updates section: one row per product with a newer build in the catalogue, the
// manager itself included, in the order of the updatable-products list. Rebuilt on changes
// of the catalogue and the installed-product model, and when a row's installation ends, while
// it is the active model; a row whose icon arrives is shown again.
//
// Holds one reference on each listed entry. The mutex guards the row map against rebuilds
// and icon updates; all of it runs on the GUI thread, engine signals arrive queued.
#include <QMutex>
#include <QPointer>

#include <map>

#include "AMContentsListModel.h"
#include "VelmCore/CBaseCore.h"

class AMInstalledModel;
class AMProduct;
class AMProductModel;
class AMUpdateEntry;

class AMUpdateListModel : public AMContentsListModel {
  Q_OBJECT

 public:
  // Reads and follows catalogue and installed (one reference held on each); null stands for
  // the shared model.
  explicit AMUpdateListModel(AMContentsListWidget* list, AMProductModel* catalogue = nullptr,
                             AMInstalledModel* installed = nullptr);

  void clear() override;
  void buildList() override;
  // Forgets every row and its entry's reference; called with the mutex held.
  void clearInternal();

  // The row of an entry, or null (also while its item waits for its row).
  AMUpdateEntry* rowOf(AMProduct* entry);
  // With the mutex held, as the rows' map changes.
  void makeRows(int first, int last) override;

 public slots:
  void onModelUpdated();
  void onProductUpdated(AMProduct* product);
  void onInstalled(AMProduct* product);

 protected:
  ~AMUpdateListModel() override;

 private:
  struct Row {
    CoreRef<AMProduct> entry;
    QPointer<AMUpdateEntry> widget;  // the list may delete its rows first
  };
  const CoreRef<AMProductModel> fCatalogue;
  const CoreRef<AMInstalledModel> fInstalled;
  QMutex fMutex;
  std::map<AMProduct*, Row> fRows;
};
