#include "AMAvailableListModel.h"

#include <QListWidget>

#include <algorithm>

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

// Takes over the references of a copy.
std::vector<CoreRef<AMProduct>> Adopt(const std::vector<AMProduct*>& entries) {
  std::vector<CoreRef<AMProduct>> held;
  for (AMProduct* entry : entries) held.push_back(CoreRef<AMProduct>::Adopt(entry));
  return held;
}

}  // namespace

bool ProductSort(AMProduct* a, AMProduct* b) {
  return AMProductOrderKey(a->year, a->product.name) < AMProductOrderKey(b->year, b->product.name);
}

AMAvailableListModel::AMAvailableListModel(AMContentsListWidget* list) : AMContentsListModel(list) {
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  connect(catalogue, &AMProductModel::modelUpdated, this, &AMAvailableListModel::onModelUpdated,
          Qt::QueuedConnection);
  connect(catalogue, &AMProductModel::productUpdated, this, &AMAvailableListModel::onProductUpdated,
          Qt::QueuedConnection);
  connect(AMInstalledModel::sharedInstance(), &AMInstalledModel::modelUpdated, this,
          &AMAvailableListModel::onModelUpdated, Qt::QueuedConnection);
  connect(AMInstallMgr::sharedInstance(), &AMInstallMgr::uninstallComplete, this,
          &AMAvailableListModel::onUninstallComplete, Qt::QueuedConnection);
}

AMAvailableListModel::~AMAvailableListModel() { clearInternal(); }

bool AMAvailableListModel::offersPrerelease(const QString& channel) {
  return !channel.isEmpty() && channel != kReleaseChannel;
}

std::vector<AMProduct*> AMAvailableListModel::availableDesktopProductsCopy() {
  const AMSettings* settings = AMSettings::sharedInstance();
  const bool prerelease = offersPrerelease(settings ? settings->channel() : QString());
  AMInstalledModel* installed = AMInstalledModel::sharedInstance();
  std::vector<AMProduct*> offered;
  for (AMProduct* entry : AMProductModel::sharedInstance()->productsCopy()) {
    const VelmAppMgrAPI::t_Product& record = entry->product;
    // The record's visible flag is the catalogue's "ignore" negated.
    const bool wanted = !record.mobile && !entry->isAppManager && record.visible && !record.developer &&
                        (!record.prerelease || prerelease) && !installed->contains(entry);
    if (wanted) {
      offered.push_back(entry);
    } else {
      entry->Release();
    }
  }
  std::sort(offered.begin(), offered.end(), ProductSort);
  return offered;
}

std::vector<AMProduct*> AMAvailableListModel::availableMobileProductsCopy() {
  std::vector<AMProduct*> mobile;
  for (AMProduct* entry : AMProductModel::sharedInstance()->productsCopy()) {
    if (entry->product.mobile && entry->product.visible) {
      mobile.push_back(entry);
    } else {
      entry->Release();
    }
  }
  return mobile;
}

void AMAvailableListModel::onModelUpdated() {
  if (modelActive()) buildList();
}

// An icon arrived: the row of that entry shows it (a row built before its icon came would
// otherwise keep an empty icon until the next rebuild).
void AMAvailableListModel::onProductUpdated(AMProduct* product) {
  if (AMAvailableDesktopEntry* row = rowOf(product)) row->update();
}

void AMAvailableListModel::onUninstallComplete(AMProduct*) { setModelDirty(true); }

void AMAvailableListModel::buildList() {
  if (!listWidget()) return;
  clearInternal();
  listWidget()->clear();
  for (const CoreRef<AMProduct>& entry : Adopt(availableDesktopProductsCopy())) {
    auto* item = new QListWidgetItem();
    auto* row = new AMAvailableDesktopEntry(entry.get(), item, listWidget());
    connect(row, &AMAvailableDesktopEntry::installed, this, &AMAvailableListModel::onInstalled,
            Qt::QueuedConnection);
    appendRow(item, row);
    fRows[entry.get()] = Row{entry, row};
  }
  for (const CoreRef<AMProduct>& entry : Adopt(availableMobileProductsCopy())) {
    auto* item = new QListWidgetItem();
    appendRow(item, new AMMobileEntry(entry.get(), item));
  }
}

void AMAvailableListModel::clearInternal() {
  for (const auto& [entry, row] : fRows)
    if (row.widget) disconnect(row.widget, nullptr, nullptr, nullptr);
  fRows.clear();
}

void AMAvailableListModel::clear() {
  clearInternal();
  if (listWidget()) listWidget()->clear();
}

AMAvailableDesktopEntry* AMAvailableListModel::rowOf(AMProduct* entry) const {
  const auto found = fRows.find(entry);
  return found == fRows.end() ? nullptr : found->second.widget;
}

void AMAvailableListModel::onInstalled(AMProduct* product) {
  const auto found = fRows.find(product);
  if (found == fRows.end()) return;
  QListWidget* list = listWidget();
  if (list && found->second.widget) delete list->takeItem(list->row(found->second.widget->listItem()));
  fRows.erase(found);
}
