/*
 * Builds the Installed list's rows from copies of the installed-product model's entries, plus a
 * bare entry (name and year only) for each first installation the install manager took over or
 * runs for a product the catalogue lacks. The rows are sorted with AppSort, and each row's widget
 * is made later by a factory that holds that row's copy. Changes of the installed-product model
 * and take-overs by the install manager both lead to a rebuild, but only while this is the active
 * list model. clear drops the rows without touching either source.
 */
#include "AMInstalledListModel.h"

#include <QListWidget>

#include <algorithm>
#include <utility>
#include <vector>

#include "AMInstallAppEntry.h"
#include "AMInstallMgr.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "AMInstalledModel.h"
#include "AMProductOrder.h"

// std::sort below needs a strict weak ordering, which comparing the two order keys with <
// provides.
bool AppSort(AMInstalled* a, AMInstalled* b) {
  return AMProductOrderKey(a->year, a->name) < AMProductOrderKey(b->year, b->name);
}

AMInstalledListModel::AMInstalledListModel(AMContentsListWidget* list, AMInstalledModel* installed)
    : AMContentsListModel(list), fInstalled(installed ? installed : AMInstalledModel::sharedInstance()) {
  connect(fInstalled.get(), &AMInstalledModel::modelUpdated, this, &AMInstalledListModel::onModelUpdated,
          Qt::QueuedConnection);
  // Both connections are queued, so onModelUpdated runs on this object's thread even when the
  // signal comes from a scan running elsewhere.
  connect(AMInstallMgr::sharedInstance(), &AMInstallMgr::workTakenOver, this, &AMInstalledListModel::onModelUpdated,
          Qt::QueuedConnection);
}

AMInstalledListModel::~AMInstalledListModel() = default;

void AMInstalledListModel::onModelUpdated() {
  if (modelActive()) buildList();
}

void AMInstalledListModel::buildList() {
  if (!listWidget()) return;
  std::vector<CoreRef<AMInstalled>> records = fInstalled->getAllCopy();
  // Entries at indexes below this count come from the model; any added below come from
  // installations, which is how each row later learns whether it is installed.
  const size_t installed = records.size();
  // A first installation an earlier run left, or one of this run that the catalogue does not
  // list (another account's signed in meanwhile): a stand-in of the product, found by its
  // name and year, until the product is installed.
  AMInstallMgr* installs = AMInstallMgr::sharedInstance();
  std::vector<CoreRef<AMProduct>> firstInstalls = installs->takenOverFirstInstalls();
  // The entries returned are moved into firstInstalls, so they stay alive in that vector and not
  // in the returned one. An installation whose product the catalogue lists gets no row here.
  for (CoreRef<AMProduct>& entry : installs->firstInstallsUnderWay()) {
    if (!AMProductModel::sharedInstance()->productCopy(entry->productRecord().name, entry->year))
      firstInstalls.push_back(std::move(entry));
  }
  for (const CoreRef<AMProduct>& entry : firstInstalls) {
    const QString name = entry->productRecord().name;
    const auto same = [&](const CoreRef<AMInstalled>& record) { return record->matches(name, entry->year); };
    // An entry the model already holds, or one already added from the other list, is skipped, so
    // no product gets two rows.
    if (std::any_of(records.begin(), records.end(), same)) continue;
    auto record = CoreRef<AMInstalled>::Adopt(new AMInstalled());
    record->name = name;
    record->year = entry->year;
    records.push_back(std::move(record));
  }
  std::vector<std::pair<CoreRef<AMInstalled>, bool>> rows;  // with whether it is installed
  // The installed flag is paired with each record before sorting, because the sort mixes the added
  // entries in among the model's.
  for (size_t i = 0; i < records.size(); ++i) rows.emplace_back(records[i], i < installed);
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return AppSort(a.first.get(), b.first.get()); });
  clearRows();
  for (const auto& [record, isInstalled] : rows) {
    auto* item = new AMListRow::Item();
    const AMInstallAppEntry::Kind kind =
        isInstalled ? AMInstallAppEntry::Kind::kInstalled : AMInstallAppEntry::Kind::kFirstInstall;
    // The row keeps the copy.
    appendRow(item, [record = record, item, kind]() -> QWidget* { return new AMInstallAppEntry(record.get(), item, kind); });
  }
  // Called only after every row has been appended, following clearRows at the start of the
  // rebuild.
  finishRows();
}

void AMInstalledListModel::clear() { clearRows(); }
