#pragma once
// The base of the Available section's rows: the row's list item (not owned) and its
// catalogue entry (one reference). A row whose item the list deleted is on its way out and
// takes no more updates. GUI thread only.
#include <QWidget>

#include "AMListRow.h"
#include "VelmCore/CBaseCore.h"

class AMProduct;

class AMAvailableEntryBase : public QWidget {
  Q_OBJECT

 public:
  AMAvailableEntryBase(AMProduct* entry, AMListRow::Item* item, QWidget* parent = nullptr);
  ~AMAvailableEntryBase() override;

  AMProduct* entry() const { return fEntry.get(); }
  QListWidgetItem* listItem() const { return fItem.get(); }
  bool itemGone() const { return fItem.gone(); }

  // Shows the entry again (its icon may have arrived); nothing in the base.
  virtual void update();

 private:
  AMListRow::ItemRef fItem;
  CoreRef<AMProduct> fEntry;
};
