/*
 * Creates the three section models over one contents list and hands the list a section's model on
 * request. When it is destroyed, it first detaches whichever of its models the list still shows.
 */
#include "AMContentsListController.h"

#include "AMAvailableListModel.h"
#include "AMContentsListWidget.h"
#include "AMInstalledListModel.h"
#include "AMUpdateListModel.h"

namespace {
constexpr int kNoSection = 0;
constexpr int kInstalledSection = 1;
constexpr int kAvailableSection = 2;
constexpr int kUpdatesSection = 3;
}  // namespace

AMContentsListController::AMContentsListController(AMContentsListWidget* list)
    : fList(list),
      fInstalled(CoreRef<AMInstalledListModel>::Adopt(new AMInstalledListModel(list))),
      fAvailable(CoreRef<AMAvailableListModel>::Adopt(new AMAvailableListModel(list))),
      fUpdates(CoreRef<AMUpdateListModel>::Adopt(new AMUpdateListModel(list))) {}

AMContentsListController::~AMContentsListController() {
  // The list must not keep a model that is about to go.
  for (int section : {kInstalledSection, kAvailableSection, kUpdatesSection})
    if (fList->contentsModel() == model(section)) fList->setContentsModel(nullptr);
}

AMContentsListModel* AMContentsListController::model(int section) const {
  switch (section) {
    case kInstalledSection:
      return fInstalled.get();
    case kAvailableSection:
      return fAvailable.get();
    case kUpdatesSection:
      return fUpdates.get();
    default:
      return nullptr;
  }
}

void AMContentsListController::setSection(int section) {
  // 0 passes this check and model(0) returns null, so setSection(0) leaves the list with no model.
  // Values such as -1 or 4 are ignored.
  if (section < kNoSection || section > kUpdatesSection) return;
  fList->setContentsModel(model(section));
}
