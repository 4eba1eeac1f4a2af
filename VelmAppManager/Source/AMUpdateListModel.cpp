#include "AMUpdateListModel.h"

#include <QListWidget>
#include <QMutexLocker>

#include "AMInstalledModel.h"
#include "AMListRow.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "AMUpdateEntry.h"
#include "AMUpdateMgr.h"
#include "VelmCore/VelmProcess.h"

AMUpdateListModel::AMUpdateListModel(AMContentsListWidget* list, AMProductModel* catalogue,
                                     AMInstalledModel* installed)
    : AMContentsListModel(list),
      fCatalogue(catalogue ? catalogue : AMProductModel::sharedInstance()),
      fInstalled(installed ? installed : AMInstalledModel::sharedInstance()) {
  connect(fCatalogue.get(), &AMProductModel::modelUpdated, this, &AMUpdateListModel::onModelUpdated,
          Qt::QueuedConnection);
  connect(fCatalogue.get(), &AMProductModel::productUpdated, this, &AMUpdateListModel::onProductUpdated,
          Qt::QueuedConnection);
  connect(fInstalled.get(), &AMInstalledModel::modelUpdated, this, &AMUpdateListModel::onModelUpdated,
          Qt::QueuedConnection);
}

AMUpdateListModel::~AMUpdateListModel() {
  QMutexLocker lock(&fMutex);
  clearInternal();
}

void AMUpdateListModel::onModelUpdated() {
  if (modelActive()) buildList();
}

void AMUpdateListModel::buildList() {
  if (!listWidget()) return;
  const std::vector<CoreRef<AMProduct>> updates = AMUpdateMgr::createUpdatableList(
      fInstalled.get(), fCatalogue.get(), static_cast<int>(VelmProcessGetBuildNumber()));
  {
    QMutexLocker lock(&fMutex);
    clearInternal();
    clearRows();
    for (const CoreRef<AMProduct>& entry : updates) {
      auto* item = new AMListRow::Item();
      fRows[entry.get()] = Row{entry, nullptr};
      // Made with the mutex held: here, or through makeRows.
      appendRow(item, [this, entry, item]() -> QWidget* {
        auto* row = new AMUpdateEntry(entry.get(), item, listWidget());
        connect(row, &AMUpdateEntry::installed, this, &AMUpdateListModel::onInstalled, Qt::QueuedConnection);
        fRows[entry.get()].widget = row;
        return row;
      });
    }
  }
  // Outside the mutex: finishRows makes the first rows through makeRows, which takes it.
  finishRows();
}

void AMUpdateListModel::makeRows(int first, int last) {
  QMutexLocker lock(&fMutex);
  AMContentsListModel::makeRows(first, last);
}

void AMUpdateListModel::clearInternal() {
  for (const auto& [entry, row] : fRows)
    if (row.widget) disconnect(row.widget, nullptr, nullptr, nullptr);
  fRows.clear();
}

void AMUpdateListModel::clear() {
  QMutexLocker lock(&fMutex);
  clearInternal();
  clearRows();
}

AMUpdateEntry* AMUpdateListModel::rowOf(AMProduct* entry) {
  QMutexLocker lock(&fMutex);
  const auto found = fRows.find(entry);
  return found == fRows.end() ? nullptr : found->second.widget;
}

void AMUpdateListModel::onProductUpdated(AMProduct* product) {
  QMutexLocker lock(&fMutex);
  const auto found = fRows.find(product);
  if (found != fRows.end() && found->second.widget) found->second.widget->update();
}

// A row's installation is over. The list is made again from the installed products: the row
// goes once its build is in, and is offered again when the installation that ended was of an
// older build (under way when the catalogue offered this one), instead of waiting to go.
void AMUpdateListModel::onInstalled(AMProduct*) {
  if (modelActive()) buildList();
}
