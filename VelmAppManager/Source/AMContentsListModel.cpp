#include "AMContentsListModel.h"

#include <QListWidget>

#include <algorithm>

#include "AMContentsListWidget.h"

AMContentsListModel::AMContentsListModel(AMContentsListWidget* list) : fList(list) {}

AMContentsListModel::~AMContentsListModel() = default;

namespace {

// The item's size for its row: the width the row needs, not the one it has (the form's, or the
// viewport's once placed), which the list would keep when the viewport narrows (as
// AMListRow::fitItem).
QSize itemSize(const QWidget* row) { return QSize(row->minimumWidth(), row->height()); }

}  // namespace

void AMContentsListModel::setModelActive(bool active) { fModelActive = active; }

void AMContentsListModel::setModelDirty(bool dirty) { fModelDirty = dirty; }

void AMContentsListModel::clear() {}

void AMContentsListModel::appendRow(QListWidgetItem* item, QWidget* row) {
  fList->addItem(item);
  fList->setItemWidget(item, row);
  fRowSize = itemSize(row);
  item->setData(Qt::SizeHintRole, fRowSize);
}

void AMContentsListModel::appendRow(QListWidgetItem* item, std::function<QWidget*()> make) {
  // While the list holds row widgets, each item added lays all items out again: the rows
  // are placed once every item is in (finishRows). The first row made gives the others
  // their size.
  if (!fRowSize.isValid()) {
    QWidget* row = make();
    fRowSize = itemSize(row);
    item->setData(Qt::SizeHintRole, fRowSize);
    fList->addItem(item);
    fMade.emplace_back(item, row);
    return;
  }
  item->setData(Qt::SizeHintRole, fRowSize);
  fList->addItem(item);
  fWaiting.emplace(item, std::move(make));
}

void AMContentsListModel::finishRows() {
  if (!fList) return;
  for (const auto& [item, row] : fMade) fList->setItemWidget(item, row);
  fMade.clear();
  makeRows(0, kRowsMadeAtOnce - 1);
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
    fRowSize = itemSize(row);
    item->setData(Qt::SizeHintRole, fRowSize);
  }
}

void AMContentsListModel::clearRows() {
  fWaiting.clear();
  for (const auto& [item, row] : fMade) delete row;
  fMade.clear();
  if (fList) fList->clear();
}

void AMContentsListModel::removeRow(QListWidgetItem* item) {
  fWaiting.erase(item);
  if (fList) delete fList->takeItem(fList->row(item));
}
