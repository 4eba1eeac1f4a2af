/*
 * Lists the catalogue entries that would update something on this machine. Each installed entry
 * not marked gone is matched to the catalogue entry with the same name and year. That entry counts
 * only with a Mac or Windows download URL and a strictly higher build. The manager's own entry is
 * passed over in that loop and judged afterwards against the running build, so it comes last.
 */
#include "AMUpdateMgr.h"

#include "AMInstalled.h"
#include "AMInstalledModel.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "VelmCore/VelmProcess.h"

namespace {

bool HasInstaller(const VelmAppMgrAPI::t_Product& record) {
  return !record.downloads.macUrl.isEmpty() || !record.downloads.winUrl.isEmpty();
}

}  // namespace

std::vector<CoreRef<AMProduct>> AMUpdateMgr::createUpdatableList() {
  return createUpdatableList(nullptr, nullptr, static_cast<int>(VelmProcessGetBuildNumber()));
}

std::vector<CoreRef<AMProduct>> AMUpdateMgr::createUpdatableList(AMInstalledModel* installed,
                                                                 AMProductModel* catalogue, int runningBuild) {
  if (!installed) installed = AMInstalledModel::sharedInstance();
  if (!catalogue) catalogue = AMProductModel::sharedInstance();
  std::vector<CoreRef<AMProduct>> updates;
  for (const CoreRef<AMInstalled>& entry : installed->getAllCopy()) {
    if (entry->gone) continue;  // not installed: nothing to update
    // A null offer leaves this installed entry out of the list.
    CoreRef<AMProduct> offer = catalogue->productCopy(entry->name, entry->year);
    // The manager's own entry is decided below, by the running program's build.
    if (offer && !offer->isAppManager) {
      const VelmAppMgrAPI::t_Product record = offer->productRecord();
      if (HasInstaller(record) && AMProductModel::getBuildFromProduct(record) > entry->build)
        updates.push_back(std::move(offer));
    }
  }
  if (CoreRef<AMProduct> own = catalogue->appMgrProductCopy()) {
    // Equal builds are no update: the catalogue must be strictly ahead of runningBuild.
    if (AMProductModel::getBuildFromProduct(own->productRecord()) > runningBuild)
      updates.push_back(std::move(own));
  }
  return updates;
}
