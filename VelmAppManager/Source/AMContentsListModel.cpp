#include "AMContentsListModel.h"

#include <QListWidget>

#include <algorithm>

#include "AMContentsListWidget.h"

AMContentsListModel::AMContentsListModel(AMContentsListWidget* list) : fList(list) {}

AMContentsListModel::~AMContentsListModel() = default;

void AMContentsListModel::setModelActive(bool active) { fModelActive = active; }

void AMContentsListModel::setModelDirty(bool dirty) { fModelDirty = dirty; }

void AMContentsListModel::clear() {}

void AMContentsListModel::appendRow(QListWidgetItem* item, QWidget* row) {
  fList->addItem(item);
  fList->setItemWidget(item, row);
  item->setData(Qt::SizeHintRole, row->size());
  fRowSize = row->size();
}

void AMContentsListModel::appendRow(QListWidgetItem* item, std::function<QWidget*()> make) {
  if (fList->count() < kRowsMadeAtOnce) {
    appendRow(item, make());
    return;
  }
  item->setData(Qt::SizeHintRole, fRowSize);
  fList->addItem(item);
  fWaiting.emplace(item, std::move(make));
}

void AMContentsListModel::makeRows(int first, int last) {
  if (!fList || fWaiting.empty()) return;
  first = std::max(first, 0);
  last = std::min(last, fList->count() - 1);
  for (int index = first; index <= last; ++index) {
    QListWidgetItem* item = fList->item(index);
    const auto waiting = fWaiting.find(item);
    if (waiting == fWaiting.end()) continue;
    const std::function<QWidget*()> make = std::move(waiting->second);
    fWaiting.erase(waiting);
    QWidget* row = make();
    fList->setItemWidget(item, row);
    item->setData(Qt::SizeHintRole, row->size());
    fRowSize = row->size();
  }
}

void AMContentsListModel::clearRows() {
  fWaiting.clear();
  if (fList) fList->clear();
}

void AMContentsListModel::removeRow(QListWidgetItem* item) {
  fWaiting.erase(item);
  if (fList) delete fList->takeItem(fList->row(item));
}
