#pragma once
// A sort-filter proxy that sorts by the display text in natural, locale-aware,
// case-insensitive order ("x2" before "x10", "apple" beside "Apple"). It can be slipped
// under a combo box or an item view, taking over their model, and it sorts string lists.
// The order is that of the default locale, or English where the default is the C locale.
// GUI thread only for the widget helpers; a proxy is used on one thread at a time.
#include <QCollator>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "VelmCore/VelmCoreExport.h"

class QComboBox;
class QListView;
class QTableView;
class QTreeView;

class VELM_EXPORT KestoSortFilterProxyModel : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit KestoSortFilterProxyModel(QObject* parent = nullptr);

  // A new proxy, child of the combo box, over the combo box's model (which becomes the
  // proxy's child), sorting dynamically by column 0 ascending; the combo box shows it.
  static void setModelAndSort(QComboBox* comboBox);
  // The same for item views, sorted once by column 0 ascending.
  static void setModelAndSort(QListView* view);
  static void setModelAndSort(QTreeView* view);
  static void setModelAndSort(QTableView* view);
  // Gives the combo box back the source model of its sort-filter proxy. A proxy that the
  // combo box owned is deleted later; a source model the proxy owned goes back to the combo
  // box. Nothing when the combo box's model is no sort-filter proxy or has no source.
  static void detachSortFilterProxyModel(QComboBox* comboBox);
  // Sorts the list in place, in this proxy's order (equal texts keep their order).
  static void sortStringList(QStringList& list);

 protected:
  // The display texts of the two source rows compared with the collator.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  QCollator fCollator;
};

// Sorts the list in place with KestoSortFilterProxyModel::sortStringList.
VELM_EXPORT void VelmWidgetsSortStringList(QStringList& list);
