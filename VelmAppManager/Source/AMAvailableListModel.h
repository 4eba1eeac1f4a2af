#pragma once
// The Available section: one desktop row per catalogue entry that can be installed here
// (not installed, not mobile, not the manager itself, not marked ignored or developer, and
// prerelease only on a channel other than "release"), newest year first, the flagship first
// within a year, then by name; after them one row per mobile entry the catalogue does not
// mark ignored, in catalogue order. A desktop row leaves the list when its product is
// installed. Rebuilt on changes of the catalogue and the installed-product model while it
// is the active model.
//
// Holds one reference on each entry with a row.
// Threads: GUI thread; engine signals arrive queued. Catalogue records are read through
// the catalogue's productRecord, a copy made under its mutex.
#include <QString>

#include <QPointer>

#include <map>
#include <vector>

#include "AMContentsListModel.h"
#include "AMProduct.h"
#include "VelmCore/CBaseCore.h"

class AMAvailableDesktopEntry;
class AMInstalledModel;
class AMMobileEntry;
class AMProductModel;

class AMAvailableListModel : public AMContentsListModel {
  Q_OBJECT

 public:
  // Reads and follows catalogue and installed (one reference held on each); null stands for
  // the shared model.
  explicit AMAvailableListModel(AMContentsListWidget* list, AMProductModel* catalogue = nullptr,
                                AMInstalledModel* installed = nullptr);

  void clear() override;
  void buildList() override;
  // Forgets every desktop row and its entry's reference.
  void clearInternal();

  // The entries of the catalogue that get desktop rows, in the lists' order (AMProductOrder.h); mobile
  // entries not marked ignored, in catalogue order. Each held for the caller; null models
  // stand for the shared ones.
  static std::vector<CoreRef<AMProduct>> availableDesktopProductsCopy(AMProductModel* catalogue = nullptr,
                                                                      AMInstalledModel* installed = nullptr);
  static std::vector<CoreRef<AMProduct>> availableMobileProductsCopy(AMProductModel* catalogue = nullptr);
  // Whether a prerelease entry is offered on the channel of the signed-in account.
  static bool offersPrerelease(const QString& channel);

  // The desktop row of an entry, or null (also while its item waits for its row).
  AMAvailableDesktopEntry* rowOf(AMProduct* entry) const;
  // The mobile row of an entry, or null.
  AMMobileEntry* mobileRowOf(AMProduct* entry) const;

 public slots:
  void onModelUpdated();
  void onProductUpdated(AMProduct* product);
  void onInstalled(AMProduct* product);
  void onUninstallComplete(AMProduct* product);

 protected:
  ~AMAvailableListModel() override;

 private:
  struct Row {
    CoreRef<AMProduct> entry;
    QPointer<AMAvailableDesktopEntry> widget;  // null until made; the list may delete its rows first
    QListWidgetItem* item = nullptr;            // the row's item, owned by the list
  };
  const CoreRef<AMProductModel> fCatalogue;
  const CoreRef<AMInstalledModel> fInstalled;
  struct MobileRow {
    CoreRef<AMProduct> entry;
    QPointer<AMMobileEntry> widget;
  };
  std::map<AMProduct*, Row> fRows;
  std::map<AMProduct*, MobileRow> fMobileRows;
};
