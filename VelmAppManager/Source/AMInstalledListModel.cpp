#include "AMInstalledListModel.h"

#include <QListWidget>

#include <algorithm>

#include "AMInstallAppEntry.h"
#include "AMInstalledModel.h"
#include "AMProductOrder.h"

bool AppSort(AMInstalled* a, AMInstalled* b) {
  return AMProductOrderKey(a->year, a->name) < AMProductOrderKey(b->year, b->name);
}

AMInstalledListModel::AMInstalledListModel(AMContentsListWidget* list) : AMContentsListModel(list) {
  connect(AMInstalledModel::sharedInstance(), &AMInstalledModel::modelUpdated, this,
          &AMInstalledListModel::onModelUpdated, Qt::QueuedConnection);
}

void AMInstalledListModel::onModelUpdated() {
  if (modelActive()) buildList();
}

void AMInstalledListModel::buildList() {
  if (!listWidget()) return;
  std::vector<AMInstalled*> records = AMInstalledModel::sharedInstance()->getAllCopy();
  std::sort(records.begin(), records.end(), AppSort);
  listWidget()->clear();
  for (AMInstalled* record : records) {
    auto* item = new QListWidgetItem();
    appendRow(item, new AMInstallAppEntry(record, item));
    record->Release();  // the row keeps its own reference
  }
}

void AMInstalledListModel::clear() {
  if (listWidget()) listWidget()->clear();
}
