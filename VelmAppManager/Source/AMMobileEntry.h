#pragma once
// A mobile row of the Available section: the product's icon and name and two links to its
// store pages. Holds one reference on its catalogue entry, whose record it reads through
// the catalogue's productRecord (a merge may replace it on a pool thread). GUI thread only.
#include <QWidget>

#include <memory>

#include "AMListRow.h"
#include "VelmCore/CBaseCore.h"

class AMProduct;
class Ui_AMMobileEntry;

class AMMobileEntry : public QWidget {
  Q_OBJECT

 public:
  AMMobileEntry(AMProduct* entry, AMListRow::Item* item);
  ~AMMobileEntry() override;

  // The icon again (called when the entry's icon arrives).
  void update();

  AMProduct* entry() const { return fEntry.get(); }
  QListWidgetItem* listItem() const { return fItem.get(); }

 public slots:
  // Open the entry's iOS and Android store addresses (web addresses only).
  void onTopLink();
  void onBottomLink();

 private:
  AMListRow::ItemRef fItem;
  CoreRef<AMProduct> fEntry;
  std::unique_ptr<Ui_AMMobileEntry> fUi;
};
