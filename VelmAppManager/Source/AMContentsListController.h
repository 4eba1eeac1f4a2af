#pragma once
// Maps a section number to its list model over one contents list: 0 none, 1 Installed,
// 2 Available, 3 Updates. Owns one reference on each of the three models.
// GUI thread only.
#include <QObject>

#include "VelmCore/CBaseCore.h"

class AMAvailableListModel;
class AMContentsListModel;
class AMContentsListWidget;
class AMInstalledListModel;
class AMUpdateListModel;

class AMContentsListController : public QObject {
  Q_OBJECT

 public:
  explicit AMContentsListController(AMContentsListWidget* list);
  ~AMContentsListController() override;

  // The model of a section; null for 0 and unknown numbers.
  AMContentsListModel* model(int section) const;

 public slots:
  // Gives the contents list the section's model; unknown numbers are ignored.
  void setSection(int section);

 private:
  AMContentsListWidget* fList;
  CoreRef<AMInstalledListModel> fInstalled;
  CoreRef<AMAvailableListModel> fAvailable;
  CoreRef<AMUpdateListModel> fUpdates;
};
