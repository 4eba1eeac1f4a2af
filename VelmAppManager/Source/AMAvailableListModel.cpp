/*
 * Fills the Available list from two filtered snapshots of the catalogue, desktop entries then
 * mobile ones. Two maps, keyed by entry pointer, let catalogue signals reach the right widget.
 * Widgets are made lazily: buildList gives appendRow a factory per item that builds the widget and
 * records it in its map, and finishRows closes the batch. Catalogue and installed-model changes
 * rebuild the list while this model is active. An icon update refreshes a single row, a finished
 * install removes its row, and an uninstall only marks the model dirty.
 */
#include "AMAvailableListModel.h"

#include <QListWidget>

#include <algorithm>
#include <utility>

#include "AMAvailableDesktopEntry.h"
#include "AMInstallMgr.h"
#include "AMInstalledModel.h"
#include "AMMobileEntry.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "AMProductOrder.h"
#include "AMSettings.h"

namespace {

const QString kReleaseChannel = QStringLiteral("release");

}  // namespace

AMAvailableListModel::AMAvailableListModel(AMContentsListWidget* list, AMProductModel* catalogue,
                                           AMInstalledModel* installed)
    : AMContentsListModel(list),
      fCatalogue(catalogue ? catalogue : AMProductModel::sharedInstance()),
      fInstalled(installed ? installed : AMInstalledModel::sharedInstance()) {
  connect(fCatalogue.get(), &AMProductModel::modelUpdated, this, &AMAvailableListModel::onModelUpdated,
          Qt::QueuedConnection);
  connect(fCatalogue.get(), &AMProductModel::productUpdated, this, &AMAvailableListModel::onProductUpdated,
          Qt::QueuedConnection);
  connect(fInstalled.get(), &AMInstalledModel::modelUpdated, this, &AMAvailableListModel::onModelUpdated,
          Qt::QueuedConnection);
  connect(AMInstallMgr::sharedInstance(), &AMInstallMgr::uninstallComplete, this,
          &AMAvailableListModel::onUninstallComplete, Qt::QueuedConnection);
}

AMAvailableListModel::~AMAvailableListModel() { clearInternal(); }

bool AMAvailableListModel::offersPrerelease(const QString& channel) {
  // An empty channel counts as release. For example "beta" offers prereleases, while "" and
  // "release" do not.
  return !channel.isEmpty() && channel != kReleaseChannel;
}

std::vector<CoreRef<AMProduct>> AMAvailableListModel::availableDesktopProductsCopy(AMProductModel* catalogue,
                                                                                   AMInstalledModel* installed) {
  if (!catalogue) catalogue = AMProductModel::sharedInstance();
  if (!installed) installed = AMInstalledModel::sharedInstance();
  const AMSettings* settings = AMSettings::sharedInstance();
  // Without settings the channel is empty, so prerelease entries are left out.
  const bool prerelease = offersPrerelease(settings ? settings->channel() : QString());
  // Sorted by names copied from the records: a merge may replace a record meanwhile.
  std::vector<std::pair<CoreRef<AMProduct>, QString>> offered;
  // Accepted entries are moved out of the returned container into offered, paired with the name
  // from the same record copy.
  for (CoreRef<AMProduct>& entry : catalogue->productsCopy()) {
    const VelmAppMgrAPI::t_Product record = entry->productRecord();
    // The record's visible flag is the catalogue's "ignore" negated.
    const bool wanted = !record.mobile && !entry->isAppManager && record.visible && !record.developer &&
                        (!record.prerelease || prerelease) && !installed->contains(record.name, entry->year);
    if (wanted) offered.emplace_back(std::move(entry), record.name);
  }
  // std::sort is not stable, so entries with equal (year, name) keys may come out in any order.
  std::sort(offered.begin(), offered.end(), [](const auto& a, const auto& b) {
    return AMProductOrderKey(a.first->year, a.second) < AMProductOrderKey(b.first->year, b.second);
  });
  std::vector<CoreRef<AMProduct>> sorted;
  sorted.reserve(offered.size());
  // Only the entries are returned; the names were needed just for sorting.
  for (auto& [entry, name] : offered) sorted.push_back(std::move(entry));
  return sorted;
}

std::vector<CoreRef<AMProduct>> AMAvailableListModel::availableMobileProductsCopy(AMProductModel* catalogue) {
  if (!catalogue) catalogue = AMProductModel::sharedInstance();
  std::vector<CoreRef<AMProduct>> mobile;
  for (CoreRef<AMProduct>& entry : catalogue->productsCopy()) {
    const VelmAppMgrAPI::t_Product record = entry->productRecord();
    // Mobile entries skip the installed, developer, manager and prerelease filters, and keep
    // catalogue order.
    if (record.mobile && record.visible) mobile.push_back(std::move(entry));
  }
  return mobile;
}

void AMAvailableListModel::onModelUpdated() {
  // While another model is active the update is dropped; nothing here marks the list dirty for
  // later.
  if (modelActive()) buildList();
}

// An icon arrived: the row of that entry shows it (a row built before its icon came would
// otherwise keep an empty icon until the next rebuild).
void AMAvailableListModel::onProductUpdated(AMProduct* product) {
  // The desktop and mobile maps are both checked, since an entry may have a row in either.
  if (AMAvailableDesktopEntry* row = rowOf(product)) row->update();
  if (AMMobileEntry* row = mobileRowOf(product)) row->update();
}

// An uninstall does not rebuild here; it only sets the dirty flag inherited from
// AMContentsListModel.
void AMAvailableListModel::onUninstallComplete(AMProduct*) { setModelDirty(true); }

void AMAvailableListModel::buildList() {
  if (!listWidget()) return;
  // The maps are forgotten before clearRows, which disconnects each live desktop widget first. Old
  // rows then send no more installed signals to this model.
  clearInternal();
  clearRows();
  for (const CoreRef<AMProduct>& entry : availableDesktopProductsCopy(fCatalogue.get(), fInstalled.get())) {
    auto* item = new AMListRow::Item();
    // The map entry exists before its widget does, so rowOf returns null until the factory runs.
    fRows[entry.get()] = Row{entry, nullptr, item};
    // The factory captures entry by value, so its reference lasts until the row is built.
    appendRow(item, [this, entry, item]() -> QWidget* {
      auto* row = new AMAvailableDesktopEntry(entry.get(), item, listWidget());
      // Queued because onInstalled removes the row, which would otherwise happen while the row's
      // own slot is still running.
      connect(row, &AMAvailableDesktopEntry::installed, this, &AMAvailableListModel::onInstalled,
              Qt::QueuedConnection);
      fRows[entry.get()].widget = row;
      return row;
    });
  }
  for (const CoreRef<AMProduct>& entry : availableMobileProductsCopy(fCatalogue.get())) {
    auto* item = new AMListRow::Item();
    // Mobile rows keep no item pointer, since nothing removes them one at a time.
    fMobileRows[entry.get()] = MobileRow{entry, nullptr};
    appendRow(item, [this, entry, item]() -> QWidget* {
      auto* row = new AMMobileEntry(entry.get(), item);
      fMobileRows[entry.get()].widget = row;
      return row;
    });
  }
  finishRows();
}

void AMAvailableListModel::clearInternal() {
  for (const auto& [entry, row] : fRows)
    if (row.widget) disconnect(row.widget, nullptr, nullptr, nullptr);
  fRows.clear();
  fMobileRows.clear();
}

void AMAvailableListModel::clear() {
  clearInternal();
  clearRows();
}

AMAvailableDesktopEntry* AMAvailableListModel::rowOf(AMProduct* entry) const {
  const auto found = fRows.find(entry);
  // QPointer turns a widget the list has already deleted into null here.
  return found == fRows.end() ? nullptr : found->second.widget;
}

AMMobileEntry* AMAvailableListModel::mobileRowOf(AMProduct* entry) const {
  const auto found = fMobileRows.find(entry);
  return found == fMobileRows.end() ? nullptr : found->second.widget;
}

void AMAvailableListModel::onInstalled(AMProduct* product) {
  const auto found = fRows.find(product);
  if (found == fRows.end()) return;
  // The item goes first. Erasing the map entry then drops this model's reference on the product.
  removeRow(found->second.item);
  fRows.erase(found);
}
