#pragma once
// The base of the section list models: the contents list they fill, whether the model is
// the active one (only the active model builds rows) and whether an engine change arrived
// while it was inactive. Reference counted; born with a count of 1.
//
// A list's items are added at once and their row widgets as they are needed: the first
// kRowsMadeAtOnce rows once every item is in, every other one when the list first shows its
// item (makeRows), so that a section of thousands of products builds in the time of its items.
// An item waiting for its row has the size of the last row made.
//
// Threads: GUI thread only; engine signals reach the models queued.
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VelmCore/CBaseCore.h"

class AMContentsListWidget;

class AMContentsListModel : public QObject, public CBaseCore {
  Q_OBJECT

 public:
  explicit AMContentsListModel(AMContentsListWidget* list);

  bool modelActive() const { return fModelActive; }
  bool modelDirty() const { return fModelDirty; }
  // Null once the list is gone (the models build nothing then).
  QListWidget* listWidget() const { return fList; }

 public slots:
  virtual void setModelActive(bool active);
  virtual void setModelDirty(bool dirty);
  // Removes the model's rows; nothing in the base.
  virtual void clear();
  virtual void buildList() = 0;

 public:
  static constexpr int kRowsMadeAtOnce = 64;
  // Makes the rows of the list's items first to last (indexes, clamped) that wait for theirs.
  virtual void makeRows(int first, int last);
  // Whether an item waits for its row.
  bool rowWaits(QListWidgetItem* item) const { return fWaiting.count(item) != 0; }

 protected:
  ~AMContentsListModel() override;

  // Adds a row for a new item at the end of the list, sized to the row.
  void appendRow(QListWidgetItem* item, QWidget* row);
  // Adds a new item at the end of the list whose row make builds once finishRows or
  // makeRows reaches it.
  void appendRow(QListWidgetItem* item, std::function<QWidget*()> make);
  // After the last appendRow of a build: makes the first kRowsMadeAtOnce rows.
  void finishRows();
  // Empties the list, waiting items included.
  void clearRows();
  // Takes the item out of the list and deletes it (its row with it).
  void removeRow(QListWidgetItem* item);

 private:
  std::unordered_map<QListWidgetItem*, std::function<QWidget*()>> fWaiting;  // items of this list only
  std::vector<std::pair<QListWidgetItem*, QWidget*>> fMade;  // made, not yet in the list
  QSize fRowSize;  // the last row made
  QPointer<QListWidget> fList;
  bool fModelActive = false;
  bool fModelDirty = false;
};
