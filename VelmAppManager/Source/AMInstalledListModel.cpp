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
  listWidget()->clear();
  for (const CoreRef<AMInstalled>& record : records) {
    auto* item = new QListWidgetItem();
    appendRow(item, new AMInstallAppEntry(record.get(), item));  // the row keeps the copy
  }
}

void AMInstalledListModel::clear() {
  if (listWidget()) listWidget()->clear();
}
