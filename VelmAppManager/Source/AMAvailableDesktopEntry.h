#pragma once
// A desktop row of the Available section: the product's icon and name and one button that
// installs it and then shows the installation's progress; a failure shows its error code
// under the name. Announces installed(entry) once the installation is done.
//
// Threads: GUI thread; the install manager's progress signal arrives queued. Catalogue
// records (a merge may replace them on a pool thread) are read through productRecord.
#include <QString>

#include <memory>

#include "AMAvailableEntryBase.h"
#include "AMInstallRowDriver.h"

class Ui_AMAvailableDesktopEntry;

class AMAvailableDesktopEntry : public AMAvailableEntryBase {
  Q_OBJECT

 public:
  AMAvailableDesktopEntry(AMProduct* entry, AMListRow::Item* item, QWidget* parent = nullptr);
  ~AMAvailableDesktopEntry() override;

  // Shows the message under the name in small italics; an empty text hides it.
  void setMessage(const QString& text);
  // The button and message for the install manager's state of the entry.
  void updateState();
  // Icon and name again.
  void update() override;

  bool installing() const { return fDriver.installing(); }

 signals:
  void installed(AMProduct* product);

 public slots:
  void onButton();
  void onInstallProgress(AMProduct* product);

 private:
  // The catalogue's entry of this row's product, or empty (logged) when it has gone.
  CoreRef<AMProduct> catalogueEntry() const;

  std::unique_ptr<Ui_AMAvailableDesktopEntry> fUi;
  AMInstallRowDriver fDriver;
};
