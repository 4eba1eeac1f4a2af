#pragma once
// The base of the Available section's rows: the row's list item (not owned) and its
// catalogue entry (one reference). GUI thread only.
#include <QWidget>

#include "VelmCore/CBaseCore.h"

class AMProduct;
class QListWidgetItem;

class AMAvailableEntryBase : public QWidget {
  Q_OBJECT

 public:
  AMAvailableEntryBase(AMProduct* entry, QListWidgetItem* item, QWidget* parent = nullptr);
  ~AMAvailableEntryBase() override;

  AMProduct* entry() const { return fEntry.get(); }
  QListWidgetItem* listItem() const { return fItem; }

  // Shows the entry again (its icon may have arrived); nothing in the base.
  virtual void update();

 private:
  QListWidgetItem* fItem;
  CoreRef<AMProduct> fEntry;
};
