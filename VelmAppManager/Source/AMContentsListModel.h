#pragma once
// The base of the section list models: the contents list they fill, whether the model is
// the active one (only the active model builds rows) and whether an engine change arrived
// while it was inactive. Reference counted; born with a count of 1.
//
// Threads: GUI thread only; engine signals reach the models queued.
#include <QListWidget>
#include <QObject>
#include <QPointer>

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

 protected:
  ~AMContentsListModel() override;

  // Adds a row for a new item at the end of the list, sized to the row.
  void appendRow(QListWidgetItem* item, QWidget* row);

 private:
  QPointer<QListWidget> fList;
  bool fModelActive = false;
  bool fModelDirty = false;
};
