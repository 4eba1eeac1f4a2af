#include "KestoSortFilterProxyModel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListView>
#include <QStringListModel>
#include <QTableView>
#include <QTreeView>

namespace {

// A new proxy, child of `owner`, over `model`, which becomes the proxy's child.
KestoSortFilterProxyModel* AdoptModel(QObject* owner, QAbstractItemModel* model) {
  auto* proxy = new KestoSortFilterProxyModel(owner);
  proxy->setSourceModel(model);
  if (model != nullptr) model->setParent(proxy);
  return proxy;
}

void SetModelAndSort(QAbstractItemView* view) {
  if (view == nullptr) return;
  KestoSortFilterProxyModel* proxy = AdoptModel(view, view->model());
  view->setModel(proxy);
  proxy->sort(0, Qt::AscendingOrder);
}

}  // namespace

KestoSortFilterProxyModel::KestoSortFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {
  // Qt's collator compares code points, ignoring numeric mode and case, for the C locale;
  // there the neutral English order serves.
  if (fCollator.locale().language() == QLocale::C) fCollator.setLocale(QLocale(QLocale::English));
  fCollator.setNumericMode(true);
  fCollator.setCaseSensitivity(Qt::CaseInsensitive);
  setSortLocaleAware(true);
  setFilterCaseSensitivity(Qt::CaseInsensitive);
}

bool KestoSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  return fCollator.compare(left.data(Qt::DisplayRole).toString(), right.data(Qt::DisplayRole).toString()) < 0;
}

void KestoSortFilterProxyModel::setModelAndSort(QComboBox* comboBox) {
  if (comboBox == nullptr) return;
  // Reparented before setModel, which deletes an old model that the combo box owns.
  KestoSortFilterProxyModel* proxy = AdoptModel(comboBox, comboBox->model());
  proxy->setDynamicSortFilter(true);
  comboBox->setModel(proxy);
  proxy->sort(0, Qt::AscendingOrder);
}

void KestoSortFilterProxyModel::setModelAndSort(QListView* view) { SetModelAndSort(view); }

void KestoSortFilterProxyModel::setModelAndSort(QTreeView* view) { SetModelAndSort(view); }

void KestoSortFilterProxyModel::setModelAndSort(QTableView* view) { SetModelAndSort(view); }

void KestoSortFilterProxyModel::detachSortFilterProxyModel(QComboBox* comboBox) {
  if (comboBox == nullptr) return;
  auto* proxy = qobject_cast<QSortFilterProxyModel*>(comboBox->model());
  if (proxy == nullptr || proxy->sourceModel() == nullptr) return;
  QAbstractItemModel* source = proxy->sourceModel();
  const bool ownedProxy = proxy->parent() == comboBox;
  if (source->parent() == proxy) source->setParent(comboBox);
  if (ownedProxy) proxy->setParent(nullptr);
  comboBox->setModel(source);
  // Not used again; deleted once the events that may still reach it are through.
  if (ownedProxy) proxy->deleteLater();
}

void KestoSortFilterProxyModel::sortStringList(QStringList& list) {
  QStringListModel model(list);
  KestoSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  proxy.sort(0, Qt::AscendingOrder);
  QStringList sorted;
  sorted.reserve(proxy.rowCount());
  for (int row = 0; row < proxy.rowCount(); ++row) sorted.append(proxy.index(row, 0).data(Qt::DisplayRole).toString());
  list = sorted;
}

void VelmWidgetsSortStringList(QStringList& list) { KestoSortFilterProxyModel::sortStringList(list); }
