#include "AMContentsListModel.h"

#include <QListWidget>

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
}
