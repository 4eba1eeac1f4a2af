#pragma once
// A row of the Installed section: the product's icon and name, an Open button that
// launches it, and a settings button with a menu of Open, Uninstall and (when the
// catalogue has a tutorial address) Tutorials. The Open button is re-checked against the
// catalogue every 500 ms while the catalogue loads, every 60000 ms otherwise.
//
// Holds one reference on its installed record, a copy that the installed-product model
// handed out and no other thread changes. An uninstall started here disables the
// Uninstall item until the install manager reports it done or failed; a failure is shown
// in a warning box with the manager's error code and its reason, which also stays in the
// row's tooltip until the next uninstall. Whichever row or run started it, a failed
// uninstall the install manager keeps for the product is said under the name (the error
// code, its reason as the tooltip) until the product's next work starts. The item is disabled as well while the
// install manager works on the product otherwise (its update), which it could not act on.
// While the install manager works on the product (an update being installed, or an
// uninstall), the Open button shows that work as the Updates row does, from the moment the
// row is built, and Open and Uninstall are disabled; the work is found by the product's name
// and year, whether or not a catalogue lists the product (signed in to another account, or
// no longer offered). A press during the update's download asks to cancel it. A product whose
// work ended with its bundle gone (a gone record) is not offered Open: the row says that it
// is no longer installed and why, and its button installs it again through the catalogue
// entry (none while no catalogue lists it). A launch that fails says so under the name.
//
// A row of a first installation that an earlier run left (Kind::kFirstInstall: its record a
// stand-in of the product's name and year, nothing installed) shows that work as the
// Available row does: its progress, then its failure (Retry, pressable only while a
// catalogue lists the product) or, once installed, the list's next build makes it the
// product's row. It offers neither Open nor Uninstall.
//
// Threads: GUI thread; the install manager's progress signal arrives queued, its product
// kept alive until delivered; catalogue records are read through productRecord.
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "AMInstallRowDriver.h"
#include "AMListRow.h"
#include "VelmCore/CBaseCore.h"

class AMInstalled;
class AMProduct;
class QMenu;
class QResizeEvent;
class Ui_AMInstallAppEntry;

class AMInstallAppEntry : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kButtonUpdateInterval = 60000;   // ms
  static constexpr int kButtonLoadingInterval = 500;    // ms, while the catalogue loads

  enum class Kind { kInstalled, kFirstInstall };

  // item: the row's list item (not owned).
  AMInstallAppEntry(AMInstalled* record, AMListRow::Item* item, Kind kind = Kind::kInstalled);
  ~AMInstallAppEntry() override;

  // Re-checks the Open button against the catalogue and restarts the button timer.
  void updateOpenButton();
  // The settings menu as onSettings shows it, without a parent; the caller owns it.
  QMenu* createSettingsMenu();

  AMInstalled* record() const { return fRecord.get(); }
  QListWidgetItem* listItem() const { return fItem.get(); }
  bool uninstalling() const { return fUninstalling; }
  bool firstInstall() const { return fFirstInstall; }
  const QTimer& buttonTimer() const { return fButtonTimer; }

 public slots:
  void onSettings();
  void onLaunch();
  void onUninstall();
  void onButtonUpdateTimer();
  void onProgress(AMProduct* product);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  // The Open button: opens the product, or while its update downloads, offers the cancel.
  void onOpenButton();

 private:
  // The Open button for the install manager's state of the product.
  void updateState();
  // The look for the install manager's state of the entry (null: none), the gone look when
  // it applies.
  void showState(AMProduct* entry);
  // The product's failed uninstall, kept by the install manager, under the name with its
  // reason as the tooltip; nothing while work runs, or for a product no longer installed.
  void showUninstallFailure();
  // Shows a message under the name ("" hides it) and gives the row its room.
  void setMessage(const QString& text);

  // The catalogue entry of this product (one reference), or empty.
  CoreRef<AMProduct> catalogueEntry() const;
  // The entry the product's work is found by: the catalogue's, else the one the install
  // manager's record of the product (found by name and year) keeps; empty with neither.
  CoreRef<AMProduct> workEntry() const;

  AMListRow::ItemRef fItem;  // a row whose item has gone takes no more updates
  CoreRef<AMInstalled> fRecord;
  const bool fFirstInstall;  // before fDriver, which it chooses
  std::unique_ptr<Ui_AMInstallAppEntry> fUi;
  QTimer fButtonTimer;
  AMInstallRowDriver fDriver;
  bool fUninstalling = false;
  int fFormMaximumHeight = 0;  // the form's; a message widens it
};
