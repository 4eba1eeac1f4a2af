#include "AMInstalledListModel.h"

#include <QListWidget>

#include <algorithm>

#include "AMInstallAppEntry.h"
#include "AMInstalledModel.h"
#include "AMProductOrder.h"

bool AppSort(AMInstalled* a, AMInstalled* b) {
  return AMProductOrderKey(a->year, a->name) < AMProductOrderKey(b->year, b->name);
}

AMInstalledListModel::AMInstalledListModel(AMContentsListWidget* list, AMInstalledModel* installed)
    : AMContentsListModel(list), fInstalled(installed ? installed : AMInstalledModel::sharedInstance()) {
  connect(fInstalled.get(), &AMInstalledModel::modelUpdated, this, &AMInstalledListModel::onModelUpdated,
          Qt::QueuedConnection);
}

AMInstalledListModel::~AMInstalledListModel() = default;

void AMInstalledListModel::onModelUpdated() {
  if (modelActive()) buildList();
}

void AMInstalledListModel::buildList() {
  if (!listWidget()) return;
  std::vector<CoreRef<AMInstalled>> records = fInstalled->getAllCopy();
  std::sort(records.begin(), records.end(),
            [](const CoreRef<AMInstalled>& a, const CoreRef<AMInstalled>& b) { return AppSort(a.get(), b.get()); });
  clearRows();
  for (const CoreRef<AMInstalled>& record : records) {
    auto* item = new AMListRow::Item();
    // The row keeps the copy.
    appendRow(item, [record, item]() -> QWidget* { return new AMInstallAppEntry(record.get(), item); });
  }
  finishRows();
}

void AMInstalledListModel::clear() { clearRows(); }
