/*
 * Builds one install row from its generated form and keeps the icon and name current from the
 * catalogue. It hands the button and the progress display to an AMInstallRowDriver, which reports
 * its text through setMessage. Install-manager progress arrives queued. Each progress signal for
 * this row's product first checks that the catalogue still holds the entry, then lets the driver
 * refresh. A refresh that reports completion emits installed.
 */
#include "AMAvailableDesktopEntry.h"

#include "AMInstallMgr.h"
#include "AMListRow.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "KestoFont.h"
#include "VelmCore/VelmErrorStatus.h"
#include "ui_AMAvailableDesktopEntry.h"

namespace {
constexpr int kErrNotFound = 1016;
}

AMAvailableDesktopEntry::AMAvailableDesktopEntry(AMProduct* entry, AMListRow::Item* item, QWidget* parent)
    : AMAvailableEntryBase(entry, item, parent),
      fUi(std::make_unique<Ui_AMAvailableDesktopEntry>()),
      fDriver(this, (fUi->setupUi(this), fUi->mButton), tr("Install"), AMInstallRowDriver::Kind::kInstall,
              [this](const QString& text) { setMessage(text); }) {
  KestoFont::setFont(KestoFont::mainFont(), this);
  fUi->mButton->setText(tr("Install"));
  update();
  connect(fUi->mButton, &QAbstractButton::clicked, this, &AMAvailableDesktopEntry::onButton);
  setMessage(QString());
  // Queued, so progress from the install manager's thread is handled on this row's thread.
  connect(AMInstallMgr::sharedInstance(), &AMInstallMgr::progress, this, &AMAvailableDesktopEntry::onInstallProgress,
          Qt::QueuedConnection);
  // A row built while its product installs shows that installation at once.
  fDriver.update(entry);
}

AMAvailableDesktopEntry::~AMAvailableDesktopEntry() = default;

void AMAvailableDesktopEntry::update() {
  // A row whose list item was deleted returns before touching the catalogue.
  if (itemGone()) return;
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  const QString name = entry()->productRecord().name;
  AMListRow::showIcon(fUi->mIcon, catalogue->icon(name, entry()->year));
  AMListRow::showName(fUi->mNameLabel, name);
}

void AMAvailableDesktopEntry::setMessage(const QString& text) {
  AMListRow::showMessage(this, fUi->mMessage, text);
  AMListRow::fitItem(this, listItem());
}

CoreRef<AMProduct> AMAvailableDesktopEntry::catalogueEntry() const {
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  CoreRef<AMProduct> found = catalogue->productCopy(entry()->productRecord().name, entry()->year);
  // A missing entry is logged with kErrNotFound, and every caller then returns without acting.
  if (!found) VELM_TRAIL(kErrNotFound);
  return found;
}

void AMAvailableDesktopEntry::onButton() {
  if (!catalogueEntry()) return;
  // The catalogue check comes first, so a press on a product the catalogue has dropped does
  // nothing.
  fDriver.press(entry());  // last: the row may be gone once it returns
}

// The manager's record may carry another catalogue's entry of this product.
void AMAvailableDesktopEntry::onInstallProgress(AMProduct* product) {
  if (!itemGone() && entry()->sameProduct(product)) updateState();
}

void AMAvailableDesktopEntry::updateState() {
  if (!catalogueEntry()) return;
  // The driver's update returns true once the installation has finished. The list model then
  // removes this row on that queued signal.
  if (fDriver.update(entry())) emit installed(entry());
}
