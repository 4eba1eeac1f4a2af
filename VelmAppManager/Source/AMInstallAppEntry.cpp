#include "AMInstallAppEntry.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>

#include <CoreFoundation/CFRef.h>

#include "AMInstallMgr.h"
#include "AMInstalled.h"
#include "AMListRow.h"
#include "AMProductModel.h"
#include "KestoButton.h"
#include "KestoFont.h"
#include "KestoMenu.h"
#include "KestoMessageBox.h"
#include "KestoModalDialog.h"
#include "KestoPalette.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmQtStringUtils.h"
#include "VelmStyledMenu.h"
#include "ui_AMInstallAppEntry.h"

AMInstallAppEntry::AMInstallAppEntry(AMInstalled* record, AMListRow::Item* item, Kind kind)
    : fItem(item),
      fRecord(record),
      fFirstInstall(kind == Kind::kFirstInstall),
      fUi(std::make_unique<Ui_AMInstallAppEntry>()),
      // A first installation's row shows its work as the Available row does.
      fDriver(this, (fUi->setupUi(this), fUi->mOpenBtn),
              fFirstInstall ? AMInstallRowDriver::tr("Install") : tr("Open"),
              fFirstInstall ? AMInstallRowDriver::Kind::kInstall : AMInstallRowDriver::Kind::kOpen,
              [this](const QString& text) { setMessage(text); }) {
  KestoFont::setFont(KestoFont::mainFont(), this);
  fFormMaximumHeight = maximumHeight();
  AMListRow::showIcon(fUi->mIcon, fRecord->icon);
  AMListRow::setUpSettingsButton(fUi->mSettingsBtn, tr("Open the Settings"));
  AMListRow::showName(fUi->mNameLabel, fRecord->name);
  if (!fFirstInstall) fUi->mOpenBtn->setText(tr("Open"));
  AMListRow::showMessage(this, fUi->mMessage, QString());

  connect(fUi->mSettingsBtn, &QAbstractButton::clicked, this, &AMInstallAppEntry::onSettings);
  connect(fUi->mOpenBtn, &QAbstractButton::clicked, this, &AMInstallAppEntry::onOpenButton);
  connect(&fButtonTimer, &QTimer::timeout, this, &AMInstallAppEntry::onButtonUpdateTimer);
  // updateOpenButton starts the timer at the pace the catalogue's state asks for.
  updateOpenButton();
  connect(AMInstallMgr::sharedInstance(), &AMInstallMgr::progress, this, &AMInstallAppEntry::onProgress,
          Qt::QueuedConnection);
  updateState();
}

AMInstallAppEntry::~AMInstallAppEntry() = default;

CoreRef<AMProduct> AMInstallAppEntry::catalogueEntry() const {
  return AMProductModel::sharedInstance()->productCopy(fRecord->name, fRecord->year);
}

CoreRef<AMProduct> AMInstallAppEntry::workEntry() const {
  if (CoreRef<AMProduct> entry = catalogueEntry()) return entry;
  return AMInstallMgr::sharedInstance()->recordedProduct(fRecord->name, fRecord->year);
}

void AMInstallAppEntry::setMessage(const QString& text) {
  // The form's height, and room for the message under it while there is one.
  setMaximumHeight(text.isEmpty() ? fFormMaximumHeight : QWIDGETSIZE_MAX);
  AMListRow::showMessage(this, fUi->mMessage, text);
  AMListRow::fitItem(this, listItem());
}

void AMInstallAppEntry::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A message wraps again at the width the list gives the row.
  if (event->oldSize().width() != width() && !fUi->mMessage->isHidden()) setMessage(fUi->mMessage->text());
}

void AMInstallAppEntry::updateOpenButton() {
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  if (fFirstInstall) {
    // Nothing installed to open: a Retry waits for a catalogue that lists the product.
    if (!fDriver.busy()) updateState();
  } else if (const CoreRef<AMProduct> entry = catalogueEntry()) {
    if (fRecord->gone && !fDriver.busy())
      fDriver.showGone(entry.get(), true);  // the catalogue entry may have come since
    else if (!fDriver.busy())
      fUi->mOpenBtn->setText(tr("Open"));
    fUi->mOpenBtn->setButtonStyle(KestoButton::LeftAndRightCapButtonStyle);
    fUi->mOpenBtn->setBackgroundButtonRole(KestoPalette::DefaultRole);
  } else if (!catalogue->loading()) {
    VelmLogUTF8("Could not find product for installed %s.\n", VelmQtStringUtils::logText(fRecord->name).constData());
  }
  fButtonTimer.start(catalogue->loading() ? kButtonLoadingInterval : kButtonUpdateInterval);
}

void AMInstallAppEntry::onButtonUpdateTimer() {
  if (!fItem.gone()) updateOpenButton();
}

void AMInstallAppEntry::updateState() { showState(workEntry().get()); }

void AMInstallAppEntry::showState(AMProduct* entry) {
  if (entry)
    fDriver.update(entry);
  else if (fFirstInstall)
    fDriver.showIdle();
  if (fFirstInstall) {
    // Installed only from a catalogue that lists it; never "No longer installed".
    if (!fDriver.busy() && !catalogueEntry()) fUi->mOpenBtn->setEnabled(false);
    return;
  }
  // Installed again only from a catalogue that lists it.
  if (fRecord->gone && !fDriver.busy()) fDriver.showGone(entry, static_cast<bool>(catalogueEntry()));
  showUninstallFailure();
}

void AMInstallAppEntry::showUninstallFailure() {
  if (fDriver.busy() || fRecord->gone) return;
  int error = 0;
  AMInstallReason reason;
  if (!AMInstallMgr::sharedInstance()->uninstallFailure(fRecord->name, fRecord->year, error, reason)) return;
  fDriver.say(tr("Uninstall Failed. Error: %1").arg(error), reason.words(true));
}

void AMInstallAppEntry::onOpenButton() {
  // While its update downloads, the press cancels it, whether or not a catalogue lists it.
  if (fDriver.installing()) {
    if (const CoreRef<AMProduct> work = workEntry()) fDriver.press(work.get());  // the row may be gone then
    return;
  }
  if (fDriver.busy()) return;  // its uninstall runs
  // Gone, or a first installation: the button installs (Install or Retry) through the
  // catalogue entry.
  if (fRecord->gone || fFirstInstall) {
    if (const CoreRef<AMProduct> entry = catalogueEntry()) fDriver.press(entry.get());
    return;
  }
  onLaunch();
}

void AMInstallAppEntry::onLaunch() {
  const QByteArray name = VelmQtStringUtils::logText(fRecord->name);
  if (fRecord->executablePath.isEmpty()) {
    VelmLogUTF8("No executable path for %s. Cannot Launch.\n", name.constData());
    return;
  }
  const auto application = CFRef<CFURLRef>::Adopt(fRecord->executablePath.createCFUrl());
  const auto items = CFRef<CFArrayRef>::Adopt(CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks));
  pid_t pid = 0;
  const int status = VELM_TRAIL(VelmProcessLaunchApplication2(application.get(), items.get(), 0, &pid));
  if (status != kVelmNoErr) {
    VelmLogUTF8("Could not launch %s.\n", name.constData());
    fDriver.say(tr("%1 could not be opened (error %2).").arg(fRecord->name).arg(status));
    return;
  }
  fDriver.say(QString());
  showUninstallFailure();
}

QMenu* AMInstallAppEntry::createSettingsMenu() {
  // Without a parent: a rebuild of the list may delete the row while its menu is open.
  QMenu* menu = VelmWidgetsCreateStyledMenu(QString(), nullptr);
  const bool installed = !fRecord->gone && !fFirstInstall;
  menu->addAction(tr("Open"), this, &AMInstallAppEntry::onLaunch)->setEnabled(!fDriver.busy() && installed);
  QAction* uninstall = menu->addAction(tr("Uninstall"), this, &AMInstallAppEntry::onUninstall);
  // The install manager takes no uninstall while it works on the product (an update), and a
  // product no longer installed (or not yet) has nothing to uninstall.
  uninstall->setEnabled(!fUninstalling && !fDriver.busy() && installed);
  if (const CoreRef<AMProduct> entry = catalogueEntry()) {
    const QString tutorial = entry->productRecord().tutorialUrl;
    if (!tutorial.isEmpty())
      menu->addAction(tr("Tutorials"), this, [tutorial] { AMListRow::openWebAddress(tutorial); });
  }
  return menu;
}

void AMInstallAppEntry::onSettings() {
  QMenu* menu = createSettingsMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(QCursor::pos());
}

void AMInstallAppEntry::onUninstall() {
  if (fUninstalling || fFirstInstall) return;  // a stale menu's item: the uninstall runs, or nothing is installed
  CoreRef<AMProduct> entry = workEntry();
  if (!entry) {
    // No catalogue lists it (none loaded, another account's, no longer offered): an entry of the
    // installed product stands in, as its uninstaller is found by its name alone.
    VelmAppMgrAPI::t_Product record;
    record.name = fRecord->name;
    entry = CoreRef<AMProduct>::Adopt(new AMProduct(record));
    entry->year = fRecord->year;
  }
  VelmLogUTF8("Going to uninstall %s.\n", VelmQtStringUtils::logText(fRecord->name).constData());
  // Refused (1003) when a menu opened before an update began is used: nothing waits then.
  fUninstalling = VELM_TRAIL(AMInstallMgr::sharedInstance()->uninstall(entry.get())) == kVelmNoErr;
  if (fUninstalling) setToolTip(QString());
}

void AMInstallAppEntry::onProgress(AMProduct* product) {
  // The registry's comparison: a catalogue may spell the name in other letter case.
  if (fItem.gone() || !product || !fRecord->matches(product->productRecord().name, product->year)) return;
  showState(product);
  AMInstallMgr::InstallState state{};
  double progress = 0;
  int error = 0;
  const bool known = AMInstallMgr::sharedInstance()->getProgress(product, state, progress, error);
  const bool failed = known && state == AMInstallMgr::kInstallFailed;
  const bool running = known && error == 0 && state != AMInstallMgr::kInstallDone && !failed;
  if (running || !fUninstalling) return;
  fUninstalling = false;
  // The reason stays on the row (its tooltip) until the next uninstall.
  const QString reason = failed ? AMInstallMgr::sharedInstance()->failureReason(product).words(true) : QString();
  setToolTip(AMListRow::plainToolTip(reason));
  // Last: the box belongs to the window, and the row may be rebuilt while it is open.
  if (failed) {
    KestoModalDialog<KestoMessageBox> box(tr("Uninstall Failed"), tr("Uninstall Failed. Error: %1").arg(error), reason,
                                          QMessageBox::Ok, window());
    // The reason may quote the catalogue (a name, an address): never read as markup.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
      informative->setTextFormat(Qt::PlainText);
    box.exec();
  }
}
